/*
 * Turns a finished battle into a history entry and stores it as the newest one, first repairing a
 * count that is out of range.
 */
#include "records/History.h"

#include "engine/io/Log.h"
#include "records/Bounds.h"
#include "records/FieldText.h"

namespace records {

RankingInfo historyEntryOf(const _Battletag& battle) {
  RankingInfo entry{};
  setFieldText(entry.userID, fieldText(battle.userID));
  setFieldText(entry.uniqueID, fieldText(battle.uniqueID));
  entry.SymbolType = battle.SymbolType;
  entry.maxPlayers = battle.maxPlayers;
  entry.userStartTime = battle.userStartTime;
  entry.buyIn = battle.buyIn;
  return entry;
}

int addToHistory(_rankingResult& history, const RankingInfo& entry) {
  // A count of 57 becomes 20 and one of -3 becomes 0; in both cases the entry then goes to
  // Rank[1].
  if (const Bounded count = boundHistoryCount(history.count); count.changed) {
    engine::logWarning("RankingInfoResult.count=%d out of range, using %d", history.count,
                       count.value);
    history.count = count.value;
  }
  history.count = history.count == kHistoryNewestMax ? 1 : history.count + 1;
  history.Rank[history.count] = entry;
  return history.count;
}

}  // namespace records

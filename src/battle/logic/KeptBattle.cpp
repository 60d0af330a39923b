/*
 * Sorts the battle record on file by its flag, status, buy-in and remaining time, and supplies the
 * two steps that close it. The history step can be repeated without adding a second entry. Marking
 * the record closed makes keptBattle() answer None from then on. The functions work on the
 * structures passed in; writing them to file is left to the caller.
 */
#include "battle/logic/KeptBattle.h"

#include "battle/logic/BattleClock.h"
#include "records/FieldText.h"
#include "records/History.h"

namespace battle {

namespace {
constexpr int kOpenStatus = 1;
constexpr int kScoreStatus = 2;
constexpr int kCloseStatus = 3;
}  // namespace

KeptBattle keptBattle(const records::_Battletag& battle, double now) {
  const bool inPlay = battle.status == kOpenStatus || battle.status == kScoreStatus;
  if (battle.Battle != 1 || !inPlay || battle.buyIn <= 0) return KeptBattle::None;
  return timeLeft(battle.userStartTime, now) == 0 ? KeptBattle::TimeOver : KeptBattle::Running;
}

bool sameBattle(const records::_Battletag& battle, const records::_Battletag& other) {
  return battle.userStartTime == other.userStartTime &&
         records::fieldText(battle.userID) == records::fieldText(other.userID) &&
         records::fieldText(battle.uniqueID) == records::fieldText(other.uniqueID);
}

bool addKeptBattleOnce(const records::_Battletag& battle, records::_rankingResult& history) {
  if (battle.gold <= 0) return false;
  // Converted before the search, so held entries are compared with the very values that would be
  // added.
  const records::RankingInfo entry = records::historyEntryOf(battle);
  for (const records::RankingInfo& held : history.Rank) {
    if (held.userStartTime == entry.userStartTime &&
        records::fieldText(held.userID) == records::fieldText(entry.userID) &&
        records::fieldText(held.uniqueID) == records::fieldText(entry.uniqueID)) {
      return false;
    }
  }
  records::addToHistory(history, entry);
  return true;
}

void markKeptBattleClosed(records::_Battletag& battle) {
  // Either assignment alone already makes keptBattle() return None.
  battle.status = kCloseStatus;
  battle.Battle = 0;
}

}  // namespace battle

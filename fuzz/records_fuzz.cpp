// The three record files as a foreign or damaged file may hold them: the same bytes are written
// as the player, battle and history file, read by the game's readers, and then used as the lobby,
// the battle machine and the ranking screen use them. Nothing may read or write out of bounds.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "battle/logic/BattleClock.h"
#include "battle/logic/BattleClose.h"
#include "battle/logic/LiveStanding.h"
#include "battle/logic/RankingStanding.h"
#include "records/Bounds.h"
#include "records/FileOperation.h"
#include "records/History.h"
#include "records/RecordSync.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace records;
  fuzzing::quiet();
  const FileOperation files(fuzzing::scratchDirectory());
  for (std::string_view name : {FileOperation::kPlayerFileName, FileOperation::kBattleFileName,
                                FileOperation::kHistoryFileName}) {
    fuzzing::writeFile(files.pathOf(name), data, size);
  }

  _filetag myInfo{};
  records::RecordSync sync;
  if (sync.readAtCreation(files, myInfo) == ReadResult::Read) {
    _filetag file = myInfo;
    file.gold = static_cast<std::int32_t>(static_cast<std::uint32_t>(file.gold) ^ 0x5a5a5a5au);
    sync.absorb(file, myInfo);
    (void)boundBetIndex(myInfo.betIndex);
    (void)boundLineCount(myInfo.lineCount, 25);
    (void)boundMachineNumber(myInfo.SymbolType);
  }

  _Battletag battle{};
  _rankingResult history{};
  if (!files.readBattleFile(battle) || !files.readRankingInfoResultFile(history)) return 0;

  const double now = static_cast<double>(battle.userStartTime) - 600.0;
  (void)battle::clockText(battle::timeLeft(battle.userStartTime, now));
  for (int k = 0; k < kHistoryEntries; ++k) {
    const RankingInfo& entry = history.Rank[k];
    (void)battle::myPlace(entry, battle);
    (void)battle::standingBoxes(entry, battle, k * 40);
    (void)battle::ranking::standingOf(entry);
    (void)battle::ranking::shownPlace(entry);
    (void)battle::ranking::prizeOf(entry);
    (void)battle::ranking::startText(k, entry.userStartTime);
    (void)battle::ranking::resultIsFinal(now, entry.userStartTime);
  }
  const int added = addToHistory(history, historyEntryOf(battle));
  fuzzing::require(added >= 1 && added <= kHistoryNewestMax, "a history entry lands in 1..20");
  (void)battle::closeBattle(battle, history);
  fuzzing::require(history.count >= 0 && history.count <= kHistoryNewestMax,
                   "the history's newest entry stays in 0..20");
  return 0;
}

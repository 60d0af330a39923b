#include "ScoreBound.h"

#include <algorithm>

#include "bonus/logic/CardGame.h"
#include "bonus/logic/TreasureBoard.h"
#include "machine/logic/ReturnToPlayer.h"
#include "machine/logic/SlotTables.h"

namespace gameserver {
namespace {

// The game steps its reels and its count-up once a frame, 60 frames a second.
constexpr std::int64_t kFramesPerSecond = 60;
// A spin is at least the reels' movement: no second spin starts before the first has stopped.
constexpr std::int64_t kSpinSeconds = machine::kMovementTicks / kFramesPerSecond;
static_assert(kSpinSeconds * kFramesPerSecond == machine::kMovementTicks);
// A suit pays four times the stake.
constexpr std::int64_t kSuitFactor = 4;

constexpr std::int64_t largest(const auto& values) {
  return *std::max_element(values.begin(), values.end());
}

}  // namespace

std::int64_t reachableBattleScore(int symbolType, std::int64_t seconds) {
  if (!machine::isMachine(symbolType)) return 0;
  seconds = std::max<std::int64_t>(seconds, 0);
  const std::int64_t lineWin =
      std::int64_t{machine::LargestWinTimesBet[static_cast<std::size_t>(symbolType - 1)]} *
      largest(machine::BattleBetPerLineArray);
  const std::int64_t treasurePrize = largest(bonus::WinGolds.back());
  const std::int64_t perSpin = std::max(lineWin, treasurePrize);
  const std::int64_t perSecond =
      std::max(perSpin / kSpinSeconds, std::int64_t{bonus::kCountUpLargestStep} * kFramesPerSecond);
  // The spin under way when the seat was taken, then every second at the fastest rate.
  return kSuitFactor * (perSpin + perSecond * seconds);
}

bool plausibleBattleScore(std::int64_t score, int symbolType, std::int64_t seconds) {
  return score >= 0 && score <= reachableBattleScore(symbolType, seconds);
}

}  // namespace gameserver

// The bound on battle scores: honest play, the simulated players' included, never reaches it,
// and a score no play can have reached is over it.

#include "ScoreBound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Bots.h"
#include "machine/logic/ReturnToPlayer.h"
#include "machine/logic/SlotTables.h"

namespace {

using gameserver::plausibleBattleScore;

constexpr std::int64_t kPlaySeconds = 1200;

TEST(ScoreBound, SimulatedPlayersStayWithinItEverySecondOfTheirPlay) {
  for (int machine = 1; machine <= 4; ++machine) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
      const gameserver::SimulatedPlay play(gameserver::botSeed("bound", static_cast<int>(seed)),
                                           machine);
      for (std::int64_t t = 0; t <= kPlaySeconds; t += 5) {
        ASSERT_TRUE(plausibleBattleScore(play.scoreAfter(t), machine, t))
            << "machine " << machine << " seed " << seed << " after " << t << " s";
      }
    }
  }
}

// The machine's largest spin win at the highest bet, counted in with a right suit guess before
// the second spin could have stopped, is play; the game's highest score at once, or a negative
// one, is not.
TEST(ScoreBound, TheLargestWinOfTheTablesDoubledUpIsPlayAndFirstPlaceAtOnceIsNot) {
  for (int machine = 1; machine <= 4; ++machine) {
    SCOPED_TRACE(machine);
    const std::int64_t largestWin =
        std::int64_t{machine::LargestWinTimesBet[static_cast<std::size_t>(machine - 1)]} *
        machine::BattleBetPerLineArray.back();
    EXPECT_TRUE(plausibleBattleScore(4 * largestWin, machine, 3));
    EXPECT_TRUE(plausibleBattleScore(0, machine, 0));
    EXPECT_FALSE(plausibleBattleScore(-1, machine, 600));
    EXPECT_FALSE(plausibleBattleScore(std::numeric_limits<std::int32_t>::max(), machine, 60));
    EXPECT_LT(gameserver::reachableBattleScore(machine, 60),
              gameserver::reachableBattleScore(machine, 61));
  }
  EXPECT_FALSE(plausibleBattleScore(1, 5, 600)) << "no such machine";
}

}  // namespace

#include "tools/par/ParCounts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace par {
namespace {

using machine::PayTable;
using machine::StripTable;

std::int64_t total(const std::array<std::int64_t, kTops>& weights) {
  std::int64_t sum = 0;
  for (std::int64_t w : weights) sum += w;
  return sum;
}

// The movement decides where a drawn number brings each reel to rest: some stops never come up
// on top and some come up twice as often.
TEST(RestingStops, TheMovementLeavesSomeStopsOutAndDoublesOthers) {
  const StopWeights w = restingStopWeights();
  for (int reel = 0; reel < kReels; ++reel) {
    SCOPED_TRACE(reel + 1);
    EXPECT_EQ(total(w[static_cast<std::size_t>(reel)]), machine::kDrawnStops);
    EXPECT_EQ(w[static_cast<std::size_t>(reel)][0], 0);  // 0 is reached as 40 on reels 1-2
  }
  for (int never : {14, 15}) EXPECT_EQ(w[0][static_cast<std::size_t>(never)], 0) << never;
  for (int never : {11, 12}) EXPECT_EQ(w[1][static_cast<std::size_t>(never)], 0) << never;
  const int twice[] = {0, 0, 3, 37, 36};
  for (int reel = 2; reel < kReels; ++reel) {
    SCOPED_TRACE(reel + 1);
    for (int top = 38; top <= 40; ++top)
      EXPECT_EQ(w[static_cast<std::size_t>(reel)][static_cast<std::size_t>(top)], 0);
    EXPECT_EQ(w[static_cast<std::size_t>(reel)][static_cast<std::size_t>(twice[reel])], 2);
  }
  EXPECT_EQ(w[0][40], 1);
  EXPECT_EQ(w[1][40], 1);
}

// ---- A machine small enough to work out on paper -------------------------------------------
//
// Reels 1 and 2 show symbol 9 everywhere; reel 3 holds a single 9 (stop 5), a scatter (stop 20)
// and a bonus symbol (stop 30); reels 4 and 5 a scatter and a bonus at the same stops. Every
// other cell is 0, which pays nothing. 9 pays 5 for two and 10 for three.
//
// Reel 3 rests with top stop 1..37, stop 3 twice (38 draws): its 9 shows on the top row from
// top 5 (1 draw), the middle from 4 (1) and the bottom from 3 (2 draws). Each feature symbol
// shows from tops 18..20 on reels 3, 4 and 5: 3 draws of 38 on each.
StripTable tinyStrips() {
  StripTable strips{};
  for (auto& row : strips) row = {9, 9, 0, 0, 0};
  for (int reel = 2; reel < kReels; ++reel) {
    strips[20][static_cast<std::size_t>(reel)] = machine::kScatter;
    strips[30][static_cast<std::size_t>(reel)] = machine::kBonus;
  }
  strips[5][2] = 9;
  return strips;
}

PayTable tinyPays() {
  PayTable pays{};
  pays[9] = {0, 5, 10, 0, 0};
  return pays;
}

TEST(TinyMachine, EveryTallyAsWorkedOutByHand) {
  const PayTable pays[] = {tinyPays()};
  const SpinCounts c = countSpins(tinyStrips(), pays, restingStopWeights())[0];
  const std::int64_t all = 38LL * 38 * 38 * 38 * 38;
  const std::int64_t per38 = all / 38;
  ASSERT_EQ(c.outcomes, all);
  EXPECT_EQ(c.scatter, 27 * (all / (38 * 38 * 38)));  // (3/38)^3
  EXPECT_EQ(c.bonus, c.scatter);

  // One line (the middle row): 9, 9 pays 5; 9, 9, 9 pays 10 when reel 3 shows its 9 in the
  // middle (1 draw of 38).
  EXPECT_EQ(c.win[1], 5 * all + 5 * per38);
  EXPECT_EQ(c.winSquared[1], 25 * 37 * per38 + 100 * per38);
  EXPECT_EQ(c.hits[1], all);
  EXPECT_EQ(c.maxWin[1], 10);
  EXPECT_EQ(c.treasure[1], 0);  // every stop wins
  EXPECT_EQ(c.runs[1][9][2], 37 * per38);
  EXPECT_EQ(c.runs[1][9][3], per38);

  // Three lines (middle, top, bottom): 15, and 5 more when the 9 shows on any row (4 of 38).
  EXPECT_EQ(c.win[3], 15 * all + 5 * 4 * per38);
  EXPECT_EQ(c.winSquared[3], 225 * 34 * per38 + 400 * 4 * per38);
  EXPECT_EQ(c.maxWin[3], 20);
  EXPECT_EQ(c.runs[3][9][3], 4 * per38);
  EXPECT_EQ(c.runs[3][9][2], 3 * all - 4 * per38);
  // The scatter on reel 3 sits on rows the 9 never shares: the win on scatter stops is the plain
  // 5 a line.
  EXPECT_EQ(c.winWithScatter[3], 15 * c.scatter);
}

TEST(TinyMachine, ABonusStopWithoutAWinStartsTheTreasureGame) {
  // Symbols 1..5 on reels 1..5 never make a run; only 9 would pay.
  StripTable strips{};
  for (auto& row : strips) row = {1, 2, 3, 4, 5};
  for (int reel = 0; reel < 3; ++reel) strips[20][static_cast<std::size_t>(reel)] = machine::kBonus;
  const PayTable pays[] = {tinyPays()};
  const SpinCounts c = countSpins(strips, pays, restingStopWeights())[0];
  // Tops 18..20 show stop 20 on reels 1, 2 and 3, all reachable: (3/38)^3 at every line count.
  const std::int64_t expected = 27LL * 38 * 38;
  for (int lines = 1; lines <= kLines; ++lines) {
    EXPECT_EQ(c.treasure[static_cast<std::size_t>(lines)], expected) << lines;
    EXPECT_EQ(c.hits[static_cast<std::size_t>(lines)], 0);
  }
  EXPECT_EQ(c.treasureAndScatter[kLines], 0);
}

// ---- The walk against the visit of every window ----------------------------------------------

std::vector<PayTable> gamePayTables() {
  std::vector<PayTable> pays;
  for (const auto& m : machine::Machines) pays.push_back(*m.payTable);
  return pays;
}

// Reels 1 and 2 kept to a few stops (wilds, pairs of 9s and 10s, bonus symbols among them): every
// machine and line count, every window of reels 3-5.
TEST(WalkAgainstVisit, SameTalliesOnASliceOfTheRealReels) {
  StopWeights w = restingStopWeights();
  for (int top = 0; top < kTops; ++top) {
    if (top != 11 && top != 13) w[0][static_cast<std::size_t>(top)] = 0;
    if (top != 1 && top != 3) w[1][static_cast<std::size_t>(top)] = 0;
  }
  const std::vector<PayTable> pays = gamePayTables();
  const auto walked = countSpins(machine::SymbolReelStrips, pays, w);
  const auto visited = countSpinsByVisit(machine::SymbolReelStrips, pays, w);
  ASSERT_EQ(walked.size(), visited.size());
  for (std::size_t m = 0; m < pays.size(); ++m) {
    SCOPED_TRACE(m + 1);
    EXPECT_GT(visited[m].hits[kLines], 0);
    EXPECT_GT(visited[m].treasure[1], 0);
    EXPECT_EQ(walked[m], visited[m]);
  }
}

// The whole of the real reels: 79 million windows, about a minute. Run with
//   ctest --test-dir build -C ParFull -L par-full
// (which sets TINDARELS_PAR_FULL); skipped otherwise.
TEST(WalkAgainstVisit, SameTalliesOnEveryWindowOfTheRealReels) {
  if (std::getenv("TINDARELS_PAR_FULL") == nullptr) GTEST_SKIP() << "set TINDARELS_PAR_FULL";
  const std::vector<PayTable> pays = gamePayTables();
  const StopWeights w = restingStopWeights();
  const auto walked = countSpins(machine::SymbolReelStrips, pays, w);
  const auto visited = countSpinsByVisit(machine::SymbolReelStrips, pays, w);
  for (std::size_t m = 0; m < pays.size(); ++m) EXPECT_EQ(walked[m], visited[m]) << m + 1;
}

}  // namespace
}  // namespace par

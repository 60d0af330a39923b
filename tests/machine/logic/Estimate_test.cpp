/*
 * Checks how a window of symbols is turned into runs, line wins and feature counts. Most cases
 * start from a window without any run, place five symbols on one line and compare the line
 * records, the total and the bonus and scatter counts with figures worked out by hand. The
 * remaining tests cover line counts beyond the last line, the sum over many lines and a total too
 * large for 32 bits.
 */
#include "machine/logic/Estimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace machine {
namespace {

constexpr int W = kWild;

// A window in which no line has a run: reel 1 shows only 1s and reel 2 only 2s.
ReelWindow quietWindow() {
  // A run needs the same symbol, or a wild, on reels 1 and 2. With 1 beside 2 in all three rows,
  // no line can begin one, whichever rows it crosses.
  ReelWindow window{};
  for (auto& row : window) row = {1, 2, 3, 4, 6};
  return window;
}

// `symbols` on line `line`'s cells of a quiet window.
ReelWindow onLine(int line, std::array<int, kReels> symbols) {
  ReelWindow window = quietWindow();
  const LineCells& cells = BattlePayTables[static_cast<std::size_t>(line)];
  for (std::size_t reel = 0; reel < kReels; ++reel) {
    // The tens digit of a cell code is its row. A line has one cell on each reel, so exactly one
    // symbol per column is replaced and the other rows stay quiet.
    window[cells[reel] / 10][reel] = symbols[reel];
  }
  return window;
}

// The record expected for one line, with lines numbered from 1 as in the game.
struct LineExpect {
  int line;
  LineResult result;
};

// One window with its stake. `lines` names just the lines worth checking; `total`, `bonus` and
// `scatter` are compared in each case, and the last two default to none.
struct Case {
  std::string name;
  ReelWindow window;
  int lineCount;
  const PayTable* payTable;
  int betPerLine;
  std::vector<LineExpect> lines;
  int total;
  int bonus = 0;
  int scatter = 0;
};

const PayTable& m1 = BattleReturnToPlayers1;

std::vector<Case> cases() {
  std::vector<Case> c;
  // The two leading wilds form the run themselves and do not stand in for the 5s behind them, so
  // this is not five 5s.
  c.push_back({"two wilds lead: a run of wilds that pays nothing",
               onLine(1, {W, W, 5, 5, 5}),
               1,
               &m1,
               10,
               {{1, {W, 2, 0}}},
               0});
  c.push_back({"all wilds", onLine(1, {W, W, W, W, W}), 1, &m1, 10, {{1, {W, 5, 0}}}, 0});
  // The run is W, 5, 5 and ends at the 4 on reel 4; the 5 on reel 5 no longer counts. Three 5s pay
  // 30 x 10 = 300.
  c.push_back({"a wild leads: the run takes the symbol on reel 2",
               onLine(1, {W, 5, 5, 4, 5}),
               1,
               &m1,
               10,
               {{1, {5, 3, 300}}},
               300});
  c.push_back(
      {"wilds inside the run", onLine(1, {5, W, 5, W, 5}), 1, &m1, 10, {{1, {5, 5, 2500}}}, 2500});
  c.push_back({"a pair of 9s pays 5 x bet on machine 1",
               onLine(1, {9, 9, 1, 1, 1}),
               1,
               &m1,
               10,
               {{1, {9, 2, 50}}},
               50});
  c.push_back(
      {"a pair of 8s pays nothing", onLine(1, {8, 8, 1, 1, 1}), 1, &m1, 10, {{1, {8, 2, 0}}}, 0});
  // One symbol alone is not a run, so the record stays at kNoRun with count 0 instead of showing a
  // single 5.
  c.push_back({"reel 2 breaks the run at once",
               onLine(1, {5, 4, 5, 5, 5}),
               1,
               &m1,
               10,
               {{1, {kNoRun, 0, 0}}},
               0});
  c.push_back({"a run of scatters has no pay row and pays nothing",
               onLine(1, {kScatter, kScatter, 1, 1, 1}),
               1,
               &m1,
               10,
               {{1, {kScatter, 2, 0}}},
               0,
               0,
               2});
  // The wild extends the run to 3 but is not itself a bonus symbol, so the feature count stays at
  // 2.
  c.push_back({"a run of bonus symbols pays nothing",
               onLine(1, {kBonus, W, kBonus, 1, 1}),
               1,
               &m1,
               10,
               {{1, {kBonus, 3, 0}}},
               0,
               2});
  c.push_back({"the zero pay table pays nothing",
               onLine(1, {9, 9, 9, 9, 9}),
               1,
               &ZeroPayTable,
               1000,
               {{1, {9, 5, 0}}},
               0});
  // Four 3s pay 300 times the bet here: 300 x 100 = 30000.
  c.push_back({"machine 4's pay values",
               onLine(1, {3, 3, 3, 3, 1}),
               1,
               &BattleReturnToPlayers4,
               100,
               {{1, {3, 4, 30000}}},
               30000});

  // Line 10 (top, middle, middle, middle, bottom) shares its start with line 4 (top, middle,
  // bottom, ...), whose run of two 7s pays nothing.
  const ReelWindow line10 = onLine(10, {7, 7, 7, 1, 1});
  c.push_back({"line 10 is not played with 9 lines",
               line10,
               9,
               &m1,
               5,
               {{4, {7, 2, 0}}, {10, {kNoRun, 0, 0}}},
               0});
  c.push_back(
      {"line 10 pays with 10 lines", line10, 10, &m1, 5, {{4, {7, 2, 0}}, {10, {7, 3, 100}}}, 100});
  c.push_back({"no line played", line10, 0, &m1, 5, {{10, {kNoRun, 0, 0}}}, 0});

  // Feature symbols count anywhere, on played lines or not.
  ReelWindow features = quietWindow();
  // The six symbols lie in the top and bottom rows, with the middle row left quiet, so they are
  // counted without belonging to a run on the one line played.
  features[0][0] = kBonus;
  features[2][3] = kBonus;
  features[0][4] = kBonus;
  features[2][1] = kScatter;
  features[0][2] = kScatter;
  features[2][4] = kScatter;
  c.push_back({"bonus and scatter symbols count off the played lines",
               features,
               1,
               &m1,
               10,
               {{1, {kNoRun, 0, 0}}},
               0,
               3,
               3});
  return c;
}

TEST(Estimate, LineRecordsAndTotals) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Estimate e = estimate(c.window, c.lineCount, *c.payTable, c.betPerLine);
    for (const LineExpect& expect : c.lines) {
      const LineResult& got = e.lines[static_cast<std::size_t>(expect.line)];
      EXPECT_EQ(got.symbol, expect.result.symbol) << "line " << expect.line;
      EXPECT_EQ(got.count, expect.result.count) << "line " << expect.line;
      EXPECT_EQ(got.win, expect.result.win) << "line " << expect.line;
    }
    EXPECT_EQ(e.total, c.total);
    EXPECT_EQ(e.bonus, c.bonus);
    EXPECT_EQ(e.scatter, c.scatter);
    // Lines are numbered from 1, so entry 0 must stay blank in every case.
    EXPECT_EQ(e.lines[0], LineResult{});
  }
}

TEST(Estimate, AQuietWindowHasNoRunOnAnyLine) {
  const Estimate e = estimate(quietWindow(), 99, m1, 1000);  // more lines than exist: all 30
  for (int n = 0; n <= kLines; ++n) EXPECT_EQ(e.lines[static_cast<std::size_t>(n)], LineResult{});
  EXPECT_EQ(e.total, 0);
}

TEST(Estimate, EveryPlayedLinePaysAndTheTotalAddsThemUp) {
  ReelWindow sevens{};
  for (auto& row : sevens) row = {7, 7, 7, 7, 7};
  const Estimate e = estimate(sevens, 25, m1, 3);
  for (int n = 1; n <= 25; ++n) EXPECT_EQ(e.lines[static_cast<std::size_t>(n)].win, 300);
  for (int n = 26; n <= kLines; ++n) EXPECT_EQ(e.lines[static_cast<std::size_t>(n)], LineResult{});
  EXPECT_EQ(e.total, 25 * 300);
}

TEST(Estimate, HugeBetsDoNotOverflowTheTotal) {
  ReelWindow ones{};
  for (auto& row : ones) row = {1, 1, 1, 1, 1};
  // With a bet of 2^30, two lines at even the bare bet would already reach 2^31. The total has to
  // stop at the largest 32-bit value and not wrap to a negative win.
  const Estimate e = estimate(ones, 30, m1, 1 << 30);
  EXPECT_EQ(e.total, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace machine

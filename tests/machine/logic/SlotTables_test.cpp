/*
 * Pins down the constant tables behind the slot reels, strips, pays, lines and machines, so that a
 * mistyped entry fails a test. Most tests walk a whole table checking its structural rules, then
 * compare a few entries with literal values. The tables refer to one another by index: reel
 * profiles by reel, pay rows by symbol, line cells by line number. Row 0 of the pay, line and
 * drawing tables is an empty placeholder, which lets symbols and lines count from 1.
 */
#include "machine/logic/SlotTables.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

namespace machine {
namespace {

struct MovementFacts {
  const MovementTable* table;
  int sum;
  int stopTick;        // the running sum reaches exactly 150 here, and only here
  int lastMovingTick;  // the last non-zero entry
};

// Ordered by reel, because the test indexes this array and reelProfile with the same number; it
// needs an entry for each of the kReels reels.
constexpr MovementFacts kMovement[] = {
    {&BattleReelArray1, 3900, 7, 111},  {&BattleReelArray2, 4350, 9, 127},
    {&BattleReelArray3, 5400, 12, 153}, {&BattleReelArray4, 5850, 15, 168},
    {&BattleReelArray5, 6000, 20, 177},
};

TEST(MovementTables, MatchTheirStatedShape) {
  for (int reel = 0; reel < kReels; ++reel) {
    SCOPED_TRACE(reel + 1);
    const MovementFacts& facts = kMovement[reel];
    const MovementTable& table = *facts.table;
    EXPECT_EQ(reelProfile[static_cast<std::size_t>(reel)], facts.table);
    // ASSERT leaves the whole test on a wrong size, before the loop below can index outside the
    // table.
    ASSERT_EQ(table.size(), 180u);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(std::accumulate(table.begin(), table.end(), 0), facts.sum);
    // The full travel is a whole number of stops: 3900 is 26 times 150, and 6000 is 40 times 150.
    EXPECT_EQ(facts.sum % kStopPixels, 0);

    int running = 0;
    std::vector<int> ticksAt150;
    int lastMoving = -1;
    for (int tick = 0; tick < kMovementTicks; ++tick) {
      running += table[static_cast<std::size_t>(tick)];
      // A zero entry right after reaching 150 would leave the sum there and record a second tick,
      // so the one-element comparison below also proves the reel doesn't pause at that point.
      if (running == kStopPixels) ticksAt150.push_back(tick);
      if (table[static_cast<std::size_t>(tick)] != 0) lastMoving = tick;
    }
    EXPECT_EQ(ticksAt150, std::vector<int>{facts.stopTick});
    EXPECT_EQ(lastMoving, facts.lastMovingTick);
  }
}

TEST(ReelStrips, LastThreeRowsRepeatTheFirstAndHoldOnlySymbols) {
  // With the first rows repeated at the end, kRows consecutive rows can be read from any stop
  // below kStops without wrapping the index.
  for (int row = 0; row < kRows; ++row) {
    EXPECT_EQ(SymbolReelStrips[static_cast<std::size_t>(kStops + row)],
              SymbolReelStrips[static_cast<std::size_t>(row)])
        << "row " << kStops + row;
  }
  for (const StripRow& row : SymbolReelStrips) {
    for (int symbol : row) {
      EXPECT_GE(symbol, 1);
      EXPECT_LE(symbol, kScatter);
    }
  }
}

TEST(PayTables, NonPayingRowsAndRunsOfOneAreZero) {
  const PayTable* tables[] = {&BattleReturnToPlayers1, &BattleReturnToPlayers2,
                              &BattleReturnToPlayers3, &BattleReturnToPlayers4};
  for (int m = 0; m < kMachines; ++m) {
    SCOPED_TRACE(m + 1);
    const PayTable& table = *tables[m];
    // Compares addresses, so a machine pointing at an equal copy of the table would still fail.
    EXPECT_EQ(Machines[static_cast<std::size_t>(m)].payTable, tables[m]);
    for (int row : {0, kWild, kBonus}) EXPECT_EQ(table[static_cast<std::size_t>(row)], PayRow{});
    // The column is the run length minus one, so column 0 is a single symbol.
    for (const PayRow& row : table) EXPECT_EQ(row[0], 0);
    // Symbols 1..10 pay for runs of three and more.
    for (int symbol = 1; symbol <= 10; ++symbol)
      EXPECT_GT(table[static_cast<std::size_t>(symbol)][2], 0);
  }
  // The pay sheet's runs of 2 / 3 / 4 / 5 sit in columns 1..4.
  EXPECT_EQ(BattleReturnToPlayers1[9], (PayRow{0, 5, 10, 20, 50}));
  // Symbol 2 on machine 3 pays nothing for a pair, then 120, 400 and 1000 for runs of three, four
  // and five.
  EXPECT_EQ(BattleReturnToPlayers3[2], (PayRow{0, 0, 120, 400, 1000}));
}

TEST(LineTable, EveryLineNamesOneRowOnEachReel) {
  EXPECT_EQ(BattlePayTables[0], LineCells{});
  std::set<LineCells> distinct;
  for (int n = 1; n <= kLines; ++n) {
    const LineCells& cells = BattlePayTables[static_cast<std::size_t>(n)];
    for (int reel = 0; reel < kReels; ++reel) {
      // A cell is row * 10 + reel: 22 is row 2 on reel 2, and 4 is row 0 on reel 4.
      EXPECT_EQ(cells[static_cast<std::size_t>(reel)] % 10, reel) << "line " << n;
      EXPECT_LT(cells[static_cast<std::size_t>(reel)] / 10, kRows) << "line " << n;
    }
    // The set drops duplicates, so its size reaches kLines only if no two lines are alike.
    distinct.insert(cells);
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(BattlePayTables[4], (LineCells{0, 11, 22, 13, 4}));  // top, middle, bottom, ...
}

TEST(LineDrawings, PolylinesFitTheirRecords) {
  EXPECT_EQ(PayLines[0].segments, 0);
  for (std::size_t n = 1; n < PayLines.size(); ++n) {
    SCOPED_TRACE(n);
    const PayLineDrawing& line = PayLines[n];
    ASSERT_GE(line.segments, 1);
    ASSERT_LE(line.segments, 6);
    for (int c : {line.red, line.green, line.blue}) {
      EXPECT_GE(c, 0);
      EXPECT_LE(c, 255);
    }
    for (std::size_t p = 0; p < line.points.size(); ++p) {
      // A polyline of n segments has n + 1 points, so 4 segments use points 0 to 4. Points after
      // that keep x at 0, which means a used point can't have x 0.
      const bool used = static_cast<int>(p) <= line.segments;
      EXPECT_EQ(line.points[p].x != 0, used) << "point " << p;
    }
  }
  EXPECT_EQ(PayLines[6].segments, 4);  // its last segment has no length
}

TEST(MachineTable, MachinesAndTheUnknownMachine) {
  const int mostLines[] = {9, 15, 20, 25};
  for (int m = 1; m <= kMachines; ++m) {
    const MachineInfo& info = machineInfo(m);
    EXPECT_EQ(info.maxLines, mostLines[m - 1]);
    EXPECT_EQ(info.symbolPictureBase, 100 * m);
    EXPECT_LT(info.entryBetIndex, kBetLevels);
    EXPECT_EQ(payTablePage(info, 3), "help.png");
  }
  EXPECT_EQ(payTablePage(machineInfo(2), 1), "pay_04.png");
  EXPECT_EQ(payTablePage(machineInfo(4), 2), "rules_04.png");

  // Unknown numbers get machine 1's line count and picture base, but a pay table of their own and
  // no logo.
  for (int bad : {0, 5, -1, 1000}) {
    const MachineInfo& info = machineInfo(bad);
    EXPECT_EQ(info.payTable, &ZeroPayTable);
    EXPECT_EQ(info.maxLines, 9);
    EXPECT_EQ(info.symbolPictureBase, 100);
    EXPECT_TRUE(info.logo.empty());
  }
  EXPECT_EQ(payTablePage(machineInfo(1), -1), "help.png");
  EXPECT_EQ(betPerLine(BetPerLineGold, 9), 1000);
  // Index 12 gives the same bet as 9, and -3 gives 1, so out-of-range indexes still yield a bet.
  EXPECT_EQ(betPerLine(BetPerLineGold, 12), 1000);
  EXPECT_EQ(betPerLine(BetPerLineGold, -3), 1);
}

}  // namespace
}  // namespace machine

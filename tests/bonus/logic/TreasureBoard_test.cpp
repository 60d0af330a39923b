/*
 * Follows the treasure game from its prize table through filling the board and finding the touched
 * box to judging the open boxes and ending the round. The free functions are checked separately
 * first, then TreasureGame is driven through start and open. Boards come from seeded lrand48
 * draws, from constant draws that force the fallback placement, or from a fixed layout. Picks are
 * written {column, row}, while boards are indexed [row][column].
 */
#include "bonus/logic/TreasureBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace bonus {
namespace {

// The counter is shared between copies of the source, so they continue one sequence. `values` must
// not be empty, as its size is the divisor.
machine::Draw cycling(std::vector<long> values) {
  auto at = std::make_shared<std::size_t>(0);
  return [=] { return values[(*at)++ % values.size()]; };
}

std::map<int, int> valueCounts(const Board& board) {
  std::map<int, int> counts;
  for (const auto& row : board) {
    for (const Box& box : row) ++counts[box.value];
  }
  return counts;
}

TEST(WinGolds, TenRowsOfRisingPrizesFromOneToFiveThousand) {
  EXPECT_EQ(WinGolds[0], (PrizeRow{1, 2, 3, 4, 5}));
  EXPECT_EQ(WinGolds[4], (PrizeRow{30, 60, 90, 120, 150}));
  EXPECT_EQ(WinGolds[9], (PrizeRow{1000, 2000, 3000, 4000, 5000}));
  for (std::size_t level = 0; level < WinGolds.size(); ++level) {
    const PrizeRow& row = WinGolds[level];
    for (std::size_t i = 1; i < row.size(); ++i) {
      EXPECT_LT(row[i - 1], row[i]) << level;
    }
    if (level > 0) {
      EXPECT_LT(WinGolds[level - 1][0], row[0]);
    }
  }
}

TEST(BoardInit, FillsFiveFourThreeAndThreeBoxesAndThrowsPrizeZeroFiveTimes) {
  for (long seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    srand48(seed);
    const Board board = boardInit(WinGolds[9], machine::drawLrand48);
    // Not const, because operator[] inserts 0 for a value that is absent; counts[0] therefore
    // works on a board without empty boxes. The other four prizes fill 5 + 4 + 3 + 3 = 15 of the
    // 20 boxes, and repeated throws of prize 0 can share a box, so it ends up in one to five.
    std::map<int, int> counts = valueCounts(board);
    EXPECT_EQ(counts[2000], 5);
    EXPECT_EQ(counts[3000], 4);
    EXPECT_EQ(counts[4000], 3);
    EXPECT_EQ(counts[5000], 3);
    EXPECT_GE(counts[1000], 1);
    EXPECT_LE(counts[1000], 5);
    EXPECT_EQ(counts[0], 5 - counts[1000]) << "boxes no throw of prize 0 reached stay empty";
    for (const auto& row : board) {
      for (const Box& box : row) EXPECT_FALSE(box.opened);
    }
  }
}

TEST(BoardInit, RepeatedThrowsOfPrizeZeroLeaveBoxesEmpty) {
  // Every draw is cell 0 at first: prize 0 lands there five times; the other prizes then keep
  // drawing 0 until the fallback gives them the first empty cells in order.
  const Board board = boardInit(WinGolds[1], [] { return 0L; });
  EXPECT_EQ(board[0][0].value, 3);
  // One box of prize 0 and the 15 boxes of the other prizes take cells 0 to 15, which leaves four
  // empty.
  const int expected[kBoxes] = {3, 5, 5, 5, 5, 5, 7, 7, 7, 7, 10, 10, 10, 15, 15, 15, 0, 0, 0, 0};
  for (int k = 0; k < kBoxes; ++k) {
    EXPECT_EQ(board[static_cast<std::size_t>(k / 5)][static_cast<std::size_t>(k % 5)].value,
              expected[k])
        << k;
  }
}

TEST(BoxAt, TheBoardAreaIsOpenAndNeverYieldsABoxOffTheBoard) {
  struct Case {
    float x, y;
    std::optional<BoxPick> pick;
  };
  // The area runs from 40 to 675 across and from 100 to 560 down, edges excluded. Five columns of
  // 127 and four rows of 115 put the first inner corner at (167, 215), which already belongs to
  // box {1, 1}. For x = 420, (420 - 40) / 127 = 2.99, so the column is 2.
  const Case kCases[] = {
      {40.1f, 100.1f, BoxPick{0, 0}},  {674.9f, 559.9f, BoxPick{4, 3}},
      {166.9f, 214.9f, BoxPick{0, 0}}, {167.f, 215.f, BoxPick{1, 1}},
      {420.f, 400.f, BoxPick{2, 2}},   {40.f, 300.f, std::nullopt},
      {675.f, 300.f, std::nullopt},    {300.f, 100.f, std::nullopt},
      {300.f, 560.f, std::nullopt},    {-5.f, -5.f, std::nullopt},
      {360.f, 850.f, std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(boxAt(c.x, c.y), c.pick) << c.x << "," << c.y;
  }
}

// A bet-level-9 board laid out by hand, row 0 first.
Board handBoard() {
  // The counts match what boardInit can produce: five 2000s, four 3000s, three each of 4000 and
  // 5000, and three 1000s with two boxes left empty.
  const int values[kBoxRows][kBoxesPerRow] = {
      {1000, 2000, 3000, 4000, 5000},
      {2000, 3000, 4000, 5000, 0},
      {2000, 3000, 4000, 5000, 1000},
      {2000, 2000, 3000, 0, 1000},
  };
  Board board{};
  for (int r = 0; r < kBoxRows; ++r) {
    for (int c = 0; c < kBoxesPerRow; ++c) {
      board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {false, values[r][c]};
    }
  }
  return board;
}

TEST(EstimateTreasure, PicksAndPrizes) {
  struct Case {
    const char* what;
    std::vector<BoxPick> picks;  // {column, row}
    int judged;                  // after the last pick
  };
  // The result is a prize index, not an amount: three 4000s give 3. All picks are opened before
  // judging, so their order has no effect here, and a fourth 2000 turns a win back into kNoPrize.
  // A caller has to judge after each new box to catch the third.
  const Case kCases[] = {
      {"three 4000s", {{3, 0}, {2, 1}, {2, 2}}, 3},
      {"two of each is no win", {{3, 0}, {2, 1}, {4, 0}, {3, 1}, {0, 0}, {4, 2}}, kNoPrize},
      {"an open box touched again counts once", {{3, 0}, {3, 0}, {2, 1}}, kNoPrize},
      {"empty boxes count for nothing", {{4, 1}, {3, 3}, {1, 0}}, kNoPrize},
      {"three 1000s", {{0, 0}, {4, 2}, {4, 3}}, 0},
      {"the third of a prize decides", {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}}, 1},
      {"four open 2000s are no longer exactly three", {{1, 0}, {0, 1}, {0, 2}, {0, 3}}, kNoPrize},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Board board = handBoard();
    for (const BoxPick& p : c.picks) {
      board[static_cast<std::size_t>(p.row)][static_cast<std::size_t>(p.column)].opened = true;
    }
    EXPECT_EQ(EstimateTreasure(board, WinGolds[9]), c.judged);
  }
}

TEST(TreasureGame, TheFirstPrizeToReachThreeBoxesWinsAndEndsThePicking) {
  // Board cells in order hold 1000 (five throws at cell 0), then the others from cell 1 on.
  TreasureGame game;
  // A constant draw makes the layout predictable: cell 0 holds 1000 and cells 1 to 5 hold 2000, so
  // the picks in columns 1, 2 and 3 of row 0 are three of a kind.
  game.start(WinGolds[9], cycling({0}));
  ASSERT_EQ(game.board()[0][0].value, 1000);
  ASSERT_EQ(game.board()[0][1].value, 2000);

  EXPECT_FALSE(game.open({1, 0}).decided);
  // Touching an open box is accepted but must not add to the count, or the next pick would already
  // decide the game.
  const OpenOutcome again = game.open({1, 0});
  EXPECT_TRUE(again.accepted);
  EXPECT_FALSE(again.newlyOpened);
  EXPECT_EQ(again.judged, kNoPrize);
  EXPECT_FALSE(game.open({2, 0}).decided);
  const OpenOutcome third = game.open({3, 0});
  EXPECT_TRUE(third.decided);
  EXPECT_EQ(third.judged, 1);
  EXPECT_EQ(third.prize, 2000);
  EXPECT_EQ(game.treasureWin(), 2000);
  EXPECT_EQ(game.status(), TreasureStatus::Won);

  // After the win a pick is refused and leaves both the board and the prize as they were.
  const OpenOutcome late = game.open({4, 3});
  EXPECT_FALSE(late.accepted);
  EXPECT_FALSE(game.board()[3][4].opened);
  EXPECT_EQ(game.treasureWin(), 2000);
}

TEST(TreasureGame, EveryBoardIsWonBeforeItsBoxesRunOut) {
  for (long seed = 1; seed <= 100; ++seed) {
    srand48(seed);
    TreasureGame game;
    game.start(WinGolds[static_cast<std::size_t>(seed % kBetLevels)], machine::drawLrand48);
    // At most 13 boxes can be open without a win: two of each of the four other prizes make 8, and
    // the five throws of prize 0 add at most 5, for example one prize box and four empty ones. The
    // 14th box therefore decides at the latest, well within the 20 tries.
    for (int k = 0; k < kBoxes && game.status() == TreasureStatus::Picking; ++k) {
      game.open({k % kBoxesPerRow, k / kBoxesPerRow});
    }
    EXPECT_EQ(game.status(), TreasureStatus::Won) << seed;
    EXPECT_GT(game.treasureWin(), 0);
  }
}

}  // namespace
}  // namespace bonus

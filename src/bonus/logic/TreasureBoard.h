#pragma once
// The rules of the treasure box game, shared by its free-play and battle screens.
//
// A board of 4 rows by 5 boxes hides the five prizes of one row of the prize table, chosen by the
// player's bet level: prize 1 in five boxes, prize 2 in four, prizes 3 and 4 in three each, and
// prize 0 in the rest, as far as its five random throws reached them (a box no throw reached is
// empty). The player opens boxes one at a time; as soon as exactly three open boxes show the same
// prize, the game is won with it. It cannot be lost.

#include <array>
#include <optional>

#include "machine/logic/Random.h"

namespace bonus {

inline constexpr int kBetLevels = 10;
inline constexpr int kPrizes = 5;
inline constexpr int kBoxRows = 4;
inline constexpr int kBoxesPerRow = 5;
inline constexpr int kBoxes = kBoxRows * kBoxesPerRow;

using PrizeRow = std::array<int, kPrizes>;
using PrizeTable = std::array<PrizeRow, kBetLevels>;

// The prizes of each bet level.
inline constexpr PrizeTable WinGolds = {{
    {1, 2, 3, 4, 5},
    {3, 5, 7, 10, 15},
    {5, 10, 15, 20, 25},
    {10, 20, 30, 40, 50},
    {30, 60, 90, 120, 150},
    {50, 100, 150, 200, 250},
    {100, 200, 300, 400, 500},
    {300, 600, 900, 1200, 1500},
    {500, 1000, 1500, 2000, 2500},
    {1000, 2000, 3000, 4000, 5000},
}};

// The board relies on both: 0 marks an empty box, and a value names its prize.
constexpr bool isUsablePrizeRow(const PrizeRow& row) {
  for (int i = 0; i < kPrizes; ++i) {
    if (row[static_cast<std::size_t>(i)] <= 0) return false;
    for (int j = 0; j < i; ++j) {
      if (row[static_cast<std::size_t>(i)] == row[static_cast<std::size_t>(j)]) return false;
    }
  }
  return true;
}
constexpr bool isUsablePrizeTable(const PrizeTable& table) {
  for (const PrizeRow& row : table) {
    if (!isUsablePrizeRow(row)) return false;
  }
  return true;
}
static_assert(isUsablePrizeTable(WinGolds));

// How many boxes each prize is put into: prize 0 is thrown five times at any box (repeats land
// on the same box), the others each fill that many empty boxes.
inline constexpr std::array<int, kPrizes> kPrizeBoxes = {5, 5, 4, 3, 3};

struct Box {
  bool opened = false;
  int value = 0;  // a prize of the row, or 0: the box received nothing
  friend constexpr bool operator==(const Box&, const Box&) = default;
};

// Row 0 is the lowest on screen.
using Board = std::array<std::array<Box, kBoxesPerRow>, kBoxRows>;

// Fills a closed board from `prizes` (cell k is row k / 5, box k % 5; a random cell is
// draw() mod 20). A draw that keeps missing the empty cells is given the first empty one after
// a thousand tries, so a broken source cannot hang the screen.
Board boardInit(const PrizeRow& prizes, const machine::Draw& draw);

inline constexpr int kNoPrize = 9;

// The lowest prize index with exactly three open boxes, or kNoPrize. A box counts for the first
// prize it equals; empty boxes count for none.
int EstimateTreasure(const Board& board, const PrizeRow& prizes);

struct BoxPick {
  int column = 0;  // 0..4
  int row = 0;     // 0..3
  friend constexpr bool operator==(const BoxPick&, const BoxPick&) = default;
};

// The box under a touch in design pixels: the board spans x 40..675, y 100..560 (open bounds),
// boxes 127 wide and 115 high from (40, 100). Nothing outside the board.
std::optional<BoxPick> boxAt(float x, float y);

enum class TreasureStatus {
  Picking = 1,  // the boxes open
  Won = 2,      // the win popup: back to the game
};

struct OpenOutcome {
  bool accepted = false;  // false: the game is already decided
  bool newlyOpened = false;
  int judged = kNoPrize;  // EstimateTreasure after the opening
  bool decided = false;   // this opening won the game
  int prize = 0;          // the prize won, when decided
};

class TreasureGame {
 public:
  // A new board from `prizes`, picking.
  void start(const PrizeRow& prizes, const machine::Draw& draw);
  // Opens the box (again, if already open: nothing changes but the judging runs).
  OpenOutcome open(BoxPick pick);

  TreasureStatus status() const { return status_; }
  int treasureWin() const { return treasureWin_; }
  const Board& board() const { return board_; }
  const PrizeRow& prizes() const { return prizes_; }

 private:
  PrizeRow prizes_{};
  Board board_{};
  TreasureStatus status_ = TreasureStatus::Picking;
  int treasureWin_ = 0;
};

}  // namespace bonus

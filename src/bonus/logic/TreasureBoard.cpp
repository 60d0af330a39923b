/*
 * Deals prizes onto a grid of boxes, maps a touch to a box and judges the opened boxes until one
 * prize wins. TreasureGame keeps the prize row next to the board dealt from it, because judging
 * recognises a box by comparing its value with that row. A round begins with start(); each open()
 * then marks a box and judges the whole board, and a win blocks further picks until the next
 * start().
 */
#include "bonus/logic/TreasureBoard.h"

namespace bonus {
namespace {

constexpr int kTriesBeforeFirstEmpty = 1000;

constexpr float kBoardLeft = 40.f;
constexpr float kBoardRight = 675.f;
constexpr float kBoardBottom = 100.f;
constexpr float kBoardTop = 560.f;
constexpr int kBoxWidth = 127;
constexpr int kBoxHeight = 115;

int emptyCell(const std::array<int, kBoxes>& cells, const machine::Draw& draw) {
  for (int tries = 0; tries < kTriesBeforeFirstEmpty; ++tries) {
    const int cell = machine::drawBelow(draw, kBoxes);
    if (cells[static_cast<std::size_t>(cell)] == 0) return cell;
  }
  for (int cell = 0; cell < kBoxes; ++cell) {
    if (cells[static_cast<std::size_t>(cell)] == 0) return cell;
  }
  return -1;  // cannot happen: at most 20 boxes receive a prize and 15 of them need an empty one
}

}  // namespace

Board boardInit(const PrizeRow& prizes, const machine::Draw& draw) {
  std::array<int, kBoxes> cells{};
  // These throws overwrite whatever they hit, so they must come before the prizes that look for
  // empty cells. They fill at most 5 of the 20 cells, which leaves room for the other 4 + 3 + 3 +
  // 5 boxes.
  for (int i = 0; i < kPrizeBoxes[0]; ++i) {
    cells[static_cast<std::size_t>(machine::drawBelow(draw, kBoxes))] = prizes[0];
  }
  for (int prize = 1; prize < kPrizes; ++prize) {
    for (int i = 0; i < kPrizeBoxes[static_cast<std::size_t>(prize)]; ++i) {
      const int cell = emptyCell(cells, draw);
      if (cell >= 0)
        cells[static_cast<std::size_t>(cell)] = prizes[static_cast<std::size_t>(prize)];
    }
  }
  Board board{};
  for (int k = 0; k < kBoxes; ++k) {
    board[static_cast<std::size_t>(k / kBoxesPerRow)][static_cast<std::size_t>(k % kBoxesPerRow)] =
        {false, cells[static_cast<std::size_t>(k)]};
  }
  return board;
}

int EstimateTreasure(const Board& board, const PrizeRow& prizes) {
  std::array<int, kPrizes> counts{};
  for (const auto& row : board) {
    for (const Box& box : row) {
      if (!box.opened || box.value == 0) continue;
      for (int prize = 0; prize < kPrizes; ++prize) {
        if (box.value == prizes[static_cast<std::size_t>(prize)]) {
          ++counts[static_cast<std::size_t>(prize)];
          break;
        }
      }
    }
  }
  for (int prize = 0; prize < kPrizes; ++prize) {
    // An exact match is enough during play: an opening raises one count by at most one, and the
    // game stops at the first 3.
    if (counts[static_cast<std::size_t>(prize)] == 3) return prize;
  }
  return kNoPrize;
}

std::optional<BoxPick> boxAt(float x, float y) {
  if (!(x > kBoardLeft && x < kBoardRight && y > kBoardBottom && y < kBoardTop)) {
    return std::nullopt;
  }
  // The fraction is dropped before the division: x = 300 gives 260 / 127 = column 2.
  const int column = static_cast<int>(x - kBoardLeft) / kBoxWidth;
  const int row = static_cast<int>(y - kBoardBottom) / kBoxHeight;
  if (column < 0 || column >= kBoxesPerRow || row < 0 || row >= kBoxRows) return std::nullopt;
  return BoxPick{column, row};
}

void TreasureGame::start(const PrizeRow& prizes, const machine::Draw& draw) {
  prizes_ = prizes;
  board_ = boardInit(prizes_, draw);
  status_ = TreasureStatus::Picking;
  treasureWin_ = 0;
}

OpenOutcome TreasureGame::open(BoxPick pick) {
  // A pick outside the grid is refused just like one after the win, and changes nothing.
  if (status_ != TreasureStatus::Picking || pick.column < 0 || pick.column >= kBoxesPerRow ||
      pick.row < 0 || pick.row >= kBoxRows) {
    return {};
  }
  Box& box = board_[static_cast<std::size_t>(pick.row)][static_cast<std::size_t>(pick.column)];
  OpenOutcome outcome;
  outcome.accepted = true;
  outcome.newlyOpened = !box.opened;
  box.opened = true;
  outcome.judged = EstimateTreasure(board_, prizes_);
  if (outcome.judged != kNoPrize) {
    status_ = TreasureStatus::Won;
    treasureWin_ = prizes_[static_cast<std::size_t>(outcome.judged)];
    outcome.decided = true;
    outcome.prize = treasureWin_;
  }
  return outcome;
}

}  // namespace bonus

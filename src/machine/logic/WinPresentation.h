#pragma once
// What the win presentation reads: which picture celebrates a win, which line is shown next and
// where a line's symbols sit on the screen.

#include "machine/logic/Estimate.h"

namespace machine {

enum class WinBadge { None, BigWin, SuperWin };

// 100..499 shows "bigwin.png", 500 and more "superwin.png", smaller wins no picture.
constexpr WinBadge winBadge(int win) {
  if (win >= 500) return WinBadge::SuperWin;
  if (win >= 100) return WinBadge::BigWin;
  return WinBadge::None;
}

// The line presented after `shownLine`: the next line in the cyclic order 1..lineCount whose win
// is at least 1. `shownLine` itself when no played line won.
int nextWinningLine(const LineResults& results, int lineCount, int shownLine);

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Centre of the symbol in a line cell (row * 10 + reel), in screen pixels.
constexpr ScreenPoint cellCentre(int cell) {
  return {125 * (cell % 10) + 113, 520 - 143 * (cell / 10)};
}

}  // namespace machine

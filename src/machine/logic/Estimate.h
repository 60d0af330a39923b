#pragma once
// Line evaluation: what a stop pays. Pure: the same window, lines, pay table and bet always give
// the same records, so both machines and the benchmark call it directly.

#include <array>
#include <cstdint>

#include "machine/logic/Reels.h"
#include "machine/logic/SlotTables.h"

namespace machine {

// The symbol of a line record that holds no run.
inline constexpr std::uint16_t kNoRun = 99;

// The run of one line: `count` symbols `symbol` from reel 1 on (wilds counted in), and its win.
struct LineResult {
  std::uint16_t symbol = kNoRun;
  std::uint16_t count = 0;
  std::int32_t win = 0;

  friend bool operator==(const LineResult&, const LineResult&) = default;
};

// lineResults[n] belongs to line n; record 0 belongs to no line.
using LineResults = std::array<LineResult, kLines + 1>;

struct Estimate {
  LineResults lines{};
  int total = 0;    // sum of the line wins
  int bonus = 0;    // bonus symbols anywhere in the window
  int scatter = 0;  // scatter symbols anywhere in the window
};

// The run along one line's five symbols, reels 1..5; win left 0.
//  - Wild, wild: a run of wilds (11, 2..5), which pays nothing.
//  - Wild, then e: a run of e, taking wilds and e.
//  - Otherwise a run of the first symbol, taking wilds and that symbol.
// A run that ends at reel 1 is no run (99, 0).
LineResult lineRun(const std::array<int, kReels>& symbols);

// What a run pays per unit of bet per line: its pay-table entry. Runs of one and symbols without
// a pay row (the scatter) pay nothing.
int runPay(const LineResult& run, const PayTable& payTable);

// Evaluates lines 1..lineCount (brought into 0..30) of `window`. A run of n pays
// payTable[symbol][n - 1] x betPerLine; symbols without a pay row (the scatter) pay nothing.
// Records of lines not played hold no run. Wins add up without overflowing: a total beyond the
// int range stays at its maximum.
Estimate estimate(const ReelWindow& window, int lineCount, const PayTable& payTable,
                  int betPerLine);

}  // namespace machine

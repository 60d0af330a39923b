/*
 * Works out what a stop pays by counting the feature symbols in the whole window, then reading
 * each played line's five symbols, finding its run from the left and pricing it by the pay table.
 */
#include "machine/logic/Estimate.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace machine {

LineResult lineRun(const std::array<int, kReels>& symbols) {
  if (symbols[0] == kWild && symbols[1] == kWild) {
    int count = 2;
    while (count < kReels && symbols[static_cast<std::size_t>(count)] == kWild) ++count;
    return {static_cast<std::uint16_t>(kWild), static_cast<std::uint16_t>(count), 0};
  }
  // A leading wild takes on the second symbol: 11, 4, 4, 11, 7 is a run of symbol 4 with count 4,
  // paid from payTable[4][3].
  const int symbol = symbols[0] == kWild ? symbols[1] : symbols[0];
  int count = 1;
  while (count < kReels) {
    const int next = symbols[static_cast<std::size_t>(count)];
    if (next != symbol && next != kWild) break;
    ++count;
  }
  // Reached with count 1 only when the first symbol is no wild and the second neither matches it
  // nor is wild.
  if (count < 2) return {};
  return {static_cast<std::uint16_t>(symbol), static_cast<std::uint16_t>(count), 0};
}

int runPay(const LineResult& run, const PayTable& payTable) {
  // Keeps both table indices in range; an empty record (99, 0) already fails on its count.
  if (run.count < 2 || run.count > kReels || run.symbol >= kPayRows) return 0;
  return payTable[run.symbol][run.count - 1];
}

Estimate estimate(const ReelWindow& window, int lineCount, const PayTable& payTable,
                  int betPerLine) {
  Estimate result;
  for (const auto& row : window) {
    for (int symbol : row) {
      if (symbol == kBonus) ++result.bonus;
      if (symbol == kScatter) ++result.scatter;
    }
  }

  constexpr std::int64_t kMaxWin = std::numeric_limits<std::int32_t>::max();
  std::int64_t total = 0;
  const int lines = std::clamp(lineCount, 0, kLines);
  for (int n = 1; n <= lines; ++n) {
    std::array<int, kReels> symbols{};
    const LineCells& cells = BattlePayTables[static_cast<std::size_t>(n)];
    for (std::size_t reel = 0; reel < kReels; ++reel) {
      // A cell number holds the row in its tens and the 0-based reel in its units: 12 reads row 1,
      // reel 2.
      symbols[reel] = window[cells[reel] / 10][cells[reel] % 10];
    }
    LineResult run = lineRun(symbols);
    if (const std::int64_t pay = runPay(run, payTable); pay > 0) {
      // The product is formed in 64 bits and capped before narrowing, and a negative bet yields 0
      // rather than a negative win.
      const std::int64_t win = std::clamp<std::int64_t>(pay * betPerLine, 0, kMaxWin);
      run.win = static_cast<std::int32_t>(win);
      total = std::min(total + win, kMaxWin);
    }
    result.lines[static_cast<std::size_t>(n)] = run;
  }
  result.total = static_cast<int>(total);
  return result;
}

}  // namespace machine

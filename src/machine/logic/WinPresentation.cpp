/*
 * Finds the next line to celebrate by stepping cyclically through the played lines.
 */
#include "machine/logic/WinPresentation.h"

#include <algorithm>

namespace machine {

int nextWinningLine(const LineResults& results, int lineCount, int shownLine) {
  const int lines = std::clamp(lineCount, 0, kLines);
  if (lines == 0) return shownLine;
  int line = std::clamp(shownLine, 0, lines);
  for (int step = 0; step < lines; ++step) {
    // With 9 lines, 9 % 9 + 1 wraps to 1, and 0 also leads to 1.
    line = line % lines + 1;
    if (results[static_cast<std::size_t>(line)].win >= 1) return line;
  }
  return shownLine;
}

}  // namespace machine

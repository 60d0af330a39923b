#pragma once
// The game's PAR sheets and the ways they are written out.

#include <string>
#include <vector>

#include "tools/par/ParSheet.h"

namespace par {

struct MachineSheets {
  int machine = 0;            // 1..4
  std::vector<Sheet> sheets;  // by line count, ascending
};

// Which sheets: machines 1..4 (empty: all), and the line counts: `lines` alone when it is
// 1..30, else every count the machine plays (1..its most lines), or 1..30 with `allLines`.
struct Selection {
  std::vector<int> machines;
  int lines = 0;
  bool allLines = false;
};

// The game's reels, tables and rules; the counts are walked once for all four machines.
std::vector<MachineSheets> gameSheets(const Selection& selection);

enum class Format { Text, Csv, Json, Markdown, Header };

std::string formatText(const std::vector<MachineSheets>& machines);
std::string formatCsv(const std::vector<MachineSheets>& machines);
std::string formatJson(const std::vector<MachineSheets>& machines);
std::string formatMarkdown(const std::vector<MachineSheets>& machines);
// The game's table of returns (per machine, playable line count and bet index, in tenths of a
// percent), as the C++ header the machine's pay table reads. Needs every machine at every
// playable line count.
std::string formatReturnHeader(const std::vector<MachineSheets>& machines);

std::string format(Format format, const std::vector<MachineSheets>& machines);

// The full return (line wins, free spins, treasure game) at a bet index, rounded to tenths of a
// percent; -1 when the free spins have no finite sum.
int returnPerMille(const Sheet& sheet, int betIndex);

}  // namespace par

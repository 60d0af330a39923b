/*
 * Checks the real machines' sheets from computation to text. The full default set is worked out
 * once and shared, while narrowed or widened selections are computed afresh and compared with it.
 * The format checks take their expected figures from the same sheet they print, so they test the
 * rendering and not the arithmetic.
 */
#include "tools/par/ParReport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace par {
namespace {

const std::vector<MachineSheets>& allSheets() {
  // Built on the first call and kept for the process, so tests can run alone or in any order.
  static const std::vector<MachineSheets> sheets = gameSheets({});
  return sheets;
}

std::string committed(const std::string& path) {
  // Binary mode keeps line endings as stored, since the comparison is byte for byte. A file that
  // cannot be opened reads as empty text.
  std::ifstream in(std::string(TINDARELS_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The committed sheets and the game's return table are what the code computes today.
TEST(CommittedFiles, MatchTheToolsOutput) {
  // A plain comparison keeps a mismatch from printing both whole texts.
  EXPECT_TRUE(committed("docs/par-sheets.md") == formatMarkdown(allSheets()))
      << "regenerate: build/tindarels-par --format markdown > docs/par-sheets.md";
  EXPECT_TRUE(committed("src/machine/logic/ReturnToPlayer.h") == formatReturnHeader(allSheets()))
      << "regenerate: build/tindarels-par --format header > src/machine/logic/ReturnToPlayer.h";
}

TEST(Selection, NarrowsToAMachineAndALineCountOrWidensToEveryLine) {
  const auto one = gameSheets({{2}, 7, false});
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].sheets.size(), 1u);
  EXPECT_EQ(one[0].machine, 2);
  EXPECT_EQ(one[0].sheets[0].lines, 7);

  ASSERT_EQ(allSheets().size(), 4u);
  // Without the widening flag each machine stops at its own highest line count; with it, machine 1
  // goes from 9 sheets to 30.
  const int most[] = {9, 15, 20, 25};
  for (std::size_t m = 0; m < 4; ++m) EXPECT_EQ(allSheets()[m].sheets.size(), std::size_t(most[m]));
  const auto wide = gameSheets({{1}, 0, true});
  EXPECT_EQ(wide[0].sheets.size(), 30u);
  // Machine 1 at 7 lines is the same sheet however it was asked for.
  EXPECT_EQ(wide[0].sheets[6].lineReturn, allSheets()[0].sheets[6].lineReturn);
}

TEST(Formats, CsvAndJsonCarryTheSameExactFigures) {
  const auto one = gameSheets({{4}, 25, false});
  const Sheet& s = one[0].sheets[0];
  const std::string csv = formatCsv(one);
  EXPECT_EQ(csv.rfind("machine,lines,figure,decimal,exact\n", 0), 0u);
  // The closing newline pins the end of the fraction, so one with extra digits cannot match.
  EXPECT_NE(csv.find("4,25,line_return," + decimal(s.lineReturn, 12) + "," +
                     fraction(s.lineReturn) + "\n"),
            std::string::npos);

  const nlohmann::json json = nlohmann::json::parse(formatJson(one));
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0]["machine"], 4);
  EXPECT_EQ(json[0]["outcomes"], s.outcomes);
  EXPECT_EQ(json[0]["figures"]["line_return"]["exact"], fraction(s.lineReturn));
  EXPECT_EQ(json[0]["figures"]["hit_frequency"]["exact"], fraction(s.hitFrequency));

  const std::string text = formatText(one);
  EXPECT_NE(text.find("Machine 4, 25 lines"), std::string::npos);
  EXPECT_NE(text.find(fraction(s.returnWithFreeSpins)), std::string::npos);
}

}  // namespace
}  // namespace par

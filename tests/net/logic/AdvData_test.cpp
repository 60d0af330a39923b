/*
 * Feeds advertising texts to OnDownloadAdvData and compares the three globals it fills and the
 * trace lines it logs. A record is five fields parted by runs of tabs, line feeds and carriage
 * returns; a later record overwrites an earlier one and a # ends the reading. Fields the text does
 * not reach keep their earlier values, so the tests begin with known old ones.
 */
#include "net/logic/AdvData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/Log.h"

namespace {

struct Globals {
  std::string ios, aos, text;
  friend bool operator==(const Globals&, const Globals&) = default;
};

Globals current() {
  return {m_strIOS, m_strAOS, m_strText};
}

// googletest uses this to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Globals& g) {
  return os << "{" << g.ios << " | " << g.aos << " | " << g.text << "}";
}

// Each case starts from the data of an earlier visit.
class AdvData : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strIOS = "oldIOS";
    m_strAOS = "old.package";
    m_strText = "old 1\nold 2\nold 3\n";
  }
  void TearDown() override {
    m_strIOS.clear();
    m_strAOS.clear();
    m_strText.clear();
  }
};

TEST_F(AdvData, RecordsOfFiveFillTheThreeTexts) {
  const Globals previous = current();
  struct Case {
    const char* name;
    std::string text;
    Globals expected;
  };
  // The first text line of a record replaces the old text and the next ones are appended. So a
  // text that ends after the package keeps all three old lines, while one that ends after a single
  // text line leaves just that line. In the record cut short, id2 replaces id1 but the package and
  // the lines stay those of the first record.
  const std::vector<Case> cases = {
      {"one record, then the end mark",
       "id1\tgame.one\nFirst line\nSecond line\nThird line\n#\nid2\tgame.two\nA\nB\nC\n",
       {"id1", "game.one", "First line\nSecond line\nThird line\n"}},
      {"two records without an end mark",
       "id1\tgame.one\nA\nB\nC\nid2\tgame.two\nD\nE\nF\n",
       {"id2", "game.two", "D\nE\nF\n"}},
      {"spaces belong to their line",
       "id1\tgame.one\nSpin big\nWin  more today\n Play now \n#",
       {"id1", "game.one", "Spin big\nWin  more today\n Play now \n"}},
      {"runs of tabs, line feeds and carriage returns",
       "\r\n\t\r\nid1\r\n\r\ngame.one\t\tA\r\nB\r\nC\r\n",
       {"id1", "game.one", "A\nB\nC\n"}},
      {"ends inside the text lines",
       "id1\tgame.one\nOnly one line",
       {"id1", "game.one", "Only one line\n"}},
      {"ends after the package", "id1\tgame.one\n", {"id1", "game.one", previous.text}},
      {"a second record cut short",
       "id1\tgame.one\nA\nB\nC\nid2",
       {"id2", "game.one", "A\nB\nC\n"}},
      {"read up to a NUL byte",
       std::string("id1\tgame.one") + '\0' + "\nA\nB\nC\n",
       {"id1", "game.one", previous.text}},
      {"empty text", "", previous},
      {"separators only", "\n\r\t\n", previous},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not per case, so each case restores the old values itself.
    m_strIOS = previous.ios;
    m_strAOS = previous.aos;
    m_strText = previous.text;
    net::OnDownloadAdvData(c.text);
    EXPECT_EQ(current(), c.expected);
  }
}

TEST_F(AdvData, TracesEachFieldAndTheEndMark) {
  engine::LogCapture log;
  net::OnDownloadAdvData("id1\tgame.one\nA b\nC\nD\n#\n");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"#start ", "iOS: id1 ", "AOS: game.one ",
                                                   "Text: A b ", "Text: C ", "Text: D ", "#end "}));
  EXPECT_EQ(log.levelOf("Text: C "), engine::LogLevel::Trace);
}

TEST_F(AdvData, TracesControlCharactersOfTheTextAsText) {
  engine::LogCapture log;
  net::OnDownloadAdvData("id1\tgame.one\nA\x1b[31m\nC\nD\n#\n");
  // The escape byte comes out as the four characters \x1b, so a terminal that shows the log does
  // not act on it.
  EXPECT_TRUE(log.contains("Text: A\\x1b[31m ")) << log.lines()[3];
}

}  // namespace

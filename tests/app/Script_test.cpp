/*
 * Hands script text straight to parseScript and checks what comes back. Good text gives one event
 * for each line that is neither blank nor a comment, with its frame, line and arguments. Bad text
 * gives an error that opens with the name passed as second argument and the line at fault, and no
 * events.
 */
#include "app/Script.h"

#include <gtest/gtest.h>

namespace {

using app::ScriptAction;

TEST(Script, ParsesEveryEventWithCommentsAndBlankLines) {
  const auto r = app::parseScript(
      "# lobby into a machine\n"
      "\n"
      "10 tap 300 500\n"
      "10 down 1.5 2\n"
      "11 move 3 4\r\n"
      "12 up 5 6\n"
      "20 back\n"
      "21 text Ann Lee & co\n"
      "22 shot out/lobby.png\n"
      "23 advance 14400\n"
      "24 purchase 5\n"
      "25 settle\n"
      "30 quit\n",
      "s.txt");
  ASSERT_FALSE(r.error) << *r.error;
  // Thirteen lines less the comment and the blank one. Two events share frame 10, which is
  // allowed: only a falling frame number is an error.
  ASSERT_EQ(r.events.size(), 11u);
  EXPECT_EQ(r.events[0].action, ScriptAction::Tap);
  EXPECT_EQ(r.events[0].frame, 10);
  EXPECT_EQ(r.events[0].line, 3);
  EXPECT_FLOAT_EQ(r.events[1].x, 1.5f);
  EXPECT_EQ(r.events[2].action, ScriptAction::Move);
  EXPECT_EQ(r.events[4].action, ScriptAction::Back);
  EXPECT_EQ(r.events[5].text, "Ann Lee & co");
  EXPECT_EQ(r.events[6].text, "out/lobby.png");
  EXPECT_DOUBLE_EQ(r.events[7].number, 14400);
  EXPECT_DOUBLE_EQ(r.events[8].number, 5);
  EXPECT_EQ(r.events[9].action, ScriptAction::Settle);
  EXPECT_EQ(r.events[10].action, ScriptAction::Quit);
}

TEST(Script, MalformedLinesNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"tap 1 2\n", "s.txt:1: expected a frame number first"},
      {"# c\n5 tapp 1 2\n", "s.txt:2: unknown event 'tapp'"},
      {"5 tap 1\n", "s.txt:1: tap needs X and Y"},
      {"5 tap 1 2 3\n", "s.txt:1: unexpected '3' after tap"},
      {"5 advance soon\n", "s.txt:1: advance needs a number"},
      {"5 purchase 6\n", "s.txt:1: purchase needs a pack index 0..5"},
      {"5 shot\n", "s.txt:1: shot needs a file name"},
      {"9 back\n5 back\n", "s.txt:2: frame 5 comes before frame 9"},
      {"-1 back\n", "s.txt:1: expected a frame number first"},
      {"5 back now\n", "s.txt:1: unexpected 'now' after back"},
      {"5 settle 3\n", "s.txt:1: unexpected '3' after settle"},
  };
  for (const auto& c : cases) {
    const auto r = app::parseScript(c.text, "s.txt");
    ASSERT_TRUE(r.error) << c.text;
    EXPECT_EQ(*r.error, c.error);
    // Holds even after a good line: "9 back" parses, yet the bad second line leaves no events.
    EXPECT_TRUE(r.events.empty());
  }
}

}  // namespace

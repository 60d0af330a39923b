// A desktop player's keys on the machine: each does exactly what a tap on its button does,
// rules included, because it is that tap.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "SlotSceneTest.h"
#include "engine/Key.h"

namespace slot_test {
namespace {

using engine::Key;
using machine::SlotState;

// What a press changed, as the machine and its record show it.
struct Outcome {
  SlotState state;
  int lines;
  int betIndex;
  int gold;
  int spins;
  bool notEnough;
  // Compares every field, so one added to the struct joins both checks below once outcome() fills
  // it.
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(CasinoSlot& s) {
  return {s.slotState(), s.core().bets().lineCount, s.core().bets().betIndex,
          s.core().wallet().gold, s.box.spins, s.notEnoughPopupOpen()};
}

// GoogleTest finds this by argument-dependent lookup and prints both outcomes when a check fails,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "state " << static_cast<int>(o.state) << ", " << o.lines << " lines, bet index "
             << o.betIndex << ", gold " << o.gold << ", spins " << o.spins
             << (o.notEnough ? ", not-enough popup" : "");
}

TEST_F(SlotSceneTest, EachKeyDoesWhatATapOnItsButtonDoes) {
  struct Case {
    const char* what;
    // Pressed in order; their count is also the number of taps on the button.
    std::vector<Key> keys;
    engine::Vec2 button;
    int gold;  // in the record
  };
  const Case cases[] = {
      {"space and enter spin", {Key::Action}, kSpinButton, 100'000},
      {"a second press while the reels turn", {Key::Action, Key::Action}, kSpinButton, 100'000},
      {"a stake the gold cannot pay", {Key::Action}, kSpinButton, 5},
      {"left adds a line", {Key::Left}, kLineButton, 100'000},
      {"right adds a line, past the last back to one", {Key::Right, Key::Right}, kLineButton,
       100'000},
      {"up raises the bet", {Key::Up}, kBetButton, 100'000},
      {"down raises the bet too", {Key::Down, Key::Down}, kBetButton, 100'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at 8 lines and 10 a line, a stake of 80, so the row with 5 gold cannot pay.
    records::_filetag record = playerRecord();
    record.gold = c.gold;

    restart();
    enter(record);
    for (std::size_t i = 0; i < c.keys.size(); ++i) game().tap(c.button);
    // Holds plain values, so it outlives the harness that the next restart replaces.
    const Outcome tapped = outcome(slot());

    restart();
    enter(record);
    const Outcome before = outcome(slot());
    for (const Key key : c.keys) {
      game().press(key);
      // Runs a frame between presses, so a second key meets the state the first one left.
      game().step();
    }
    EXPECT_EQ(outcome(slot()), tapped);
    // Catches a key and a tap that both do nothing, which would pass as equal; a row must
    // therefore not cycle back to its starting values.
    EXPECT_NE(outcome(slot()), before) << "the key did something";
  }
}

}  // namespace
}  // namespace slot_test

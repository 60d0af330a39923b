/*
 * Pins down both halves of a countdown: timeLeft turns an end time and a current time into whole
 * seconds, and clockText splits such a count into a minutes text, colon included, and a seconds
 * text.
 */
#include "battle/logic/BattleClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace battle {
namespace {

TEST(BattleClockTest, SecondsLeftAreWholeAndNeverBelowZero) {
  struct Case {
    double endTime, now;
    std::uint32_t left;
  };
  // Fractions are dropped, so 0.9 seconds count as 0; NaN gives 0 and 1e300 the largest 32-bit
  // value.
  const Case cases[] = {
      {2200, 1000, 1200},
      {1000.9, 1000, 0},
      {1001.5, 1000, 1},
      {1000, 1000, 0},
      {900, 1000, 0},
      {std::nan(""), 1000, 0},
      {1e300, 0, std::numeric_limits<std::uint32_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timeLeft(c.endTime, c.now), c.left) << c.endTime << " - " << c.now;
  }
}

TEST(BattleClockTest, MinutesAndSecondsBelowTenHaveALeadingZero) {
  struct Case {
    std::uint32_t left;
    const char* minutes;
    const char* seconds;
  };
  // Minutes may outgrow two digits: 4294967295 is 71582788 * 60 + 15.
  const Case cases[] = {
      {1200, "20:", "00"}, {9 * 60 + 5, "09:", "05"},
      {600, "10:", "00"},  {59, "00:", "59"},
      {1, "00:", "01"},    {std::numeric_limits<std::uint32_t>::max(), "71582788:", "15"},
  };
  for (const Case& c : cases) {
    const ClockText text = clockText(c.left);
    EXPECT_EQ(text.minutes, c.minutes) << c.left;
    EXPECT_EQ(text.seconds, c.seconds) << c.left;
  }
}

}  // namespace
}  // namespace battle

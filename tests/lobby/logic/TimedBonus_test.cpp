/*
 * Checks the timed bonus from its countdown to its payout. secondsUntil turns a due time and the
 * current time into whole seconds, countdownLabels turns those into three texts, and TimedBonus
 * holds the state: countdown raises CollectBonusFlag, collect swaps it for collectingBonus, and
 * stepCollect then pays into the caller's gold frame by frame. The tests pass the clock in as a
 * number, so no real waiting is involved.
 */
#include "lobby/logic/TimedBonus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using lobby::CountdownLabels;
using lobby::TimedBonus;

TEST(CountdownLabels, ShowHoursMinutesAndSecondsWithLeadingZeros) {
  struct Case {
    int seconds;
    CountdownLabels shown;
  };
  // The colons belong to the hour and minute texts. A time already past shows zeros, not a minus
  // sign.
  const Case cases[] = {
      {14400, {"04:", "00:", "00"}},  // a fresh four-hour wait
      {61, {"00:", "01:", "01"}},    {3599, {"00:", "59:", "59"}},
      {600, {"00:", "10:", "00"}},  // ten minutes: no leading zero any more
      {9, {"00:", "00:", "09"}},     {0, {"00:", "00:", "00"}},  // due
      {-42, {"00:", "00:", "00"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lobby::countdownLabels(c.seconds), c.shown) << c.seconds << " seconds left";
  }
}

// Truncation makes both 0.9 and -0.5 seconds come out as 0. Differences too large for int stop at
// its limits, while a due time that is not finite gives 0 and is marked damaged.
TEST(SecondsUntil, TruncatesTowardZeroAndNeverOverflows) {
  constexpr double kNow = 1'700'000'000.0;
  constexpr int kMost = std::numeric_limits<int>::max();
  constexpr int kLeast = std::numeric_limits<int>::min();
  struct Case {
    double next;
    int seconds;
    bool damaged;
  };
  const Case cases[] = {
      {kNow + 14400.0, 14400, false},
      {kNow + 0.9, 0, false},  // under a second left counts as due
      {kNow - 0.5, 0, false},
      {0.0, -1'700'000'000, false},  // a new record: long due
      {1e300, kMost, false},         // far future: the longest wait, counting down
      {-1e300, kLeast, false},
      {std::nan(""), 0, true},
      {std::numeric_limits<double>::infinity(), 0, true},
  };
  for (const Case& c : cases) {
    const lobby::SecondsLeft left = lobby::secondsUntil(c.next, kNow);
    EXPECT_EQ(left.seconds, c.seconds) << c.next;
    EXPECT_EQ(left.damaged, c.damaged) << c.next;
  }
}

TEST(TimedBonus, IsReadyWhenTheCountdownReachesZeroAndNotBefore) {
  TimedBonus bonus;
  const double next = 1000.0;
  bonus.countdown(next, next - 1.0);
  EXPECT_FALSE(bonus.CollectBonusFlag);
  EXPECT_EQ(bonus.bonusSeconds, 1);
  bonus.countdown(next, next);
  EXPECT_TRUE(bonus.CollectBonusFlag);

  // At creation the same truncation applies: half a second left counts as 0 and is due, a full
  // second is not.
  TimedBonus atStart;
  EXPECT_FALSE(atStart.atCreation(next, next - 1.0));
  EXPECT_TRUE(atStart.atCreation(next, next - 0.5)) << "under a second left is due at creation";
}

// Counts changes of direction as well as the extremes, since a star that only grew or stuck at a
// bound could pass a range check alone. The tolerance leaves room for a turn slightly past or
// short of a bound.
TEST(TimedBonus, TheStarPulsesBetweenItsBounds) {
  TimedBonus bonus;
  bonus.CollectBonusFlag = true;
  bonus.bonusStar = 1.0f;
  float smallest = 10.f, largest = -10.f;
  int turns = 0;
  bool wasGrowing = bonus.bonusStarGrowing;
  for (int frame = 0; frame < 200; ++frame) {
    bonus.pulseStar();
    smallest = std::min(smallest, bonus.bonusStar);
    largest = std::max(largest, bonus.bonusStar);
    if (bonus.bonusStarGrowing != wasGrowing) ++turns;
    wasGrowing = bonus.bonusStarGrowing;
  }
  EXPECT_GT(turns, 4) << "it swings back and forth";
  EXPECT_NEAR(smallest, 0.15f, 0.051f);
  EXPECT_NEAR(largest, 1.25f, 0.051f);
}

TEST(TimedBonus, CollectingCountsInExactlyOneThousandTenPerFrame) {
  TimedBonus bonus;
  bonus.CollectBonusFlag = true;
  bonus.pulseStar();
  ASSERT_TRUE(bonus.collect());
  EXPECT_FALSE(bonus.CollectBonusFlag);

  std::int32_t gold = 5000;
  int frames = 0;
  // The frame limit ends the loop if the animation never finishes; the bounds on frames below
  // would then fail.
  while (bonus.collectingBonus && frames < 1000) {
    const std::int32_t before = gold;
    bonus.stepCollect(gold);
    ++frames;
    // 100 frames of 10 make the 1000. The remaining frames of the animation pay nothing.
    const std::int32_t expectedStep = frames <= 100 ? 10 : 0;
    ASSERT_EQ(gold - before, expectedStep) << "frame " << frames;
  }
  EXPECT_EQ(gold, 6000);
  EXPECT_GE(frames, 170) << "the animation outlasts the payout";
  EXPECT_LE(frames, 172);
  EXPECT_FALSE(bonus.collect()) << "collected once";
}

// Gold is paid as it is counted, so 37 frames leave 370 and nothing is settled at the end.
TEST(TimedBonus, LeavingEarlyKeepsOnlyWhatWasCounted) {
  TimedBonus bonus;
  bonus.CollectBonusFlag = true;
  ASSERT_TRUE(bonus.collect()) << "even before the star's first frame";
  std::int32_t gold = 0;
  for (int frame = 0; frame < 37; ++frame) bonus.stepCollect(gold);
  EXPECT_EQ(gold, 370);
}

TEST(TimedBonus, TheTextGrowsWithTheAnimationAndTheGoldNeverWraps) {
  TimedBonus bonus;
  bonus.CollectBonusFlag = true;
  bonus.collect();
  // The first step reaches the maximum less 5; the second has room for 5 of its 10 and stops at
  // the maximum.
  std::int32_t gold = std::numeric_limits<std::int32_t>::max() - 15;
  const float first = bonus.stepCollect(gold);
  const float second = bonus.stepCollect(gold);
  EXPECT_FLOAT_EQ(first, 0.505f);
  EXPECT_GT(second, first);
  EXPECT_EQ(gold, std::numeric_limits<std::int32_t>::max());
}

TEST(TimedBonus, NotReadyCollectsNothing) {
  TimedBonus bonus;
  EXPECT_FALSE(bonus.collect());
  EXPECT_FALSE(bonus.collectingBonus);
}

}  // namespace

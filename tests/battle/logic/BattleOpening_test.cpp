/*
 * Drives BattleOpening through the request that opens a battle: next says what to do at a given
 * time, and the caller reports back with sent, answered and gaveUp. Times are passed in as plain
 * seconds, so no test has to wait.
 */
#include "battle/logic/BattleOpening.h"

#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "records/FieldText.h"

namespace {

using battle::BattleOpening;
using Next = BattleOpening::Next;

// Records made here differ in userStartTime alone, so that field has to be enough to tell two
// battles apart.
records::_Battletag battleEnding(std::uint32_t end) {
  records::_Battletag b{};
  records::setFieldText(b.userID, "700000000037");
  b.userStartTime = end;
  return b;
}

TEST(BattleOpening, AFailedAttemptIsTriedAgainAfterAPauseAndGivenUpAfterTheLast) {
  engine::setLogToStderr(false);
  const records::_Battletag b = battleEnding(5000);
  BattleOpening opening;
  EXPECT_EQ(opening.next(b, 0), Next::Nothing) << "no battle in hand";
  opening.begin(b);
  double now = 100;
  for (int attempt = 1; attempt <= BattleOpening::kMostAttempts; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_EQ(opening.next(b, now), Next::Send);
    opening.sent(now);
    EXPECT_EQ(opening.next(b, now + 60), Next::Nothing) << "one attempt at a time";
    opening.answered(b, std::nullopt, now);
    // After the last failure the next step is GiveUp and not Send, so the pause is checked between
    // attempts only.
    if (attempt < BattleOpening::kMostAttempts) {
      EXPECT_EQ(opening.next(b, now + BattleOpening::kRetrySeconds - 0.1), Next::Nothing);
    }
    now += BattleOpening::kRetrySeconds;
  }
  EXPECT_EQ(opening.next(b, now), Next::GiveUp);
  opening.gaveUp();
  EXPECT_EQ(opening.next(b, now + 600), Next::Nothing);
}

TEST(BattleOpening, AnAnswerBelongsToItsBattleOnly) {
  engine::setLogToStderr(false);
  const records::_Battletag first = battleEnding(5000);
  const records::_Battletag second = battleEnding(6200);
  BattleOpening opening;
  opening.begin(first);
  opening.sent(0);
  opening.begin(second);  // the first battle was left before its answer came
  opening.sent(1);
  opening.answered(first, "B1", 2);
  // The late "B1" is dropped and the second request stays pending, so its own answer can still
  // land.
  EXPECT_FALSE(opening.identifier());
  EXPECT_TRUE(opening.pending());
  opening.answered(second, "B2", 3);
  EXPECT_EQ(opening.identifier(), "B2");
  EXPECT_EQ(opening.next(second, 4), Next::Nothing) << "open";
  EXPECT_FALSE(opening.concerns(first));
}

}  // namespace

/*
 * Checks what a new player's record holds after setUpFirstStart, and how userIdText builds the
 * identifier stored in it.
 */
#include "lobby/logic/FirstStart.h"

#include <gtest/gtest.h>

#include "records/FieldText.h"

namespace {

// Seconds past 1,000,000,000 come first, then the last digit of each draw: 700000000, 2 from 12
// and 7 from 7.
TEST(FirstStart, TheIdentifierIsTheTimeSinceTheEpochOfTheGameThenBothDrawsInOrder) {
  EXPECT_EQ(lobby::userIdText(1'700'000'000L, 12, 7), "70000000027");
  EXPECT_EQ(lobby::userIdText(1'700'000'000L, 7, 12), "70000000072");
  EXPECT_EQ(lobby::userIdText(1'000'000'005L, 2147483647L, 0), "570");
}

TEST(FirstStart, StartsWithTheStartingTotalsEverySwitchOnAndTheNewIdentifier) {
  records::_filetag info{};
  lobby::setUpFirstStart(info, 1'700'000'000L, 123456789L, 987654321L);
  EXPECT_EQ(info.gold, 5000);
  EXPECT_EQ(info.coin, 500);
  EXPECT_EQ(info.effectOn, 1);
  EXPECT_EQ(info.musicOn, 1);
  EXPECT_EQ(info.notifyOn, 1);
  EXPECT_EQ(records::fieldText(info.userID), "70000000091");
  EXPECT_EQ(info.nextBonusTime, 0.0) << "the first bonus is due at once";
  EXPECT_EQ(info.spinCount, 0);
  EXPECT_EQ(info.registered, 0);
}

}  // namespace

/*
 * Checks the way from a battle number to a fresh record: battleSetup knows the numbers 1 to 12,
 * and newBattleRecord combines a set-up, the player's file and the current time. The set-ups are
 * also held against the lobby rows, since a player must get the battle the row offered.
 */
#include "battle/logic/BattleSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "battle/logic/BattleTable.h"
#include "records/FieldText.h"

namespace battle {
namespace {

TEST(BattleSetupTest, EveryBattleNumberHasItsBuyInPlayersMachineAndLines) {
  struct Case {
    int number;
    BattleSetup setup;
  };
  const Case cases[] = {
      {1, {1'000, 2, 1, 9}},      {4, {30'000, 2, 4, 25}}, {5, {5'000, 5, 1, 9}},
      {8, {50'000, 5, 4, 25}},    {9, {10'000, 10, 1, 9}}, {11, {50'000, 10, 3, 20}},
      {12, {100'000, 10, 4, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const auto setup = battleSetup(c.number);
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(setup->buyIn, c.setup.buyIn);
    EXPECT_EQ(setup->maxPlayers, c.setup.maxPlayers);
    EXPECT_EQ(setup->symbolType, c.setup.symbolType);
    EXPECT_EQ(setup->lineCount, c.setup.lineCount);
  }
  // The smallest int is included because subtracting 1 from it before a range check would
  // overflow.
  for (int number : {0, -1, 13, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    EXPECT_FALSE(battleSetup(number).has_value()) << number;
  }
}

TEST(BattleSetupTest, EachBattleIsTheOneItsLobbyRowOffers) {
  for (int row = 0; row < kBattleRowCount; ++row) {
    SCOPED_TRACE(row);
    const auto offered = battleRow(row);
    const auto number = battleNumberOfRow(row);
    ASSERT_TRUE(offered && number);
    const auto setup = battleSetup(*number);
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(setup->buyIn, offered->buyIn);
    EXPECT_EQ(setup->maxPlayers, offered->players);
    EXPECT_EQ(setup->symbolType, offered->symbolType);
  }
}

TEST(BattleSetupTest, ANewBattleRecordIsClearedAndHoldsTheSetUpTheEndTimeAndMyId) {
  records::_filetag me{};
  std::memset(me.userID, 'A', sizeof me.userID);  // no terminator: all 20 bytes are copied
  records::_Battletag battle = newBattleRecord(*battleSetup(7), me, 1'700'000'000.75);
  EXPECT_EQ(battle.lineCount, 20);
  EXPECT_EQ(battle.maxPlayers, 5);
  EXPECT_EQ(battle.SymbolType, 3);
  EXPECT_EQ(battle.Bet, 9);
  EXPECT_EQ(battle.status, 1);
  // userStartTime holds the end of the battle: 1'700'000'000.75 plus 1200 seconds, with the
  // fraction dropped.
  EXPECT_EQ(battle.userStartTime, 1'700'001'200u);
  // Compared as raw bytes, as this id has no terminator to stop at.
  EXPECT_EQ(std::memcmp(battle.userID, me.userID, sizeof battle.userID), 0);
  EXPECT_EQ(battle.gold, 0);
  // The buy-in is not filled in from the set-up at this point.
  EXPECT_EQ(battle.buyIn, 0);
  EXPECT_EQ(battle.Battle, 0);
  EXPECT_EQ(records::fieldText(battle.uniqueID), "");
}

// Casting a double that does not fit the integer type is undefined in C++, so the limits must be
// applied before the cast.
TEST(BattleSetupTest, RecordTimesOutsideTheFieldAreBroughtToItsEnds) {
  EXPECT_EQ(recordTime(12.9), 12u);
  EXPECT_EQ(recordTime(-5), 0u);
  EXPECT_EQ(recordTime(std::nan("")), 0u);
  EXPECT_EQ(recordTime(1e30), std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace battle

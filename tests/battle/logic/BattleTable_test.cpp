/*
 * Holds the lobby list against written-out values and checks what lies beyond its ends. Rows count
 * from 0 and battle numbers from 1, so row 11 starts battle 12; other rows give no value.
 */
#include "battle/logic/BattleTable.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The list as the player reads it, row by row: who plays, on which machine, for how much.
TEST(BattleLobbyTable, EachRowShowsItsBattle) {
  struct Case {
    int row;
    int players;
    std::string_view theme;
    int buyIn;
    int total;
    int places;
    int first;
    int last;  // the prize of the last place shown
  };
  // In these rows the total is 80% of all buy-ins for 2 or 5 players and 90% for 10: 5 * 5'000 *
  // 0.8 = 20'000.
  const Case cases[] = {
      {0, 2, "battle_marbletem.png", 1'000, 1'600, 2, 1'400, 200},
      {3, 2, "battle_poker.png", 30'000, 48'000, 2, 42'000, 6'000},
      {4, 5, "battle_marbletem.png", 5'000, 20'000, 3, 12'000, 2'500},
      {6, 5, "battle_roman.png", 30'000, 120'000, 3, 75'000, 15'000},
      {9, 10, "battle_jewelry.png", 30'000, 270'000, 5, 120'000, 15'000},
      {11, 10, "battle_poker.png", 100'000, 900'000, 5, 400'000, 50'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const auto row = battle::battleRow(c.row);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->players, c.players);
    // The expected theme is a string_view, so the characters are compared and not the pointers.
    EXPECT_EQ(battle::themePicture(row->symbolType), c.theme);
    EXPECT_EQ(row->buyIn, c.buyIn);
    EXPECT_EQ(row->totalPrize, c.total);
    EXPECT_EQ(row->places, c.places);
    EXPECT_EQ(row->prizes[0], c.first);
    EXPECT_EQ(row->prizes[static_cast<std::size_t>(c.places - 1)], c.last);
  }
}

TEST(BattleLobbyTable, OnlyListedRowsStartABattle) {
  struct Case {
    int row;
    std::optional<int> number;
  };
  // The last row is the smallest int, written as a difference because 2147483648 does not fit an
  // int literal.
  const Case cases[] = {
      {0, 1}, {11, 12}, {-1, std::nullopt}, {12, std::nullopt}, {-2147483647 - 1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(battle::battleNumberOfRow(c.row), c.number);
    EXPECT_EQ(battle::battleRow(c.row).has_value(), c.number.has_value());
  }
}

TEST(BattleLobbyTable, AMachineOutsideOneToFourHasNoTheme) {
  for (int type : {0, 5, -1, 2147483647}) EXPECT_EQ(battle::themePicture(type), nullptr) << type;
}

}  // namespace

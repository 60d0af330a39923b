/*
 * Checks how closing a battle enters it in a history that works as a ring of twenty entries,
 * numbered from 1, with count naming the newest. Each test closes a prepared battle, then reads
 * back the result, the count and the entry it names.
 */
#include "battle/logic/BattleClose.h"

#include <gtest/gtest.h>

#include "records/FieldText.h"

namespace battle {
namespace {

records::_Battletag scoredBattle(int gold) {
  records::_Battletag battle{};
  records::setFieldText(battle.userID, "player-1");
  records::setFieldText(battle.uniqueID, "77");
  battle.SymbolType = 2;
  battle.maxPlayers = 5;
  battle.userStartTime = 1234;
  battle.buyIn = 10'000;
  battle.gold = gold;
  battle.status = 2;
  return battle;
}

TEST(BattleCloseTest, OnlyABattleThatScoredGoesIntoTheHistory) {
  // Zero and negative gold both keep the battle out of the history, yet its status must still
  // become 3.
  for (int gold : {0, -5}) {
    records::_rankingResult history{};
    records::_Battletag battle = scoredBattle(gold);
    EXPECT_FALSE(closeBattle(battle, history));
    EXPECT_EQ(battle.status, 3);
    EXPECT_EQ(history.count, 0);
  }
  records::_rankingResult history{};
  history.count = 4;
  records::_Battletag battle = scoredBattle(1);
  EXPECT_TRUE(closeBattle(battle, history));
  EXPECT_EQ(history.count, 5);
  const records::RankingInfo& entry = history.Rank[5];
  EXPECT_EQ(records::fieldText(entry.userID), "player-1");
  EXPECT_EQ(records::fieldText(entry.uniqueID), "77");
  EXPECT_EQ(entry.SymbolType, 2);
  EXPECT_EQ(entry.maxPlayers, 5);
  EXPECT_EQ(entry.userStartTime, 1234u);
  EXPECT_EQ(entry.buyIn, 10'000);
}

TEST(BattleCloseTest, TheTwentyFirstBattleReplacesEntryOneWithAnEmptyStandingAndNoPrizeMark) {
  records::_rankingResult history{};
  history.count = 20;
  // Leftovers in entry 1 prove the slot is cleared on reuse; otherwise the new battle would
  // inherit three players and a taken prize.
  history.Rank[1].playerCount = 3;
  history.Rank[1].prizeTaken = 1;
  records::setFieldText(history.Rank[1].Player[0].userName, "old");
  records::_Battletag battle = scoredBattle(500);
  ASSERT_TRUE(closeBattle(battle, history));
  EXPECT_EQ(history.count, 1);
  EXPECT_EQ(history.Rank[1].playerCount, 0);
  EXPECT_EQ(history.Rank[1].prizeTaken, 0);
  EXPECT_EQ(records::fieldText(history.Rank[1].Player[0].userName), "");

  history.count = 9999;  // damaged file: read as the ring's last entry, so the next is the first
  // The same battle goes in a second time and is accepted, so closeBattle itself does not filter
  // repeats.
  ASSERT_TRUE(closeBattle(battle, history));
  EXPECT_EQ(history.count, 1);
}

}  // namespace
}  // namespace battle

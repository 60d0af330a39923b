/*
 * Checks the trade between coins and gold, in which one coin is worth ten gold. The first test
 * drives the single-step trades through one table, both directions sharing a signature. The slider
 * tests go through a total: exchangeTotal adds both holdings up in gold, sliderValueFor turns the
 * gold held into a position, and spreadBySlider writes both holdings back for a new position. The
 * caller's two numbers are changed in place, so the tests work on copies and compare them
 * afterwards.
 */
#include "lobby/logic/Exchange.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A step moves one lot of 100 gold against 10 coins, however much is held: 5000 gold becomes 4900,
// not 0. A refused step has to leave both numbers as they were, which the after columns check.
TEST(ExchangeSteps, TradeOnlyWhatThePlayerHas) {
  struct Case {
    const char* what;
    bool (*step)(std::int32_t&, std::int32_t&);
    std::int32_t coin, gold;
    bool traded;
    std::int32_t coinAfter, goldAfter;
  };
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  // The last two rows hold enough to pay but have no room to receive: kMost - 5 plus 10 coins
  // would pass the largest 32-bit value.
  const Case cases[] = {
      {"gold 99 to coins", lobby::goldToCoins, 0, 99, false, 0, 99},
      {"gold 100 to coins", lobby::goldToCoins, 0, 100, true, 10, 0},
      {"gold 5000 to coins", lobby::goldToCoins, 500, 5000, true, 510, 4900},
      {"coin 9 to gold", lobby::coinsToGold, 9, 0, false, 9, 0},
      {"coin 10 to gold", lobby::coinsToGold, 10, 0, true, 0, 100},
      {"no room for coins", lobby::goldToCoins, kMost - 5, 100, false, kMost - 5, 100},
      {"no room for gold", lobby::coinsToGold, 10, kMost - 50, false, 10, kMost - 50},
  };
  for (const Case& c : cases) {
    std::int32_t coin = c.coin, gold = c.gold;
    EXPECT_EQ(c.step(coin, gold), c.traded) << c.what;
    EXPECT_EQ(coin, c.coinAfter) << c.what;
    EXPECT_EQ(gold, c.goldAfter) << c.what;
  }
}

TEST(ExchangeSlider, SpreadsTheTotalAndKeepsIt) {
  struct Case {
    std::int32_t coin, gold;
    int sumMax;
    // The position is the gold's share of the total, so 5000 of 10000 opens at 0.5.
    float openAt;
    float movedTo;
    std::int32_t coinAfter, goldAfter;
  };
  const Case cases[] = {
      {500, 5000, 10000, 0.5f, 1.0f, 0, 10000},  // all gold
      {500, 5000, 10000, 0.5f, 0.0f, 1000, 0},   // all coins
      {500, 5000, 10000, 0.5f, 0.5f, 500, 5000},
      {500, 5005, 10005, 5005.f / 10005.f, 0.0f, 1000, 5},  // a remainder under 10 stays gold
      {0, 10005, 10005, 1.0f, 1.0f, 0, 10005},
      {1000, 0, 10000, 0.0f, 0.25f, 750, 2500},
      {1000, 0, 10000, 0.0f, 1.5f, 0, 10000},  // beyond the end counts as the end
  };
  for (const Case& c : cases) {
    const lobby::ExchangeTotal total = lobby::exchangeTotal(c.coin, c.gold);
    ASSERT_TRUE(total.usable);
    EXPECT_EQ(total.SumMax, c.sumMax);
    EXPECT_FLOAT_EQ(lobby::sliderValueFor(total, c.gold), c.openAt);
    std::int32_t coin = c.coin, gold = c.gold;
    lobby::spreadBySlider(c.movedTo, total, coin, gold);
    EXPECT_EQ(coin, c.coinAfter) << "SumMax " << c.sumMax << " at " << c.movedTo;
    EXPECT_EQ(gold, c.goldAfter) << "SumMax " << c.sumMax << " at " << c.movedTo;
    // Nothing is lost to rounding: 1000 coins and 5 gold still make 10005.
    EXPECT_EQ(coin * 10 + gold, c.sumMax);
  }
}

TEST(ExchangeSlider, NothingToSpreadLeavesTheSliderInTheMiddleAndTheTotalsAlone) {
  struct Case {
    const char* what;
    std::int32_t coin, gold;
  };
  // Unusable sums: 0, then -50 * 10 + 100 = -400, then a product too large for int.
  const Case cases[] = {
      {"no coin and no gold", 0, 0},
      {"a damaged record below zero", -50, 100},
      {"a total beyond int", std::numeric_limits<std::int32_t>::max(), 1},
  };
  for (const Case& c : cases) {
    const lobby::ExchangeTotal total = lobby::exchangeTotal(c.coin, c.gold);
    EXPECT_FALSE(total.usable) << c.what;
    EXPECT_FLOAT_EQ(lobby::sliderValueFor(total, c.gold), 0.5f) << c.what;
    for (float v : {0.f, 0.5f, 1.f}) {
      std::int32_t coin = c.coin, gold = c.gold;
      lobby::spreadBySlider(v, total, coin, gold);
      EXPECT_EQ(coin, c.coin) << c.what;
      EXPECT_EQ(gold, c.gold) << c.what;
    }
  }
}

}  // namespace

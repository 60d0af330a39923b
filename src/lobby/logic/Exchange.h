#pragma once
// The options popup's exchange between the two currencies: 10 gold are worth 1 coin.
//
// Two step buttons trade a fixed 100 gold for 10 coins or back; the slider spreads the whole
// wealth, counted in gold (coin x 10 + gold, taken when the popup opens), between the two at
// once. Every operation keeps that total: no step and no slider position makes or loses gold.
// Each change of gold and coins is journaled in the ledger as an exchange.

#include <cstdint>

namespace lobby {

inline constexpr int kGoldPerCoin = 10;
inline constexpr int kStepGold = 100;
inline constexpr int kStepCoins = kStepGold / kGoldPerCoin;

// The wealth the slider spreads. `usable` is false when there is nothing to spread (the total
// is 0 or less, as for a player with no coin and no gold) or when a damaged record's total does
// not fit in an int: the slider then stands in the middle and moving it changes nothing.
struct ExchangeTotal {
  int SumMax = 0;
  bool usable = false;
};
ExchangeTotal exchangeTotal(std::int32_t coin, std::int32_t gold);

// Where the slider stands for these totals: the share of gold, gold / SumMax, within 0..1;
// 0.5 when the total is not usable.
float sliderValueFor(const ExchangeTotal& total, std::int32_t gold);

// The slider at v (0 = all coins, 1 = all gold; held within 0..1): coin = the integer part of
// (1 - v) x SumMax / 10, gold = the rest, so a remainder below 10 gold stays gold. Changes
// nothing when the total is not usable.
void spreadBySlider(float v, const ExchangeTotal& total, std::int32_t& coin, std::int32_t& gold);

// The step buttons. Each trades only when the player has enough (100 gold, 10 coins) and the
// other currency has room for the result; true when it traded.
bool goldToCoins(std::int32_t& coin, std::int32_t& gold);
bool coinsToGold(std::int32_t& coin, std::int32_t& gold);

}  // namespace lobby

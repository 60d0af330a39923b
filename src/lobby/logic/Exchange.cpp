#include "lobby/logic/Exchange.h"

#include <algorithm>
#include <limits>

namespace lobby {
namespace {

constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();

}  // namespace

ExchangeTotal exchangeTotal(std::int32_t coin, std::int32_t gold) {
  const std::int64_t total = std::int64_t{coin} * kGoldPerCoin + gold;
  if (total <= 0 || total > kMost) return {0, false};
  return {static_cast<int>(total), true};
}

float sliderValueFor(const ExchangeTotal& total, std::int32_t gold) {
  if (!total.usable) return 0.5f;
  return std::clamp(static_cast<float>(gold) / static_cast<float>(total.SumMax), 0.f, 1.f);
}

void spreadBySlider(float v, const ExchangeTotal& total, std::int32_t& coin, std::int32_t& gold) {
  if (!total.usable) return;
  const double share = 1.0 - static_cast<double>(std::clamp(v, 0.f, 1.f));
  coin = static_cast<std::int32_t>(share * total.SumMax / kGoldPerCoin);
  gold = total.SumMax - coin * kGoldPerCoin;
}

bool goldToCoins(std::int32_t& coin, std::int32_t& gold) {
  if (gold < kStepGold || coin > kMost - kStepCoins) return false;
  gold -= kStepGold;
  coin += kStepCoins;
  return true;
}

bool coinsToGold(std::int32_t& coin, std::int32_t& gold) {
  if (coin < kStepCoins || gold > kMost - kStepGold) return false;
  coin -= kStepCoins;
  gold += kStepGold;
  return true;
}

}  // namespace lobby

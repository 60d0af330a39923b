/*
 * Turns coins and gold into one total in gold units and divides it again, by slider or by fixed
 * steps. Changes to the balances go through the ledger, and a refused operation touches neither
 * balance.
 */
#include "lobby/logic/Exchange.h"

#include <algorithm>
#include <limits>

#include "records/Ledger.h"

namespace lobby {
namespace {

constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();

}  // namespace

ExchangeTotal exchangeTotal(std::int32_t coin, std::int32_t gold) {
  // Summed in 64 bits, since 300000000 coins alone make 3000000000 gold, more than an int32 holds.
  const std::int64_t total = std::int64_t{coin} * kGoldPerCoin + gold;
  if (total <= 0 || total > kMost) return {0, false};
  return {static_cast<int>(total), true};
}

float sliderValueFor(const ExchangeTotal& total, std::int32_t gold) {
  if (!total.usable) return 0.5f;
  // A negative balance can push the share out of range: -5 coins and 200 gold give 200 / 150, held
  // at 1.
  return std::clamp(static_cast<float>(gold) / static_cast<float>(total.SumMax), 0.f, 1.f);
}

void spreadBySlider(float v, const ExchangeTotal& total, std::int32_t& coin, std::int32_t& gold) {
  if (!total.usable) return;
  const double share = 1.0 - static_cast<double>(std::clamp(v, 0.f, 1.f));
  // The cast drops the fraction: v = 0.25 of 1005 gives 75.375, so 75 coins, and the gold below
  // becomes 1005 - 750 = 255.
  const auto coinAfter = static_cast<std::int32_t>(share * total.SumMax / kGoldPerCoin);
  records::ledger::set(coin, records::Account::Coins, coinAfter, records::Cause::Exchange,
                       "slider");
  records::ledger::set(gold, records::Account::Gold, total.SumMax - coinAfter * kGoldPerCoin,
                       records::Cause::Exchange, "slider");
}

bool goldToCoins(std::int32_t& coin, std::int32_t& gold) {
  // Both conditions are tested before either balance changes, and the room is found by subtraction
  // so that the test itself cannot overflow.
  if (gold < kStepGold || coin > kMost - kStepCoins) return false;
  records::ledger::change(gold, records::Account::Gold, -kStepGold, records::Cause::Exchange,
                          "to coins");
  records::ledger::change(coin, records::Account::Coins, kStepCoins, records::Cause::Exchange,
                          "to coins");
  return true;
}

bool coinsToGold(std::int32_t& coin, std::int32_t& gold) {
  if (coin < kStepCoins || gold > kMost - kStepGold) return false;
  records::ledger::change(coin, records::Account::Coins, -kStepCoins, records::Cause::Exchange,
                          "to gold");
  records::ledger::change(gold, records::Account::Gold, kStepGold, records::Cause::Exchange,
                          "to gold");
  return true;
}

}  // namespace lobby

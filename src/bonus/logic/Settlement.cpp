#include "bonus/logic/Settlement.h"

#include <algorithm>
#include <limits>

#include "engine/io/Log.h"

namespace bonus {

int addSaturated(int value, std::int64_t change) {
  constexpr std::int64_t kLow = std::numeric_limits<int>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<int>::max();
  // |change| is far below 2^62 in every caller; clamp it first so the sum cannot overflow either.
  const std::int64_t bounded = std::clamp<std::int64_t>(change, 2 * kLow, 2 * kHigh);
  return static_cast<int>(std::clamp<std::int64_t>(value + bounded, kLow, kHigh));
}

void takeInFileGains(records::_filetag& mine, const records::_filetag& before,
                     const records::_filetag& file) {
  const std::int64_t gold = static_cast<std::int64_t>(file.gold) - before.gold;
  const std::int64_t coins = static_cast<std::int64_t>(file.coin) - before.coin;
  if (gold <= 0 && coins <= 0) return;
  engine::log("bonus game: the record file gained gold %lld and coins %lld meanwhile",
              static_cast<long long>(std::max<std::int64_t>(gold, 0)),
              static_cast<long long>(std::max<std::int64_t>(coins, 0)));
  if (gold > 0) mine.gold = addSaturated(mine.gold, gold);
  if (coins > 0) mine.coin = addSaturated(mine.coin, coins);
}

}  // namespace bonus

#include "bonus/logic/Settlement.h"

#include <algorithm>
#include <limits>

namespace bonus {

int addSaturated(int value, std::int64_t change) {
  constexpr std::int64_t kLow = std::numeric_limits<int>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<int>::max();
  // |change| is far below 2^62 in every caller; clamp it first so the sum cannot overflow either.
  const std::int64_t bounded = std::clamp<std::int64_t>(change, 2 * kLow, 2 * kHigh);
  return static_cast<int>(std::clamp<std::int64_t>(value + bounded, kLow, kHigh));
}

}  // namespace bonus

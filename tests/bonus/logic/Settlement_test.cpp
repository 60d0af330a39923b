/*
 * Checks that adding a 64-bit change to an int gives the exact sum if it fits, and otherwise the
 * nearest int limit.
 */
#include "bonus/logic/Settlement.h"

#include <gtest/gtest.h>

#include <climits>

namespace bonus {
namespace {

TEST(AddSaturated, StaysInsideTheIntRange) {
  struct Case {
    int value;
    std::int64_t change;
    int result;
  };
  // The last two sums overflow even 64 bits, so widening alone is not enough.
  constexpr Case kCases[] = {
      {100, 50, 150},
      {100, -150, -50},
      {INT_MAX - 5, 10, INT_MAX},
      {INT_MIN + 5, -10, INT_MIN},
      {0, static_cast<std::int64_t>(INT_MAX) * 4, INT_MAX},
      {-1, INT64_MIN, INT_MIN},
      {INT_MAX, INT64_MAX, INT_MAX},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(addSaturated(c.value, c.change), c.result) << c.value << " + " << c.change;
  }
}

}  // namespace
}  // namespace bonus

/*
 * Checks the functions that bring numbers into the range of the table they index, and the
 * predicates that answer yes or no without correcting. A bound function moves an outside number to
 * the nearest limit and tells the caller that it did.
 */
#include "records/Bounds.h"

#include <gtest/gtest.h>

#include <climits>

namespace records {
namespace {

TEST(Bounds, TableIndicesFromAFileAreBroughtIntoRange) {
  const struct {
    const char* what;
    Bounded got;
    // The number to use, then whether it had to be moved: bet 10 gives {9, true}, bet 9 gives {9,
    // false}. For lines the lower limit of 1 wins even when 0 are available.
    Bounded expected;
  } cases[] = {
      {"bet 0", boundBetIndex(0), {0, false}},
      {"bet 9", boundBetIndex(9), {9, false}},
      {"bet 10", boundBetIndex(10), {9, true}},
      {"bet -1", boundBetIndex(-1), {0, true}},
      {"bet INT_MIN", boundBetIndex(INT_MIN), {0, true}},
      {"lines 1 of 9", boundLineCount(1, 9), {1, false}},
      {"lines 25 of 25", boundLineCount(25, 25), {25, false}},
      {"lines 25 of 9", boundLineCount(25, 9), {9, true}},
      {"lines 0 of 9", boundLineCount(0, 9), {1, true}},
      {"lines 5 of 0", boundLineCount(5, 0), {1, true}},
      {"machine 0", boundMachineNumber(0), {1, true}},
      {"machine 4", boundMachineNumber(4), {4, false}},
      {"machine 5", boundMachineNumber(5), {4, true}},
      {"history count 0", boundHistoryCount(0), {0, false}},
      {"history count 20", boundHistoryCount(20), {20, false}},
      {"history count 21", boundHistoryCount(21), {20, true}},
      {"history count -1", boundHistoryCount(-1), {0, true}},
      {"players 10", boundPlayerCount(10), {10, false}},
      {"players 11", boundPlayerCount(11), {10, true}},
      {"players -3", boundPlayerCount(-3), {0, true}},
      {"row 9", boundStandingRow(9), {9, false}},
      {"row 10", boundStandingRow(10), {9, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Bounds, MachineAndHistoryIndexChecks) {
  for (int n : {1, 2, 3, 4}) EXPECT_TRUE(isMachineNumber(n)) << n;
  for (int n : {0, 5, -1, INT_MAX}) EXPECT_FALSE(isMachineNumber(n)) << n;
  // Index 0 passes here although addToHistory puts its entries at 1 to 20.
  for (int k : {0, 1, 20}) EXPECT_TRUE(isHistoryIndex(k)) << k;
  for (int k : {-1, 21, INT_MIN}) EXPECT_FALSE(isHistoryIndex(k)) << k;
}

}  // namespace
}  // namespace records

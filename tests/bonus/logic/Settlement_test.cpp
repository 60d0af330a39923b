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

TEST(TakeInFileGains, AddsWhatAPurchaseCreditedMeanwhile) {
  records::_filetag before{};
  before.gold = 1000;
  before.coin = 50;

  records::_filetag mine = before;
  mine.gold = 1400;  // the screen's result
  mine.coin = 45;

  records::_filetag file = before;
  file.gold += 20000;  // a pack bought meanwhile
  file.coin += 2000;
  takeInFileGains(mine, before, file);
  EXPECT_EQ(mine.gold, 21400);
  EXPECT_EQ(mine.coin, 2045);

  // A file that lost gold or coins was not changed by a purchase: the screen's figures stand.
  records::_filetag shrunk{};
  records::_filetag kept = mine;
  takeInFileGains(kept, before, shrunk);
  EXPECT_EQ(kept.gold, mine.gold);
  EXPECT_EQ(kept.coin, mine.coin);

  records::_filetag same = before;
  kept = mine;
  takeInFileGains(kept, before, same);
  EXPECT_EQ(kept.gold, mine.gold);
}

}  // namespace
}  // namespace bonus

#include "machine/logic/WinPresentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/logic/CoinShower.h"

namespace machine {
namespace {

TEST(WinBadge, PicturesByWin) {
  const std::pair<int, WinBadge> cases[] = {{0, WinBadge::None},       {99, WinBadge::None},
                                            {100, WinBadge::BigWin},   {499, WinBadge::BigWin},
                                            {500, WinBadge::SuperWin}, {-5, WinBadge::None}};
  for (const auto& [win, badge] : cases) EXPECT_EQ(winBadge(win), badge) << win;
}

TEST(CoinShowerTest, CountByWin) {
  const std::pair<int, int> cases[] = {{99, 33}, {150, 50}, {300, 50}, {2, 0}, {0, 0}, {-9, 0}};
  for (const auto& [win, count] : cases) EXPECT_EQ(coinShowerCount(win), count) << win;
}

TEST(CoinShowerTest, CoinsFallLeaveAndCycleTheirPictures) {
  CoinShower shower{};
  shower[0] = {100, 169, 11, 5};
  shower[1] = {100, 500, 0, 3};
  shower[2] = {100, 500, 0, 3};
  stepCoinShower(shower, 2);
  EXPECT_EQ(shower[0].y, 164);
  EXPECT_EQ(shower[0].picture, 12);
  EXPECT_EQ(shower[1].y, 497);
  EXPECT_EQ(shower[1].picture, 1);
  EXPECT_EQ(shower[2].y, 500);  // beyond the count: untouched
  stepCoinShower(shower, 2);
  EXPECT_EQ(shower[0].y, -110);  // at or below 159: gone for the rest of the celebration
  EXPECT_EQ(shower[0].picture, 1);
  stepCoinShower(shower, 2);
  EXPECT_EQ(shower[0].y, -110);
  shower[99] = {100, 500, 0, 3};
  stepCoinShower(shower, 1000);  // a count beyond the shower moves the whole shower
  EXPECT_EQ(shower[99].y, 497);
}

TEST(NextWinningLine, CyclesThroughTheWinningPlayedLines) {
  LineResults results{};
  results[2].win = 40;
  results[7].win = 1;
  results[12].win = 500;  // not played with 9 lines
  std::vector<int> shown;
  int line = 0;
  for (int i = 0; i < 4; ++i) shown.push_back(line = nextWinningLine(results, 9, line));
  EXPECT_EQ(shown, (std::vector<int>{2, 7, 2, 7}));
  EXPECT_EQ(nextWinningLine(results, 9, 5), 7);  // the first winning line after the last shown
  EXPECT_EQ(nextWinningLine(results, 15, 7), 12);
  EXPECT_EQ(nextWinningLine(results, 9, 40), 2);  // a line beyond the played ones starts over
  EXPECT_EQ(nextWinningLine(LineResults{}, 9, 3), 3);
  EXPECT_EQ(nextWinningLine(results, 0, 3), 3);
}

TEST(CellCentre, SymbolCentresOnScreen) {
  EXPECT_EQ(cellCentre(0).x, 113);
  EXPECT_EQ(cellCentre(0).y, 520);
  EXPECT_EQ(cellCentre(24).x, 113 + 4 * 125);
  EXPECT_EQ(cellCentre(24).y, 520 - 2 * 143);
}

}  // namespace
}  // namespace machine

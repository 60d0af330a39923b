#include "machine/logic/Reels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace machine {
namespace {

std::array<int, kRows> stripRows(int reel, int a, int b, int c) {
  const auto r = static_cast<std::size_t>(reel);
  return {SymbolReelStrips[static_cast<std::size_t>(a)][r],
          SymbolReelStrips[static_cast<std::size_t>(b)][r],
          SymbolReelStrips[static_cast<std::size_t>(c)][r]};
}

TEST(ReelSymbols, PositionsMapToTheStopsBelowThem) {
  EXPECT_EQ(reelSymbols(2, 5400), (std::array<int, kRows>{4, 12, 6}));
  for (int reel = 0; reel < kReels; ++reel) {
    SCOPED_TRACE(reel);
    EXPECT_EQ(reelSymbols(reel, 39 * 150), stripRows(reel, 39, 0, 1));  // stop 39 wraps on
    EXPECT_EQ(reelSymbols(reel, 39 * 150 + 149), stripRows(reel, 39, 0, 1));
    EXPECT_EQ(reelSymbols(reel, 6000), stripRows(reel, 0, 1, 2));
    EXPECT_EQ(reelSymbols(reel, 5550), stripRows(reel, 37, 38, 39));
    // Positions no reel reaches still read the strip.
    EXPECT_EQ(reelSymbols(reel, -1), stripRows(reel, 0, 1, 2));
    EXPECT_EQ(reelSymbols(reel, 1 << 30), stripRows(reel, 0, 1, 2));
  }
  const ReelWindow window = windowAt({0, 150, 300, 450, 5400});
  EXPECT_EQ(window[0], (std::array<int, kReels>{4, 6, 5, 12, 9}));
  EXPECT_EQ(window[2], (std::array<int, kReels>{6, 11, 3, 2, 7}));
}

// A draw source that always answers `value` and counts its calls.
struct FixedDraw {
  long value = 0;
  int calls = 0;
  Draw source() {
    return [this] {
      ++calls;
      return value;
    };
  }
};

TEST(ReelPlayback, AReelBelowZeroWrapsByItsOwnLength) {
  FixedDraw draw;
  Reels reels;
  reels.setStartPositions(draw.source());  // every reel at 0
  reels.play(1, draw.source());            // only reel 1 moves, by 2
  EXPECT_EQ(reels.reelPos(0), 6000 - 2);
  EXPECT_EQ(reels.reelPos(1), 0);
  for (int tick = 2; tick <= 6; ++tick) reels.play(tick, draw.source());
  EXPECT_EQ(reels.reelPos(2), 5550 - 4);  // reel 3's first move, entry 6
}

// The stop each reel rests on, for every drawn number: the real playback, tick by tick, from a
// start position to rest, exactly as a spin plays it.
TEST(ReelPlayback, RestingStopsForEveryDrawnNumber) {
  std::array<std::map<int, int>, kReels> restCount;
  for (int k = 1; k <= 38; ++k) {
    SCOPED_TRACE(k);
    FixedDraw draw{k - 1};
    Reels reels;
    reels.setStartPositions(draw.source());
    draw.calls = 0;
    reels.resetTravel();
    for (int tick = 1; tick < kMovementTicks; ++tick) {
      reels.play(tick, draw.source());
      for (int reel = 0; reel < kReels; ++reel) ASSERT_GE(reels.reelPos(reel), 0);
    }
    EXPECT_EQ(draw.calls, kReels);  // one stop drawn per reel
    for (int reel = 0; reel < kReels; ++reel) {
      const int position = reels.reelPos(reel);
      ASSERT_EQ(position % kStopPixels, 0) << "reel " << reel + 1;
      ++restCount[static_cast<std::size_t>(reel)][position / kStopPixels];
    }
  }

  // Each reel rests on every top from 1 to its last once, but for the tops it never rests on and
  // the one it rests on twice (38 draws each).
  const int lastTop[] = {40, 40, 37, 37, 37};
  const std::set<int> never[] = {{14, 15}, {11, 12}, {}, {}, {}};
  const int twice[] = {0, 0, 3, 37, 36};
  for (int reel = 0; reel < kReels; ++reel) {
    SCOPED_TRACE(reel + 1);
    std::map<int, int> expected;
    for (int top = 1; top <= lastTop[reel]; ++top) {
      if (!never[reel].count(top)) expected[top] = top == twice[reel] ? 2 : 1;
    }
    EXPECT_EQ(restCount[static_cast<std::size_t>(reel)], expected);
  }
}

}  // namespace
}  // namespace machine

/*
 * Turns reel positions in pixels into the symbols on show and moves the reels along their movement
 * tables. For each spin, resetTravel must come before the first play, because the travelled
 * distance decides when a reel draws its stop.
 */
#include "machine/logic/Reels.h"

#include <algorithm>

namespace machine {

namespace {
constexpr int kStartStops = 40;  // a start position is any of the 40 stops
}  // namespace

std::array<int, kRows> reelSymbols(int reel, int position, const StripTable& strips) {
  const int r = std::clamp(reel, 0, kReels - 1);
  // Position 450 gives top 3 and reads strip rows 3, 4 and 5. As top may equal kStops, the strip
  // table needs kRows - 1 further rows after that one.
  const int top = std::clamp(position / kStopPixels, 0, kStops);
  std::array<int, kRows> symbols{};
  for (int row = 0; row < kRows; ++row) {
    symbols[static_cast<std::size_t>(row)] =
        strips[static_cast<std::size_t>(top + row)][static_cast<std::size_t>(r)];
  }
  return symbols;
}

ReelWindow windowAt(const ReelPositions& positions, const StripTable& strips) {
  ReelWindow window{};
  for (int reel = 0; reel < kReels; ++reel) {
    const auto symbols = reelSymbols(reel, positions[static_cast<std::size_t>(reel)], strips);
    for (int row = 0; row < kRows; ++row) {
      window[static_cast<std::size_t>(row)][static_cast<std::size_t>(reel)] =
          symbols[static_cast<std::size_t>(row)];
    }
  }
  return window;
}

void Reels::setStartPositions(const Draw& draw) {
  for (int& position : reelPos_) position = kStopPixels * drawBelow(draw, kStartStops);
}

void Reels::play(int tick, const Draw& draw) {
  const auto entry = static_cast<std::size_t>(std::clamp(tick, 0, kMovementTicks - 1));
  for (std::size_t reel = 0; reel < kReels; ++reel) {
    const int move = (*reelProfile[reel])[entry];
    reelPos_[reel] -= move;
    // A reel at 20 that moves 30 reaches -10; with a wrap of 6000 it continues at 5990.
    if (reelPos_[reel] < 0) reelPos_[reel] += ReelWrap[reel];
    reelTravel_[reel] += move;
    // The test is for equality, so a movement table must land on 150 exactly and move on at the
    // next tick; skipping it draws no stop, and resting there draws again.
    if (reelTravel_[reel] == kStopPixels) {
      // The draw replaces the position outright: numbers 0..37 give 150..5700, and the remaining
      // entries move the reel on from there.
      reelPos_[reel] = kStopPixels * (drawBelow(draw, kDrawnStops) + 1);
    }
  }
}

}  // namespace machine

#pragma once
// The five reels: their positions, the frame-by-frame playback of the movement tables, and the
// 3 x 5 window of symbols on show.
//
// A position is in pixels, 150 to a stop; the top row of a reel shows stop position / 150 and the
// two rows below it the next two stops. A reel moved below 0 gets its wrap length added (6000
// for reels 1-2, 5550 for reels 3-5); a position is never reduced from above. Each reel draws its
// stop once per spin, at the tick where its travel is exactly 150; the rest of its table then
// carries it a fixed distance to rest exactly on a stop.

#include <array>

#include "machine/logic/Random.h"
#include "machine/logic/SlotTables.h"

namespace machine {

// A reel's stop is drawn as one of this many numbers, 150 x (number + 1), equally likely.
inline constexpr int kDrawnStops = 38;

// reelWindow[row][reel]: the symbols on show, row 0 at the top.
using ReelWindow = std::array<std::array<int, kReels>, kRows>;
using ReelPositions = std::array<int, kReels>;

// The three symbols reel `reel` (0-based) shows at `position`, top first. A position outside the
// strip reads the nearest stop. The game's reels run on SymbolReelStrips; the return sheets also
// read strips of their own through the same rule.
std::array<int, kRows> reelSymbols(int reel, int position,
                                   const StripTable& strips = SymbolReelStrips);

ReelWindow windowAt(const ReelPositions& positions, const StripTable& strips = SymbolReelStrips);

class Reels {
 public:
  // Every reel on one of the 40 stops: 150 x (draw mod 40), reels 1..5 in order.
  void setStartPositions(const Draw& draw);

  // A new spin: nothing travelled yet.
  void resetTravel() { reelTravel_.fill(0); }

  // Plays movement entry `tick` (0..179) of every reel, reels 1..5 in order, drawing a reel's
  // stop (150 x (draw mod 38 + 1)) when its travel becomes exactly 150.
  void play(int tick, const Draw& draw);

  int reelPos(int reel) const { return reelPos_[static_cast<std::size_t>(reel)]; }
  int reelTravel(int reel) const { return reelTravel_[static_cast<std::size_t>(reel)]; }
  const ReelPositions& positions() const { return reelPos_; }
  ReelWindow window() const { return windowAt(reelPos_); }

 private:
  ReelPositions reelPos_{};
  ReelPositions reelTravel_{};
};

}  // namespace machine

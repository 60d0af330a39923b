#pragma once
// Exact tallies over every equally likely outcome of one spin.
//
// A spin draws one number 0..37 per reel (five independent, equally likely draws, 38^5 outcomes
// in all); each reel's own movement then carries it to the stop it rests on, and the window shown
// there is evaluated line by line. Every figure below is a sum over those outcomes of a whole
// number, so it is exact. Sums are kept for every line count 1..30 at once: the lines a machine
// plays are always lines 1..L of one table, so the tallies for L lines are prefix sums over the
// lines.
//
// Two ways compute the same tallies: countSpins() walks the reels one at a time and stops as
// soon as no line can change any more (fast wherever runs end early, as they do on real strips),
// countSpinsByVisit() visits every window and asks
// the game's own `estimate` (slow). A test holds them equal.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/logic/Estimate.h"
#include "machine/logic/SlotTables.h"

namespace par {

inline constexpr int kLines = machine::kLines;
inline constexpr int kReels = machine::kReels;
inline constexpr int kTops = machine::kStops + 1;  // a reel can rest with top stop 0..40
inline constexpr int kSymbolSlots = 14;            // run symbols 0..13 (the scatter has no pays)
inline constexpr int kFeatureSymbols = 3;          // bonus or scatter symbols that start a feature

// Weight of each resting top stop of each reel: how many of the 38 drawn numbers bring the reel
// to rest there. Stops the movement cannot reach weigh 0.
using StopWeights = std::array<std::array<std::int64_t, kTops>, kReels>;

// Plays the game's reels from every drawn number to rest, as a spin does.
StopWeights restingStopWeights();

// The tallies of one pay table. Arrays are indexed by the line count L (index 0 unused).
struct SpinCounts {
  std::int64_t outcomes = 0;  // total weight: 38^5 for the game's reels
  std::int64_t scatter = 0;   // three or more scatters: ten free spins
  std::int64_t bonus = 0;     // three or more bonus symbols (with or without a line win)
  std::array<std::int64_t, kLines + 1> win{};                 // sum of the stop's total win
  std::array<std::int64_t, kLines + 1> winSquared{};          // sum of its square
  std::array<std::int64_t, kLines + 1> hits{};                // outcomes with a win
  std::array<std::int64_t, kLines + 1> treasure{};            // bonus three or more, no win
  std::array<std::int64_t, kLines + 1> treasureAndScatter{};  // both features at once
  std::array<std::int64_t, kLines + 1> winWithScatter{};      // sum of the win on a scatter stop
  std::array<int, kLines + 1> maxWin{};                       // largest total win
  // runs[L][symbol][count]: line runs of `count` (2..5) `symbol`s on lines 1..L, paying or not.
  std::array<std::array<std::array<std::int64_t, kReels + 1>, kSymbolSlots>, kLines + 1> runs{};

  friend bool operator==(const SpinCounts&, const SpinCounts&) = default;
};

// Wins are in units of the bet per line (bet 1). One SpinCounts per pay table, in order.
std::vector<SpinCounts> countSpins(const machine::StripTable& strips,
                                   std::span<const machine::PayTable> payTables,
                                   const StopWeights& weights);

// The same by visiting every window with `estimate`.
std::vector<SpinCounts> countSpinsByVisit(const machine::StripTable& strips,
                                          std::span<const machine::PayTable> payTables,
                                          const StopWeights& weights);

}  // namespace par

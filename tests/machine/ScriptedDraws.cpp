/*
 * Replaces srand48 and lrand48 with a generator whose draws a test can queue in advance. lrand48
 * takes the front entry of the queue if there is one, and otherwise steps the 48-bit state that
 * srand48 sets.
 */
#include "ScriptedDraws.h"

#include <cstdint>
#include <cstdlib>
#include <deque>

namespace {

// The 48-bit linear congruential generator of srand48/lrand48.
constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kIncrement = 0xB;
constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;

std::uint64_t state = 0x1234ABCD330EULL;
std::deque<std::optional<long>> queued;

long nextDraw() {
  state = (kMultiplier * state + kIncrement) & kMask;
  // Dropping the low 17 of 48 bits leaves 31, so a draw lies between 0 and 2^31 - 1.
  return static_cast<long>(state >> 17);
}

}  // namespace

extern "C" void srand48(long seed) noexcept {
  state = ((static_cast<std::uint64_t>(seed) & 0xFFFFFFFFULL) << 16) | 0x330EULL;
}

extern "C" long lrand48() noexcept {
  if (queued.empty()) return nextDraw();
  const std::optional<long> entry = queued.front();
  queued.pop_front();
  // A scripted value leaves the generator's state alone; an entry without a value steps it.
  return entry ? *entry : nextDraw();
}

namespace scripted {

void script(std::vector<std::optional<long>> draws) {
  queued.assign(draws.begin(), draws.end());
}

std::size_t left() {
  return queued.size();
}

void clear() {
  queued.clear();
}

}  // namespace scripted

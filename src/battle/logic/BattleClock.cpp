/*
 * Turns an absolute end time into whole seconds left and splits such a count into zero-padded
 * minute and second texts; neither function keeps state.
 */
#include "battle/logic/BattleClock.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace battle {

std::uint32_t timeLeft(double endTime, double now) {
  const double left = endTime - now;
  // NaN makes each ordered comparison false, so it needs its own test to keep it from the cast
  // below.
  if (std::isnan(left) || left <= 0) return 0;
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  if (left >= kMax) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(left);
}

ClockText clockText(std::uint32_t secondsLeft) {
  const std::uint32_t minutes = secondsLeft / 60;
  const std::uint32_t seconds = secondsLeft % 60;
  char m[16];
  char s[8];
  std::snprintf(m, sizeof m, minutes <= 9 ? "0%u:" : "%u:", minutes);
  std::snprintf(s, sizeof s, seconds <= 9 ? "0%u" : "%u", seconds);
  return {m, s};
}

}  // namespace battle

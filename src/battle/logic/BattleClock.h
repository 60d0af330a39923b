#pragma once
// The battle clock: seconds left until the battle's end, and how the clock shows them.
//
// The clock is wall-clock time, so it also runs while a bonus game is shown or the game is in the
// background; the machine asks it every frame.

#include <cstdint>
#include <string>

namespace battle {

// Whole seconds from `now` to `endTime`, truncated; 0 once the end has come (or for times that
// are not numbers), never more than the unsigned range.
std::uint32_t timeLeft(double endTime, double now);

// The clock's two texts: minutes "MM:" and seconds "SS", each with a leading 0 below 10
// ("09:" "05"; "10:" "00"; "120:" past 99 minutes).
struct ClockText {
  std::string minutes;
  std::string seconds;
};
ClockText clockText(std::uint32_t secondsLeft);

}  // namespace battle

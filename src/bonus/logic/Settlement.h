#pragma once
// Paying a bonus game's result into a record without overflow. (A purchase that completes during
// a bonus game is taken in by the scenes' shared record merge, records::RecordSync.)

#include <cstdint>

namespace bonus {

// value + change, held to the int range.
int addSaturated(int value, std::int64_t change);

}  // namespace bonus

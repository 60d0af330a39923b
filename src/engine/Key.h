#pragma once
// The keys a desktop player presses instead of touching a button (a phone has none of them).
//
// A key is not delivered to a scene as such: it presses the button that answers it (see
// MenuItemImage::answerKey), as a tap at the button's centre would.

#include <cstdint>

namespace engine {

enum class Key : std::uint8_t {
  Action,  // Space and Enter
  Left,
  Right,
  Up,
  Down,
};

}  // namespace engine

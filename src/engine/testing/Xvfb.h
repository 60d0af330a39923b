#pragma once
// For window tests: an X server of the test's own, and the leak checker looking away from the
// X11 driver's libraries while a window lives.

#include <sys/types.h>

#include <string>

struct SDL_Window;

namespace engine::testkit {

// True when Xvfb is on PATH.
bool xvfbInstalled();

// An Xvfb on a free display number, 1024 x 1400, stopped when this goes.
class OwnXvfb {
 public:
  OwnXvfb();
  ~OwnXvfb();
  OwnXvfb(const OwnXvfb&) = delete;
  OwnXvfb& operator=(const OwnXvfb&) = delete;
  // ":N", or empty when no X server could be started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// The X11 driver's libraries (Xlib, its input methods, D-Bus) keep allocations they never free,
// at the window's opening and its first events; a window test turns leak checks off while its
// window lives (the engine's own code is leak-checked by the tests on the dummy driver).
void leakChecksOff();
void leakChecksOn();

// Pushes `key` (an SDL_Keycode) going down and then up into `window`'s event queue, as a
// keyboard would; the next poll of the window sees both.
void pushKeyPress(SDL_Window* window, int key);

}  // namespace engine::testkit

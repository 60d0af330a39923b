#pragma once
// A session that saves as fast as the game lets it: in the lobby's options popup every frame
// exchanges gold for coins and back, flips the notification switch and completes a purchase;
// then the first machine spins every 20 frames while purchases go on every third frame.

#include <string>

namespace reliability {

inline constexpr int kSaveScriptFrames = 1400;

inline std::string saveScript() {
  std::string s = "2 tap 610 48\n";  // the options popup
  for (int f = 4; f < 200; ++f) {
    const std::string at = std::to_string(f);
    s += at + " tap 310 585\n" + at + " tap 395 585\n" + at + " tap 512 727\n";
    s += at + " purchase " + std::to_string(f % 6) + "\n";
  }
  s += "200 tap 685 985\n";  // its close box
  s += "205 tap 360 800\n";  // the first machine
  for (int f = 260; f < kSaveScriptFrames; ++f) {
    if (f % 20 == 0) s += std::to_string(f) + " tap 380 60\n";
    if (f % 3 == 0) s += std::to_string(f) + " purchase " + std::to_string(f % 6) + "\n";
  }
  return s + std::to_string(kSaveScriptFrames) + " quit\n";
}

}  // namespace reliability

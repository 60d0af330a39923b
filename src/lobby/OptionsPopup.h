#pragma once
// The options popup: three switches (sound effects, music, notifications), the player's
// identifier and name, and the exchange between coins and gold by two step buttons and a
// slider. Shown by the lobby and by the battle lobby, each over its own player record.
//
// The popup draws itself and applies its rules; the owning scene keeps its open flag, shows
// and hides its slider, list and other popups, and decides when the record is saved: the
// lobby saves when the popup is closed by its button, the battle lobby after every change
// (touchEnded says when the record changed).

#include <cstdint>
#include <string_view>

#include "engine/Types.h"
#include "lobby/logic/Exchange.h"
#include "lobby/logic/HitAreas.h"
#include "records/Records.h"

namespace engine {
class Canvas;
}

namespace lobby {

// The exchange slider: range 0..1, centred at (360, 610), starting at 0.5, tag 1.
inline constexpr engine::Vec2 kSliderPosition{360, 610};
inline constexpr int kSliderTag = 1;
inline constexpr float kSliderStart = 0.5f;
inline constexpr const char* kSliderTrack = "sliderTrack.png";
inline constexpr const char* kSliderProgress = "sliderProgress.png";
inline constexpr const char* kSliderThumb = "sliderThumb.png";

struct OptionsStyle {
  // The scene's music, restarted when the music switch is turned on.
  const char* music = "mainlobby.mp3";
  // The battle lobby logs the slider value once more, on a line of its own, first.
  bool logValueAlone = false;
};

struct OptionsTouch {
  OptionsControl control = OptionsControl::None;  // the control touched, None if none
  bool recordChanged = false;                     // a switch flipped or a step traded
};

class OptionsPopup {
 public:
  explicit OptionsPopup(OptionsStyle style = {}) : style_(style) {}

  // Takes the total to spread and returns where the slider must stand (logged).
  float open(const records::_filetag& info);

  // The slider moved to v: coin and gold spread the total taken at open. Nothing is saved.
  void sliderChanged(float v, records::_filetag& info) const;

  // A touch ended at p while the popup is open: the switches and the step buttons.
  OptionsTouch touchEnded(engine::Vec2 p, records::_filetag& info) const;

  void draw(engine::Canvas& canvas, const records::_filetag& info) const;

  // The total at the last open (SumMax in gold units).
  const ExchangeTotal& exchange() const { return exchange_; }
  int SumMax() const { return exchange_.SumMax; }

 private:
  OptionsStyle style_;
  ExchangeTotal exchange_;
};

}  // namespace lobby

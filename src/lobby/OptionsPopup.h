#pragma once
// The options popup: three switches (sound effects, music, notifications), the player's
// identifier and name, and the exchange between coins and gold by two step buttons and a
// slider. Shown by the lobby and by the battle lobby, each over its own player record.
//
// The popup draws itself and applies its rules; the owning scene keeps its open flag, shows
// and hides its slider, list and other popups, and decides when the record is saved: the
// lobby saves when the popup is closed by its button, the battle lobby after every change
// (touchEnded says when the record changed).
//
// The total the slider spreads follows the record: gold or coins that change by any other path
// while the popup is open (a purchase read back, the timed bonus counted in) are taken into the
// total before the slider spreads it again, and the slider moves to where the new figures put it.

#include <cstdint>
#include <string_view>

#include "engine/Types.h"
#include "lobby/logic/Exchange.h"
#include "lobby/logic/HitAreas.h"
#include "records/Records.h"

namespace engine {
class Canvas;
class Slider;
}  // namespace engine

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

  // The scene's exchange slider (its child, so it lives as long as the popup), moved when the
  // record's figures change under the open popup. Null: none is moved.
  void attachSlider(engine::Slider* slider) { slider_ = slider; }

  // Takes the total to spread and returns where the slider must stand (logged).
  float open(const records::_filetag& info);

  // The slider moved to v: coin and gold spread the total, taken anew first when the figures
  // changed since the popup last saw them. Nothing is saved.
  void sliderChanged(float v, records::_filetag& info);

  // A touch ended at p while the popup is open: the switches and the step buttons.
  OptionsTouch touchEnded(engine::Vec2 p, records::_filetag& info);

  // Draws the popup; figures changed since the popup last saw them are taken into the total and
  // the attached slider is moved to them.
  void draw(engine::Canvas& canvas, const records::_filetag& info);

  // Takes in figures changed by another path (logged): true when the total was taken anew.
  bool follow(const records::_filetag& info);

  // The total at the last open (SumMax in gold units).
  const ExchangeTotal& exchange() const { return exchange_; }
  int SumMax() const { return exchange_.SumMax; }

 private:
  void sawFigures(const records::_filetag& info);

  OptionsStyle style_;
  ExchangeTotal exchange_;
  std::int32_t seenCoin_ = 0;  // the figures the total was last taken from or spread into
  std::int32_t seenGold_ = 0;
  engine::Slider* slider_ = nullptr;
};

}  // namespace lobby

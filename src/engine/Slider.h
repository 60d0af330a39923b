#pragma once
// A horizontal slider: a track picture, a progress picture filled from the
// left up to the value, and a thumb picture centred on the value.
//
//   auto slider = engine::Slider::create("sliderTrack.png", "sliderProgress.png",
//                                        "sliderThumb.png");
//   slider->setRange(0.f, 1.f);
//   slider->setValue(0.5f);
//   slider->setTag(1);
//   slider->setValueChangedCallback([this](engine::Slider& s) { sliderChanged(s); });
//
// The content box is the track picture's; the anchor is the centre. The
// value runs from the minimum at the track's left end to the maximum at its
// right end, and is always within the range.
//
// Touches: the slider claims a touch that begins strictly on its track or
// its thumb (while it is visible and enabled).
//   began on the thumb  -> nothing moves yet; the thumb is held where grabbed
//   began on the track  -> the thumb jumps under the finger
//   moved               -> the thumb follows the finger along the track
//                          (beyond the ends it stays at the end)
//   ended / cancelled   -> the thumb stays where it is
// Every change of the value made by a touch reports to the callback, with
// the slider as sender (its tag tells sliders apart); a touch that leaves the
// value as it was reports nothing. setValue and setRange never report: the
// game sets the value it already knows.
//
// A hidden slider (or one under a hidden parent) is not drawn and takes no
// touches; hiding it during a drag drops the rest of that drag.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Node.h"
#include "engine/Texture.h"
#include "engine/Touch.h"

namespace engine {

class Slider : public Node, public TouchClaimer {
 public:
  using ValueChanged = std::function<void(Slider& sender)>;

  Slider();
  // Pictures come from the texture cache (missing ones draw the placeholder).
  static std::shared_ptr<Slider> create(std::string_view track, std::string_view progress,
                                        std::string_view thumb);

  // A minimum above the maximum is taken as both (logged); the value is
  // clamped into the new range. Non-numbers are ignored (logged).
  void setRange(float minimum, float maximum);
  void setMinimumValue(float minimum) { setRange(minimum, maximum_); }
  void setMaximumValue(float maximum) { setRange(minimum_, maximum); }
  float minimumValue() const { return minimum_; }
  float maximumValue() const { return maximum_; }
  // Clamped into the range; a non-number is ignored (logged). Not reported.
  void setValue(float value);
  float value() const { return value_; }

  void setValueChangedCallback(ValueChanged callback) { changed_ = std::move(callback); }
  // A disabled slider is drawn but takes no touches.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  bool isTracking() const { return tracking_; }

  TouchClaimer* touchClaimer() override { return enabled_ ? this : nullptr; }
  bool claimTouch(const Touch& touch) override;
  void claimedTouchMoved(const Touch& touch) override;
  void claimedTouchEnded(const Touch& touch) override;
  void claimedTouchCancelled(const Touch& touch) override;

  void draw(Canvas& canvas) override;

 private:
  // 0..1 along the track.
  float fraction() const;
  Vec2 thumbCentre() const;
  // The value for a point on the track's axis (content x), clamped.
  float valueAtX(float x) const;
  void setFromTouch(float value);

  TexturePtr track_, progress_, thumb_;
  std::string trackName_, progressName_, thumbName_;
  float minimum_ = 0.f;
  float maximum_ = 1.f;
  float value_ = 0.f;
  ValueChanged changed_;
  bool enabled_ = true;
  bool tracking_ = false;
  float grab_ = 0.f;  // finger x minus thumb x when the touch began
};

}  // namespace engine

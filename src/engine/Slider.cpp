/*
 * Maps a value in a range to a position along the track and back, and draws track, progress and
 * thumb in that order. A claimed touch is converted to content coordinates, then to a value by
 * valueAtX, and setFromTouch stores and reports it. Drawing and hit testing both take the thumb's
 * place from fraction, so they agree.
 */
#include "engine/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/backend/RenderDevice.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// A texture that was not loaded counts as an empty size.
Size sizeOf(const TexturePtr& t) {
  return t ? Size{static_cast<float>(t->width()), static_cast<float>(t->height())} : Size{};
}

}  // namespace

Slider::Slider() {
  setAnchorPoint(kAnchorCenter);
}

std::shared_ptr<Slider> Slider::create(std::string_view track, std::string_view progress,
                                       std::string_view thumb) {
  // Without a director the slider is still returned, but with no pictures and an empty content
  // box.
  auto slider = engine::create<Slider>();
  slider->trackName_ = std::string(track);
  slider->progressName_ = std::string(progress);
  slider->thumbName_ = std::string(thumb);
  if (Director* director = Director::current()) {
    TextureCache& cache = director->textureCache();
    slider->track_ = cache.addImage(track);
    slider->progress_ = cache.addImage(progress);
    slider->thumb_ = cache.addImage(thumb);
  }
  slider->setContentSize(sizeOf(slider->track_));
  return slider;
}

void Slider::setRange(float minimum, float maximum) {
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
    logWarning("slider: range %f..%f ignored", minimum, maximum);
    return;
  }
  if (minimum > maximum) {
    logWarning("slider: minimum %f above maximum %f; the range is %f alone", minimum, maximum,
               minimum);
    // std::clamp needs its lower bound not above the upper one. With a maximum of 10,
    // setMinimumValue(20) makes both 20.
    maximum = minimum;
  }
  minimum_ = minimum;
  maximum_ = maximum;
  value_ = std::clamp(value_, minimum_, maximum_);
}

void Slider::setValue(float value) {
  // std::clamp would let a NaN through, since its comparisons are all false; infinities simply
  // land on an end.
  if (std::isnan(value)) {
    logWarning("slider: value that is not a number ignored");
    return;
  }
  value_ = std::clamp(value, minimum_, maximum_);
}

float Slider::fraction() const {
  const float span = maximum_ - minimum_;
  // An empty range puts the thumb at the left end instead of dividing by zero.
  return span > 0.f ? std::clamp((value_ - minimum_) / span, 0.f, 1.f) : 0.f;
}

Vec2 Slider::thumbCentre() const {
  const Size size = contentSize();
  return {size.width * fraction(), size.height * 0.5f};
}

// The inverse of fraction: on a track 200 wide with range 0..10, x = 50 gives 0.25 and so 2.5. A
// track without width gives the minimum.
float Slider::valueAtX(float x) const {
  const float width = contentSize().width;
  const float f = width > 0.f ? std::clamp(x / width, 0.f, 1.f) : 0.f;
  // The ends exactly, whatever the rounding of the span.
  if (f <= 0.f) return minimum_;
  if (f >= 1.f) return maximum_;
  return std::clamp(minimum_ + f * (maximum_ - minimum_), minimum_, maximum_);
}

void Slider::setFromTouch(float value) {
  if (value == value_) return;
  // Stored before the callback runs, so the callback reads the new value.
  value_ = value;
  if (!changed_) return;
  // The callback may remove the slider (or its scene): keep it alive.
  const auto self = std::static_pointer_cast<Slider>(shared_from_this());
  changed_(*self);
}

bool Slider::claimTouch(const Touch& touch) {
  if (!enabled_ || !isVisibleInTree()) return false;
  Vec2 local;
  if (!worldToLocal(touch.location, local)) return false;
  const Size size = contentSize();
  const Size thumb = sizeOf(thumb_);
  const Vec2 c = thumbCentre();
  const bool onThumb =
      Rect{c.x - thumb.width * 0.5f, c.y - thumb.height * 0.5f, thumb.width, thumb.height}
          .containsStrict(local);
  const bool onTrack = Rect{0.f, 0.f, size.width, size.height}.containsStrict(local);
  if (!onThumb && !onTrack) return false;
  // Tracking and the grab offset are set before setFromTouch, whose callback may release the
  // slider; no member is touched after that call.
  tracking_ = true;
  if (onThumb) {
    // Grabbed at x = 105 with the thumb at 100, the offset is 5; a move to 125 then puts the thumb
    // at 120, so it does not jump.
    grab_ = local.x - c.x;
  } else {
    grab_ = 0.f;
    setFromTouch(valueAtX(local.x));
  }
  return true;
}

void Slider::claimedTouchMoved(const Touch& touch) {
  if (!tracking_) return;
  if (!enabled_ || !isVisibleInTree()) {
    // The drag is over for good: later moves are ignored until a new touch is claimed.
    tracking_ = false;
    return;
  }
  Vec2 local;
  if (!worldToLocal(touch.location, local)) return;
  setFromTouch(valueAtX(local.x - grab_));
}

void Slider::claimedTouchEnded(const Touch&) {
  tracking_ = false;
}

void Slider::claimedTouchCancelled(const Touch&) {
  tracking_ = false;
}

void Slider::draw(Canvas& canvas) {
  const Size size = contentSize();
  const QuadStyle style{
      {color().r, color().g, color().b, opacity()}, false, false, BlendMode::Normal};
  const Affine& m = canvas.model();
  if (track_) {
    canvas.quad(*track_, {0.f, 0.f, size.width, size.height}, m, size, style,
                {DrawKind::Picture, trackName_, {}, kAnchorBottomLeft, track_->isPlaceholder()});
  }
  if (progress_) {
    // The progress picture, cut to the value, from the track's left end.
    const Size full = sizeOf(progress_);
    // Whole pixels, used for both the source and the drawn width, so the picture is cut and not
    // squeezed: 100 wide at 0.333 shows 33.
    const float shown = std::round(full.width * fraction());
    if (shown > 0.f) {
      const Affine at = m * Affine::translation({0.f, (size.height - full.height) * 0.5f});
      canvas.quad(
          *progress_, {0.f, 0.f, shown, full.height}, at, {shown, full.height}, style,
          {DrawKind::Picture, progressName_, {}, kAnchorBottomLeft, progress_->isPlaceholder()});
    }
  }
  if (thumb_) {
    const Size t = sizeOf(thumb_);
    const Vec2 c = thumbCentre();
    const Affine at = m * Affine::translation({c.x - t.width * 0.5f, c.y - t.height * 0.5f});
    canvas.quad(*thumb_, {0.f, 0.f, t.width, t.height}, at, t, style,
                {DrawKind::Picture, thumbName_, {}, kAnchorCenter, thumb_->isPlaceholder()});
  }
}

}  // namespace engine

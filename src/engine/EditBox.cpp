#include "engine/EditBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/Utf8.h"
#include "engine/backend/RenderDevice.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// Room between the box's left edge and the text, and the caret's width.
constexpr float kPadding = 12.f;
constexpr float kCaretWidth = 2.f;

// Bytes that are not UTF-8 made U+FFFD, control characters dropped.
std::string cleaned(std::string_view text) {
  std::string out = utf8::sanitize(text);
  std::erase_if(out, [](char c) {
    // A plain char may be signed, and the byte 0xC3 would then count as negative and be dropped as
    // a control character. Bytes of multi-byte characters are 0x80 or more, so erasing byte by
    // byte can't split one.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
  return out;
}

}  // namespace

EditBox::EditBox() = default;

EditBox::~EditBox() = default;

std::shared_ptr<EditBox> EditBox::create(Size size, std::string_view background) {
  auto box = engine::create<EditBox>();
  box->setContentSize(size);
  box->backgroundName_ = std::string(background);
  // Without a director background_ stays null, and drawBackground then draws nothing.
  if (Director* director = Director::current()) {
    box->background_ = director->textureCache().addImage(background);
  }
  return box;
}

void EditBox::setFont(std::string_view font, float size) {
  font_ = std::string(font);
  if (std::isfinite(size) && size > 0.f) {
    fontSize_ = size;
  } else {
    logWarning("edit box: font size %f refused; keeping %f", size, fontSize_);
  }
}

void EditBox::setPlaceholder(std::string_view text) {
  placeholder_ = cleaned(text);
}

void EditBox::setMaxLength(int characters) {
  // Lowering the limit cuts the current text at once: "abcdef" with a limit of 4 becomes "abcd",
  // without a report to the delegate.
  maxLength_ = std::max(characters, 0);
  if (maxLength_ > 0)
    text_ = std::string(utf8::prefix(text_, static_cast<std::size_t>(maxLength_)));
}

void EditBox::setText(std::string_view text) {
  // Cleaning comes before cutting, so dropped control characters don't use up the limit: "a", a
  // tab and "bc" with a limit of 3 gives "abc".
  text_ = cleaned(text);
  if (maxLength_ > 0)
    text_ = std::string(utf8::prefix(text_, static_cast<std::size_t>(maxLength_)));
}

void EditBox::setCapInsets(float left, float right, float top, float bottom) {
  insetLeft_ = left;
  insetRight_ = right;
  insetTop_ = top;
  insetBottom_ = bottom;
}

// --- focus

void EditBox::beginEditing() {
  if (editing_) return;
  Director* director = Director::current();
  if (!director || !isVisibleInTree() || !scene()) return;
  // The box must already be owned by a shared_ptr here. Holding self also keeps it alive through
  // the delegate call below.
  const auto self = std::static_pointer_cast<EditBox>(shared_from_this());
  // The box that had the focus hears editingEnded before this one begins.
  director->setTextFocus(self, *this);
  editing_ = true;
  // draw counts blink frames from here, so the caret starts in its shown phase.
  caretFrame_ = director->frameCount();
  if (delegate_) delegate_->editingBegan(*this);
}

void EditBox::endEditing() {
  if (!editing_) return;
  if (Director* director = Director::current()) director->clearTextFocus(*this);
  // Should clearing the focus already have led to textFocusLost, the check in finishEditing keeps
  // editingEnded from being reported twice.
  finishEditing();
}

void EditBox::finishEditing() {
  if (!editing_) return;
  // Cleared before the delegate is called, so endEditing called from editingEnded returns at once.
  editing_ = false;
  if (delegate_) delegate_->editingEnded(*this);
}

void EditBox::textFocusLost() {
  finishEditing();
}

// --- touches

bool EditBox::claimTouch(const Touch& touch) {
  return isVisibleInTree() && containsWorldPoint(touch.location);
}

void EditBox::claimedTouchEnded(const Touch& touch) {
  if (isVisibleInTree() && containsWorldPoint(touch.location)) beginEditing();
}

// --- keys

void EditBox::changed() {
  if (!delegate_) return;
  // The delegate may remove the box: keep it alive through the call.
  const auto self = shared_from_this();
  delegate_->textChanged(*this, text_);
}

void EditBox::insertText(std::string_view text) {
  if (!editing_) return;
  const std::string clean = cleaned(text);
  // With no limit the room is the largest size_t, so prefix takes the whole text.
  std::size_t room = std::numeric_limits<std::size_t>::max();
  if (maxLength_ > 0) {
    const std::size_t used = utf8::length(text_);
    const auto limit = static_cast<std::size_t>(maxLength_);
    // The comparison keeps the unsigned subtraction from wrapping round. With a limit of 10 and 8
    // characters used, 5 typed ones are cut to the first 2.
    room = used < limit ? limit - used : 0;
  }
  const std::string_view taken = utf8::prefix(clean, room);
  // A full box adds nothing and so reports no change.
  if (taken.empty()) return;
  text_ += taken;
  changed();
}

void EditBox::deleteBackward() {
  if (!editing_ || !utf8::popBack(text_)) return;
  changed();
}

void EditBox::returnPressed() {
  if (!editing_) return;
  // The delegate may drop the last other reference in returned, and endEditing still needs the
  // members. If the delegate ended editing itself, endEditing does nothing.
  const auto self = shared_from_this();
  if (delegate_) delegate_->returned(*this);
  endEditing();
}

// --- drawing

void EditBox::drawBackground(Canvas& canvas) {
  if (!background_) return;
  const Texture& t = *background_;
  const float tw = static_cast<float>(t.width());
  const float th = static_cast<float>(t.height());
  const Size box = contentSize();
  // Insets in picture pixels, each at most half the picture.
  const auto inset = [](float v, float whole) {
    // An unset inset of -1 on a picture 90 wide becomes 30; a requested 60 is held to 45, so
    // opposite insets can't overlap.
    return std::clamp(v < 0.f || !std::isfinite(v) ? whole / 3.f : v, 0.f, whole / 2.f);
  };
  const float sl = inset(insetLeft_, tw), sr = inset(insetRight_, tw);
  const float st = inset(insetTop_, th), sb = inset(insetBottom_, th);
  // Corners keep their size unless the box is smaller than two of them.
  const float fx = sl + sr > box.width && sl + sr > 0.f ? box.width / (sl + sr) : 1.f;
  // Insets of 30 and 30 in a box 40 high give a factor of 2/3: each corner is drawn 20 high and no
  // middle row is left. The test for a sum above 0 avoids dividing by zero.
  const float fy = st + sb > box.height && st + sb > 0.f ? box.height / (st + sb) : 1.f;
  const float dl = sl * fx, dr = sr * fx, dt = st * fy, db = sb * fy;

  // Columns and rows: picture (x right, y down) and box (x right, y up).
  const float srcX[4] = {0.f, sl, tw - sr, tw};
  const float dstX[4] = {0.f, dl, box.width - dr, box.width};
  const float srcY[4] = {0.f, st, th - sb, th};
  // Descends because box y runs up while picture y runs down. A box 60 high with insets of 10
  // gives 60, 50, 10, 0, so row 0 is the top strip and its lower edge is dstY[1].
  const float dstY[4] = {box.height, box.height - dt, db, 0.f};  // top edge first

  const QuadStyle style{
      {color().r, color().g, color().b, opacity()}, false, false, BlendMode::Normal};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const Rect source{srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]};
      const Size size{dstX[col + 1] - dstX[col], dstY[row] - dstY[row + 1]};
      if (source.w <= 0.f || source.h <= 0.f || size.width <= 0.f || size.height <= 0.f) continue;
      const Affine at = canvas.model() * Affine::translation({dstX[col], dstY[row + 1]});
      canvas.quad(t, source, at, size, style,
                  {DrawKind::Picture, backgroundName_, {}, kAnchorBottomLeft, t.isPlaceholder()});
    }
  }
}

void EditBox::draw(Canvas& canvas) {
  drawBackground(canvas);
  const Size box = contentSize();
  const bool empty = text_.empty();
  const std::string& shown = empty ? placeholder_ : text_;
  clip_.begin(canvas, {0.f, 0.f, box.width, box.height});
  float textWidth = 0.f;
  float x = kPadding;
  if (!shown.empty()) {
    // In a box 200 wide, a text 300 wide starts at 200 - 12 - 2 - 300 = -114 and ends at 186,
    // leaving room for the caret. Up to a width of 174 it starts at kPadding. A long placeholder
    // is not shifted.
    textWidth = canvas.layoutText(font_, fontSize_, shown, {}).content.width;
    // A text longer than the box shows its end, where the typing is.
    if (!empty) x = std::min(kPadding, box.width - kPadding - kCaretWidth - textWidth);
    canvas.label(font_, fontSize_, shown, {x, box.height * 0.5f}, {0.f, 0.5f},
                 empty ? placeholderColor_ : fontColor_);
  }
  const Director* director = Director::current();
  const long frames = director ? director->frameCount() - caretFrame_ : 0;
  // Frames 0 to 29 show the caret and 30 to 59 hide it. Without a director the count stays 0 and
  // the caret stays on.
  if (editing_ && (frames / kCaretBlinkFrames) % 2 == 0) {
    const float caretX = empty ? kPadding : x + textWidth + 1.f;
    const float half = fontSize_ * 0.6f;
    canvas.fillRect({caretX, box.height * 0.5f - half},
                    {caretX + kCaretWidth, box.height * 0.5f + half},
                    {fontColor_.r, fontColor_.g, fontColor_.b, 255});
  }
  clip_.end(canvas);
}

}  // namespace engine

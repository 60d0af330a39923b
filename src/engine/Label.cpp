/*
 * Turns a string into drawable text when it changes, and draws the stored result each frame. The
 * create functions fill in the fields and then call refresh, which setString and setBox call
 * again; it sets either bitmap_ or the laid-out TTF texture, along with the content size. draw
 * picks its path by bitmap_ alone, so whatever affects the layout has to go through refresh.
 */
#include "engine/Label.h"

#include "engine/BitmapFont.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/backend/RenderDevice.h"

namespace engine {

Label::Label() {
  setAnchorPoint(kAnchorCenter);
}

std::shared_ptr<Label> Label::createTTF(std::string_view text, std::string_view font, float size,
                                        const TextBox& box) {
  auto label = std::make_shared<Label>();
  label->font_ = std::string(font);
  label->size_ = size;
  label->box_ = box;
  label->text_ = std::string(text);
  label->refresh();
  return label;
}

std::shared_ptr<Label> Label::createBM(std::string_view text, std::string_view fnt,
                                       const TextBox& box) {
  auto label = std::make_shared<Label>();
  label->font_ = std::string(fnt);
  label->wantsBitmap_ = true;
  label->box_ = box;
  label->text_ = std::string(text);
  label->refresh();
  return label;
}

void Label::setString(std::string_view text) {
  // Equal text skips the layout; setBox has no such check and lays out each time.
  if (text == text_) return;
  text_.assign(text);  // keeps the buffer: a changing number allocates nothing
  refresh();
}

void Label::setBox(const TextBox& box) {
  box_ = box;
  refresh();
}

void Label::refresh() {
  Director* director = Director::current();
  // Old results go first, so without a director neither an old texture nor an old font is drawn.
  // The content size then keeps its last value.
  texture_.reset();
  bitmap_ = nullptr;
  if (!director) return;
  if (wantsBitmap_) {
    bitmap_ = director->text().bitmapFont(font_);
    // When no bitmap font is found, control falls through to the TTF layout below, with the
    // fallback font and size.
    if (bitmap_) {
      setContentSize(bitmap_->measure(text_, box_.width));
      return;
    }
  }
  const std::string_view font = wantsBitmap_ ? kBitmapFallbackFont : std::string_view(font_);
  const float size = wantsBitmap_ ? kBitmapFallbackSize : size_;
  const Canvas::TextBlock block = director->canvas().layoutText(font, size, text_, box_);
  if (block.texture) texture_ = *block.texture;
  missingFont_ = block.missingFont;
  setContentSize(block.content);
}

void Label::draw(Canvas& canvas) {
  const Color3B c = color();
  const QuadStyle style{{c.r, c.g, c.b, opacity()}, flipX(), flipY(), BlendMode::Normal};
  const Canvas::Note note{DrawKind::Text, font_, text_, anchorPoint(), false};
  if (bitmap_) {
    canvas.drawBitmapText(*bitmap_, text_, box_, canvas.model(), style, note);
  } else {
    // The size must follow the same choice as in refresh, or it would not match the layout that
    // made texture_.
    canvas.drawText(texture_.get(), contentSize(), box_, missingFont_,
                    wantsBitmap_ ? kBitmapFallbackSize : size_, text_, canvas.model(), style, note);
  }
}

}  // namespace engine

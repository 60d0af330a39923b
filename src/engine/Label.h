#pragma once
// Text nodes: TTF labels and bitmap-font labels. Anchor (0.5, 0.5) by
// default; the node's colour is the text colour. A bitmap label whose .fnt is
// missing shows a TTF text of kBitmapFallbackSize instead (logged once).
// The rendered text is made when the string changes, not every frame.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Canvas.h"
#include "engine/Node.h"

namespace engine {

class BitmapFont;

class Label : public Node {
 public:
  Label();

  // font: a .ttf file in the assets, or a system font name ("Arial").
  static std::shared_ptr<Label> createTTF(std::string_view text, std::string_view font, float size,
                                          const TextBox& box = {});
  static std::shared_ptr<Label> createBM(std::string_view text, std::string_view fnt,
                                         const TextBox& box = {});

  void setString(std::string_view text);
  const std::string& string() const { return text_; }
  void setBox(const TextBox& box);
  const TextBox& box() const { return box_; }
  bool isBitmap() const { return bitmap_ != nullptr; }

  void draw(Canvas& canvas) override;

 private:
  void refresh();

  std::string font_;
  float size_ = 0.f;
  bool wantsBitmap_ = false;
  const BitmapFont* bitmap_ = nullptr;  // owned by the director's text system
  TextBox box_{};
  std::string text_;
  TexturePtr texture_;
  bool missingFont_ = false;
};

}  // namespace engine

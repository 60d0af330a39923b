#pragma once
// A picture node: a whole picture from the assets, or a rectangle cut from a
// texture (texture pixels, origin top left), such as a render texture's.
// Anchor (0.5, 0.5) by default; the content size is the picture's (the
// placeholder's, 64 x 64, when the picture is missing).

#include <memory>
#include <string>
#include <string_view>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

class Sprite : public Node {
 public:
  Sprite();

  // Loaded through the texture cache (the placeholder when missing).
  static std::shared_ptr<Sprite> create(std::string_view picture);
  static std::shared_ptr<Sprite> create(TexturePtr texture);
  static std::shared_ptr<Sprite> create(TexturePtr texture, const Rect& source);

  void setTexture(TexturePtr texture, const Rect& source);
  const TexturePtr& texture() const { return texture_; }
  // Changes the cut rectangle (and the content size with it).
  void setTextureRect(const Rect& source);
  const Rect& textureRect() const { return source_; }
  // The picture name it was made from, or the texture's name.
  const std::string& pictureName() const { return name_; }
  void setBlend(BlendMode blend) { blend_ = blend; }

  void draw(Canvas& canvas) override;

 private:
  TexturePtr texture_;
  Rect source_{};
  std::string name_;
  BlendMode blend_ = BlendMode::Normal;
};

}  // namespace engine

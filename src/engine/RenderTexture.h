#pragma once
// An off-screen picture of a given size to compose once and cut sprites from.
//
//   auto atlas = engine::RenderTexture::create(1770, 1080);
//   atlas->begin(engine::kTransparent);
//   canvas.sprite("card.png", {0, 0}, engine::kAnchorBottomLeft, {.flipY = true});
//   atlas->end();
//   auto face = engine::Sprite::create(atlas->texture(), {0, 0, 177, 270});
//
// Between begin and end, immediate drawing and render(node) land in the
// texture, in its own coordinates (origin bottom left, y up). Orientation
// rule: the texture's design row y (counted up from its bottom) becomes
// texture row y (counted down from its top). So draw into it with the vertical
// flip set, and a rectangle cut out later (texture pixels, origin top left)
// appears upright.
//
// As a node (usually kept invisible) it shows its texture as it is stored.

#include <memory>

#include "engine/Node.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

namespace engine {

class RenderTexture : public Node {
 public:
  RenderTexture();
  // Null when the size is unusable or no director is alive (logged).
  static std::shared_ptr<RenderTexture> create(int width, int height);

  const TexturePtr& texture() const { return texture_; }
  bool begin(Color4B clear = kTransparent);
  void render(Node& node);
  void end();

  void draw(Canvas& canvas) override;

 private:
  TexturePtr texture_;
  Affine savedModel_{};
  bool drawing_ = false;
};

}  // namespace engine

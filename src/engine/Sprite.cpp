/*
 * Draws a rectangle of a texture as one quad. The factories all end in setTexture, which stores
 * texture, name and rectangle and sizes the content box to match. A sprite without a texture is
 * valid and draws nothing.
 */
#include "engine/Sprite.h"

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/backend/RenderDevice.h"

namespace engine {

Sprite::Sprite() {
  setAnchorPoint(kAnchorCenter);
}

std::shared_ptr<Sprite> Sprite::create(std::string_view picture) {
  auto sprite = std::make_shared<Sprite>();
  Director* director = Director::current();
  if (!director) {
    logWarning("sprite %.*s: no director, nothing to load with", static_cast<int>(picture.size()),
               picture.data());
    return sprite;
  }
  TexturePtr texture = director->textureCache().addImage(picture);
  const Rect whole{0.f, 0.f, static_cast<float>(texture->width()),
                   static_cast<float>(texture->height())};
  sprite->setTexture(std::move(texture), whole);
  // Must follow setTexture, which has just set the name to the texture's own.
  sprite->name_ = std::string(picture);
  return sprite;
}

std::shared_ptr<Sprite> Sprite::create(TexturePtr texture) {
  // A null texture has no size to read, so it goes on with an empty rectangle.
  if (!texture) return create(std::move(texture), Rect{});
  // Measured before the texture is moved away below.
  const Rect whole{0.f, 0.f, static_cast<float>(texture->width()),
                   static_cast<float>(texture->height())};
  return create(std::move(texture), whole);
}

std::shared_ptr<Sprite> Sprite::create(TexturePtr texture, const Rect& source) {
  auto sprite = std::make_shared<Sprite>();
  sprite->setTexture(std::move(texture), source);
  return sprite;
}

void Sprite::setTexture(TexturePtr texture, const Rect& source) {
  texture_ = std::move(texture);
  name_ = texture_ ? texture_->name() : std::string();
  setTextureRect(source);
}

void Sprite::setTextureRect(const Rect& source) {
  source_ = source;
  // Replaces a size set earlier; one set afterwards stretches the picture, since draw uses the
  // rectangle as source and the content size as target.
  setContentSize({source.w, source.h});
}

void Sprite::draw(Canvas& canvas) {
  if (!texture_) return;
  const Color3B c = color();
  canvas.quad(*texture_, source_, canvas.model(), contentSize(),
              QuadStyle{{c.r, c.g, c.b, opacity()}, flipX(), flipY(), blend_},
              {DrawKind::Picture, name_, {}, anchorPoint(), texture_->isPlaceholder()});
}

}  // namespace engine

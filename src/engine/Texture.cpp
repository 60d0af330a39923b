/*
 * Ties each SDL texture to a shared DeviceLife, whose alive flag decides whether the handle may
 * still be given out or destroyed. Constructor and destructor keep its live count in step; a null
 * life leaves the texture uncounted and without a usable handle. Denser copies and software pixels
 * are attached after construction.
 */
#include "engine/Texture.h"

#include <SDL.h>

#include "engine/backend/RenderDevice.h"

namespace engine {

Texture::Texture(std::shared_ptr<DeviceLife> life, SDL_Texture* handle, int width, int height,
                 std::string name, Kind kind, bool opaque)
    : life_(std::move(life)),
      handle_(handle),
      width_(width),
      height_(height),
      name_(std::move(name)),
      kind_(kind),
      opaque_(opaque) {
  if (life_) {
    ++life_->texturesCreated;
    ++life_->texturesLive;
  }
}

Texture::~Texture() {
  scaled_.texture.reset();
  turns_.reset();
  denser_.reset();
  if (!life_) return;
  --life_->texturesLive;
  // A dead device has already destroyed every texture with its renderer.
  if (life_->alive && handle_) SDL_DestroyTexture(handle_);
}

// A 64 x 32 picture takes a density 2 copy only at exactly 128 x 64; a refusal leaves any earlier
// copy in place.
bool Texture::setDenser(std::shared_ptr<Texture> denser, int density) {
  if (!denser || density < 2 || density > kMaxDensity || denser.get() == this ||
      denser->width() != density * width_ || denser->height() != density * height_) {
    return false;
  }
  denser_ = std::move(denser);
  density_ = density;
  return true;
}

const Texture& Texture::pixelsFor(float scale) const {
  // A scale a rounding away from 1 is the picture's own size.
  return denser_ && scale > 1.f + 1e-3f ? *denser_ : *this;
}

void Texture::replaceHandle(SDL_Texture* handle) const {
  if (life_ && life_->alive && handle_ && handle_ != handle) SDL_DestroyTexture(handle_);
  handle_ = handle;
}

void Texture::setPixels(const compose::Pixels& pixels) const {
  pixels_ = pixels;
  runs_ = {};
  if (pixels_.data && compose::hasAlpha(pixels_.format)) {
    runs_ = compose::runsOf(pixels_);
    // Points into this object, which cannot be copied or moved, so the address holds for the
    // texture's lifetime.
    pixels_.runs = &runs_;
  }
}

SDL_Texture* Texture::handle() const {
  return life_ && life_->alive ? handle_ : nullptr;
}

}  // namespace engine

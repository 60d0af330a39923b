/*
 * Ties each SDL texture to a life record shared with its device, which counts textures and decides
 * whether the handle may still be used or destroyed.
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
  // Each derived copy is itself a Texture, so it passes through this destructor and lowers the
  // live count on its own.
  scaled_.texture.reset();
  turns_.reset();
  if (!life_) return;
  --life_->texturesLive;
  // A dead device has already destroyed every texture with its renderer.
  if (life_->alive && handle_) SDL_DestroyTexture(handle_);
}

SDL_Texture* Texture::handle() const {
  // A texture built with a null life_ reads as one whose device is gone.
  return life_ && life_->alive ? handle_ : nullptr;
}

}  // namespace engine

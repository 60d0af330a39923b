/*
 * Saves the screen by passing the device's pixel read-back to SDL_image's PNG writer.
 */
#include "engine/backend/Backend.h"

#include <SDL_image.h>

#include "engine/io/Log.h"

namespace engine {

Backend::~Backend() = default;

bool Backend::saveScreenshot(const std::string& path) {
  SDL_Surface* shot = device_ ? device_->readScreen() : nullptr;
  if (!shot) return false;
  const bool ok = IMG_SavePNG(shot, path.c_str()) == 0;
  if (!ok) logWarning("screenshot: cannot write %s: %s", path.c_str(), IMG_GetError());
  // The surface from readScreen() is owned here, so it is freed even when the write failed.
  SDL_FreeSurface(shot);
  return ok;
}

}  // namespace engine

#include "engine/backend/HeadlessBackend.h"

#include "engine/io/Log.h"

namespace engine {

std::unique_ptr<HeadlessBackend> HeadlessBackend::create() {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kDesignWidth),
                                     static_cast<int>(kDesignHeight), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    logWarning("headless: cannot create the screen surface: %s", SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    logWarning("headless: cannot create the software renderer: %s", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::unique_ptr<HeadlessBackend>(new HeadlessBackend(surface, renderer));
}

HeadlessBackend::HeadlessBackend(SDL_Surface* surface, SDL_Renderer* renderer)
    : surface_(surface), renderer_(renderer) {
  device_ = std::make_unique<RenderDevice>(renderer, nullptr, surface);
}

HeadlessBackend::~HeadlessBackend() {
  // Left to the base class, device_ would outlive this body and so its renderer.
  device_.reset();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
}

void HeadlessBackend::pollEvents(std::vector<InputEvent>&) {}

}  // namespace engine

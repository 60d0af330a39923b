#pragma once
// Renders for real into a 720 x 1280 memory surface; needs no display.

#include <memory>

#include "engine/backend/Backend.h"

namespace engine {

class HeadlessBackend final : public Backend {
 public:
  // Null when SDL cannot make the surface or the renderer (logged).
  static std::unique_ptr<HeadlessBackend> create();
  ~HeadlessBackend() override;

  void pollEvents(std::vector<InputEvent>& out) override;
  void present() override {}
  bool realTime() const override { return false; }

  // The design screen itself, row 0 at the top.
  SDL_Surface* surface() const { return surface_; }

 private:
  HeadlessBackend(SDL_Surface* surface, SDL_Renderer* renderer);
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
};

}  // namespace engine

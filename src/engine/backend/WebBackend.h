#pragma once
// The design screen in a web page: drawn in software on a 720 x 1280 memory surface (as headless,
// so the page shows the desktop's pixels) and handed to the page's canvas after each frame. The
// page (web/tindarels.js) letterboxes the canvas to the viewport and turns pointer, touch and
// key events into design-space input through the functions below.

#include <memory>

#include "engine/backend/Backend.h"

namespace engine {

class WebBackend final : public Backend {
 public:
  // Null when SDL cannot make the surface or the renderer (logged).
  static std::unique_ptr<WebBackend> create();
  ~WebBackend() override;

  void pollEvents(std::vector<InputEvent>& out) override;
  void present() override;
  bool realTime() const override { return true; }
  // Shows or hides the page's text field, so a phone opens its keyboard for an edit box.
  void setTextInputActive(bool active) override;

  // Input queued by the page between frames (the only instance's).
  static void queue(InputEvent event);

 private:
  WebBackend(SDL_Surface* surface, SDL_Renderer* renderer);
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
};

}  // namespace engine

/*
 * Draws with SDL's software renderer into an ARGB8888 surface in memory and hands that surface's
 * pixels to a JavaScript function of the page at each present. Input comes the other way: queue()
 * gathers events in one list, and pollEvents() moves them to the caller in the order they came.
 */
#include "engine/backend/WebBackend.h"

#include <emscripten.h>

#include <utility>

#include "engine/io/Log.h"

namespace engine {
namespace {

// A single list behind a static function, since queue() takes no instance; events queued before
// the first poll wait here.
std::vector<InputEvent>& pending() {
  static std::vector<InputEvent> events;
  return events;
}

// Copies the ARGB rows onto the page's canvas (web/tindarels.js).
EM_JS(void, web_present, (const void* pixels, int width, int height, int pitch),
      { Module.tindarelsPresent(pixels, width, height, pitch); });

EM_JS(void, web_text_input, (int active), { Module.tindarelsTextInput(active ? true : false); });

}  // namespace

std::unique_ptr<WebBackend> WebBackend::create() {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kDesignWidth),
                                     static_cast<int>(kDesignHeight), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    logWarning("web: cannot create the screen surface: %s", SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    logWarning("web: cannot create the software renderer: %s", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::unique_ptr<WebBackend>(new WebBackend(surface, renderer));
}

WebBackend::WebBackend(SDL_Surface* surface, SDL_Renderer* renderer)
    : surface_(surface), renderer_(renderer) {
  device_ = std::make_unique<RenderDevice>(renderer, nullptr);
}

WebBackend::~WebBackend() {
  // The device uses the renderer and the renderer draws into the surface, so they go in that
  // order.
  device_.reset();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
}

void WebBackend::queue(InputEvent event) {
  pending().push_back(std::move(event));
}

void WebBackend::pollEvents(std::vector<InputEvent>& out) {
  std::vector<InputEvent>& in = pending();
  for (InputEvent& e : in) out.push_back(std::move(e));
  in.clear();
}

void WebBackend::present() {
  // SDL may hold draws back in a batch; without the flush the page could copy a surface that lacks
  // the last ones.
  SDL_RenderFlush(renderer_);
  web_present(surface_->pixels, surface_->w, surface_->h, surface_->pitch);
}

void WebBackend::setTextInputActive(bool active) {
  web_text_input(active ? 1 : 0);
}

}  // namespace engine

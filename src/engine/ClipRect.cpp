#include "engine/ClipRect.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/backend/RenderDevice.h"

namespace engine {

bool ClipRect::begin(Canvas& canvas, const Rect& local) {
  RenderDevice& device = canvas.device();
  SDL_Renderer* renderer = device.renderer();
  if (active_ || !renderer) return true;
  const Affine& m = canvas.model();
  const Vec2 corners[4] = {m.apply({local.x, local.y}), m.apply({local.x + local.w, local.y}),
                           m.apply({local.x, local.y + local.h}),
                           m.apply({local.x + local.w, local.y + local.h})};
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Vec2& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // Renderer rows run down: on the screen design row y is pixel row 1280 - y;
  // in a render texture it is row y (see RenderDevice).
  float top = minY, bottom = maxY;
  if (!device.drawingOffscreen()) {
    top = kDesignHeight - maxY;
    bottom = kDesignHeight - minY;
  }
  const int x0 = static_cast<int>(std::lround(minX));
  const int x1 = static_cast<int>(std::lround(maxX));
  const int y0 = static_cast<int>(std::lround(top));
  const int y1 = static_cast<int>(std::lround(bottom));
  SDL_Rect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};

  hadClip_ = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
  SDL_RenderGetClipRect(renderer, &previous_);
  if (hadClip_) {
    SDL_Rect both{};
    if (SDL_IntersectRect(&clip, &previous_, &both) == SDL_TRUE) {
      clip = both;
    } else {
      clip = {previous_.x, previous_.y, 0, 0};
    }
  }
  // Some SDL versions take an empty rectangle as "no clip": a one-pixel clip
  // outside the target hides everything instead.
  const bool visible = clip.w > 0 && clip.h > 0;
  if (!visible) clip = {-2, -2, 1, 1};
  SDL_RenderSetClipRect(renderer, &clip);
  active_ = true;
  return visible;
}

void ClipRect::end(Canvas& canvas) {
  if (!active_) return;
  active_ = false;
  SDL_Renderer* renderer = canvas.device().renderer();
  if (!renderer) return;
  SDL_RenderSetClipRect(renderer, hadClip_ ? &previous_ : nullptr);
}

}  // namespace engine

#include "machine/Sea.h"

#include <cstdio>

#include "app/Globals.h"
#include "engine/Canvas.h"
#include "engine/TextureCache.h"

namespace machine {

void drawSea(engine::Canvas& canvas, bool advance, int lastPicture) {
  if (seaCount < 0 || seaCount > lastPicture) seaCount = 0;
  if (advance) seaCount = seaCount >= lastPicture ? 0 : seaCount + 1;

  char picture[24];
  std::snprintf(picture, sizeof picture, "d%d.jpg", seaCount);
  canvas.sprite(picture, {0.f, 730.f}, engine::kAnchorBottomLeft, {.scale = {2.25f, 2.6f}});
  canvas.textures().removeTexture(picture);
}

}  // namespace machine

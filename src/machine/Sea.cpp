/*
 * Steps the sea's frame counter, swaps the cached texture when the picture changes and draws it.
 * The counter is the global seaCount, shared with other screens, so it is brought into range
 * before use.
 */
#include "machine/Sea.h"

#include <cstdio>
#include <cstring>

#include "app/Globals.h"
#include "engine/Canvas.h"
#include "engine/TextureCache.h"

namespace machine {
namespace {

// The sea picture whose texture the cache holds for the sea.
char resident[24] = "";

}  // namespace

void drawSea(engine::Canvas& canvas, bool advance, int lastPicture) {
  if (seaCount < 0 || seaCount > lastPicture) seaCount = 0;
  // With lastPicture 242, a count of 242 goes to 0.
  if (advance) seaCount = seaCount >= lastPicture ? 0 : seaCount + 1;

  char picture[24];
  std::snprintf(picture, sizeof picture, "d%d.jpg", seaCount);
  if (std::strcmp(picture, resident) != 0) {
    if (resident[0] != '\0') canvas.textures().removeTexture(resident);
    std::memcpy(resident, picture, sizeof resident);
  }
  canvas.sprite(picture, {0.f, 730.f}, engine::kAnchorBottomLeft, {.scale = {2.25f, 2.6f}});
}

}  // namespace machine

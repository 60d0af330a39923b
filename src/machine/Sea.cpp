/*
 * Steps and draws the sea, keeping one picture's name across calls and callers, so a new screen's
 * first draw also releases the picture left by the screen before.
 */
#include "machine/Sea.h"

#include <cstdio>
#include <cstring>

#include "engine/Canvas.h"
#include "engine/TextureCache.h"

namespace machine {
namespace {

// The sea picture whose texture the cache holds for the sea.
char resident[24] = "";

}  // namespace

void drawSea(engine::Canvas& canvas, int& counter, bool advance, int lastPicture) {
  // Runs before the step, so a stray counter with advance set shows picture 1.
  if (counter < 0 || counter > lastPicture) counter = 0;
  if (advance) counter = counter >= lastPicture ? 0 : counter + 1;

  char picture[24];
  std::snprintf(picture, sizeof picture, "d%d.jpg", counter);
  if (std::strcmp(picture, resident) != 0) {
    if (resident[0] != '\0') canvas.textures().removeTexture(resident);
    std::memcpy(resident, picture, sizeof resident);
  }
  canvas.sprite(picture, {0.f, 730.f}, engine::kAnchorBottomLeft, {.scale = {2.25f, 2.6f}});
}

}  // namespace machine

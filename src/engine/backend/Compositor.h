#pragma once
// The software path's own drawing kernels: copies, blends and fills over
// 32-bit pixel stores, onto an ARGB8888 frame.
//
// Each kernel puts down exactly the bytes SDL 2.26's software renderer puts
// down for the same draw (the same rounding, the same choice of source pixel
// when stretching), so a frame composed here is byte for byte the frame the
// renderer would have drawn; tests/engine/Compositor_test.cpp holds a table
// of cases drawn both ways. A draw the kernels do not cover (a turn, a
// stretch cut by the clip rectangle, a source format other than the four
// 8888 layouts) stays with the renderer: supports() tells which.

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <vector>

namespace engine::compose {

// Where a picture with alpha is fully transparent, fully opaque or neither,
// row by row, so that a blend skips the first, copies the second and blends
// only the third.
struct Runs {
  enum Kind : std::uint8_t { Clear, Opaque, Partial };
  struct Run {
    std::int32_t x;
    std::int32_t length;
    Kind kind;
  };
  std::vector<std::uint32_t> firstOfRow;  // height + 1 entries into runs
  std::vector<Run> runs;
};

// A pixel store: rows of 32-bit pixels in one of the four 8888 layouts.
struct Pixels {
  std::uint32_t* data = nullptr;
  int pitch = 0;  // pixels from one row to the next
  int width = 0;
  int height = 0;
  std::uint32_t format = SDL_PIXELFORMAT_ARGB8888;
  const Runs* runs = nullptr;  // for pixels with alpha, when known

  std::uint32_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * pitch; }
};

enum class Op {
  Copy,   // the source replaces the frame (SDL_BLENDMODE_NONE)
  Blend,  // source over the frame by its alpha (SDL_BLENDMODE_BLEND)
  Add,    // source times its alpha added to the frame (SDL_BLENDMODE_ADD)
};

// Colour and alpha the source is multiplied by (255: unchanged).
struct Tint {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  bool none() const { return (r & g & b & a) == 255; }
};

// True when the kernels draw from pixels of this format.
bool supports(std::uint32_t sourceFormat);
bool hasAlpha(std::uint32_t sourceFormat);

// The runs of a store of pixels with alpha.
Runs runsOf(const Pixels& pixels);

// The source rectangle `from` copied unscaled to `to` (same size), both
// already inside their stores and the frame's clip.
void blit(const Pixels& source, const SDL_Rect& from, const Pixels& frame, const SDL_Rect& to,
          Op op, Tint tint);

// The source rectangle stretched to `to` by nearest pixel, picking source
// pixels as SDL's stretch does; `to` lies wholly inside the frame and its clip.
void blitScaled(const Pixels& source, const SDL_Rect& from, const Pixels& frame, const SDL_Rect& to,
                Op op, Tint tint);

// The source rectangle stretched by nearest pixel into a store of its own
// format (`into`, exactly to.w x to.h), pixels unchanged: the scratch
// picture the renderer stretches into before it blits.
void stretchInto(const Pixels& source, const SDL_Rect& from, const Pixels& into);

// Every pixel of the rectangle set to the colour as it is.
void set(const Pixels& frame, const SDL_Rect& to, SDL_Color colour);

// The rectangle filled with one colour, blended as the renderer blends an
// untextured quad (colour.a 255: the colour replaces the frame).
void fill(const Pixels& frame, const SDL_Rect& to, SDL_Color colour);

}  // namespace engine::compose

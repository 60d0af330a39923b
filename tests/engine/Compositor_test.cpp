// The compositor's kernels against SDL's software renderer, draw for draw:
// each case draws the same source the same way both ways onto the same
// frame and the bytes must be equal. The kernels copy SDL 2.26's arithmetic,
// so a new SDL that changes its rounding shows up here first.
#include "engine/backend/Compositor.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace engine;

// Every target rectangle in the case table lies inside this frame, so no case clips: the stretched
// one starts at 5,4 and ends at 66,41.
constexpr int kFrameW = 96, kFrameH = 64;

// A surface of random pixels; every alpha from 0 to 255 appears, with the
// ends (0 and 255) often, as pictures have them.
SDL_Surface* randomSurface(int w, int h, std::uint32_t format, std::mt19937& rng) {
  // The caller owns the surface and must free it. The pixels are written as 32-bit words, so the
  // format has to be a four-byte one.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
  for (int y = 0; y < h; ++y) {
    // The pitch counts bytes, so the row is found on a byte pointer before the cast to pixels.
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = rng();
      // A quarter of the pixels get a zero top byte and a quarter get 255; the rest keep a random
      // one. In the ARGB and ABGR formats that byte is alpha. In XRGB and XBGR it is unused, so a
      // kernel that let it leak into the result would show.
      const unsigned pick = rng() % 4;
      if (pick == 0) p &= 0x00FFFFFFu;
      if (pick == 1) p |= 0xFF000000u;
      row[x] = p;
    }
  }
  return s;
}

// Borrows the surface's memory, so the view must not outlive the surface. The stride is in pixels:
// a 96-wide frame has a pitch of 384 bytes, which gives 96. The runs are not set here.
compose::Pixels viewOf(SDL_Surface* s) {
  return {static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h, s->format->format};
}

// The format is the source's; the frame is ARGB8888 in all cases. Equal sizes in from and to
// choose the unscaled kernel, and a difference in either side chooses the scaled one.
struct Case {
  const char* name;
  std::uint32_t format;
  compose::Op op;
  compose::Tint tint;
  SDL_Rect from;
  SDL_Rect to;
};

SDL_BlendMode sdlBlend(compose::Op op) {
  return op == compose::Op::Copy  ? SDL_BLENDMODE_NONE
         : op == compose::Op::Add ? SDL_BLENDMODE_ADD
                                  : SDL_BLENDMODE_BLEND;
}

TEST(CompositorTest, EveryKernelPutsDownTheRenderersBytes) {
  ASSERT_EQ(SDL_MAJOR_VERSION * 100 + SDL_MINOR_VERSION, 226)
      << "the kernels copy SDL 2.26's arithmetic; check them against this SDL";
  constexpr compose::Tint plain{};
  constexpr compose::Tint tinted{200, 90, 255, 255};
  constexpr compose::Tint faded{255, 255, 255, 140};
  constexpr compose::Tint both{17, 250, 128, 77};
  const SDL_Rect one{3, 2, 30, 20};
  const SDL_Rect at{40, 30, 30, 20};
  const SDL_Rect wider{5, 4, 61, 37};    // 30 x 20 stretched about 2 x
  const SDL_Rect narrower{2, 1, 13, 9};  // and shrunk
  // The stretches are not whole multiples (61 / 30 and 37 / 20, or 13 / 30 and 9 / 20), so the way
  // source positions are rounded shows in the result.
  const Case cases[] = {
      {"copy ARGB", SDL_PIXELFORMAT_ARGB8888, compose::Op::Copy, plain, one, at},
      {"copy XRGB", SDL_PIXELFORMAT_XRGB8888, compose::Op::Copy, plain, one, at},
      {"copy ABGR", SDL_PIXELFORMAT_ABGR8888, compose::Op::Copy, plain, one, at},
      {"copy XBGR", SDL_PIXELFORMAT_XBGR8888, compose::Op::Copy, plain, one, at},
      {"copy XRGB tinted", SDL_PIXELFORMAT_XRGB8888, compose::Op::Copy, tinted, one, at},
      {"blend ARGB", SDL_PIXELFORMAT_ARGB8888, compose::Op::Blend, plain, one, at},
      {"blend ABGR", SDL_PIXELFORMAT_ABGR8888, compose::Op::Blend, plain, one, at},
      {"blend ARGB tinted", SDL_PIXELFORMAT_ARGB8888, compose::Op::Blend, tinted, one, at},
      {"blend ABGR faded", SDL_PIXELFORMAT_ABGR8888, compose::Op::Blend, faded, one, at},
      {"blend ARGB tinted and faded", SDL_PIXELFORMAT_ARGB8888, compose::Op::Blend, both, one, at},
      {"add ARGB", SDL_PIXELFORMAT_ARGB8888, compose::Op::Add, plain, one, at},
      {"add ABGR tinted and faded", SDL_PIXELFORMAT_ABGR8888, compose::Op::Add, both, one, at},
      {"stretch copy XRGB", SDL_PIXELFORMAT_XRGB8888, compose::Op::Copy, plain, one, wider},
      {"stretch copy ARGB", SDL_PIXELFORMAT_ARGB8888, compose::Op::Copy, plain, one, narrower},
      {"stretch blend ABGR", SDL_PIXELFORMAT_ABGR8888, compose::Op::Blend, plain, one, wider},
      {"stretch blend ARGB", SDL_PIXELFORMAT_ARGB8888, compose::Op::Blend, plain, one, narrower},
      {"stretch blend ARGB tinted and faded", SDL_PIXELFORMAT_ARGB8888, compose::Op::Blend, both,
       one, wider},
      {"stretch add ARGB faded", SDL_PIXELFORMAT_ARGB8888, compose::Op::Add, faded, one, wider},
  };
  // One generator with a fixed seed serves all the cases in turn, so a failure repeats exactly,
  // but adding or moving a case changes the pixels of those after it.
  std::mt19937 rng(27);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Surface* source = randomSurface(40, 30, c.format, rng);
    SDL_Surface* theirs = randomSurface(kFrameW, kFrameH, SDL_PIXELFORMAT_ARGB8888, rng);
    // Converting to the same format makes a separate copy, so both sides blend over identical
    // pixels.
    SDL_Surface* ours = SDL_ConvertSurfaceFormat(theirs, SDL_PIXELFORMAT_ARGB8888, 0);

    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(theirs);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, source);
    // Zero is no case's format, so a query that fails is caught by the check below.
    std::uint32_t textureFormat = 0;
    SDL_QueryTexture(texture, &textureFormat, nullptr, nullptr, nullptr);
    ASSERT_EQ(textureFormat, c.format) << "the renderer keeps the source's own format";
    // A texture made from a surface with alpha starts out blending, so the mode must be set even
    // for a plain copy.
    SDL_SetTextureBlendMode(texture, sdlBlend(c.op));
    SDL_SetTextureColorMod(texture, c.tint.r, c.tint.g, c.tint.b);
    SDL_SetTextureAlphaMod(texture, c.tint.a);
    SDL_RenderCopy(renderer, texture, &c.from, &c.to);
    // SDL may hold draws back in a queue; the frame's bytes can be read once they are flushed.
    SDL_RenderFlush(renderer);

    // Unscaled blends are drawn twice, by pixel and by runs: both must agree.
    compose::Pixels from = viewOf(source);
    const compose::Runs runs = compose::runsOf(from);
    // Must be copied before anything is drawn on ours, as both drawings need the untouched frame.
    SDL_Surface* byPixel = SDL_ConvertSurfaceFormat(ours, SDL_PIXELFORMAT_ARGB8888, 0);
    if (c.from.w == c.to.w && c.from.h == c.to.h) {
      compose::blit(from, c.from, viewOf(byPixel), c.to, c.op, c.tint);
      // Set between the two blits, so that the first goes without runs and the second with them.
      // Formats without alpha leave it unset, and both blits then work alike. The view holds just
      // a pointer, so the runs must live until the blit is done.
      if (compose::hasAlpha(c.format)) from.runs = &runs;
      compose::blit(from, c.from, viewOf(ours), c.to, c.op, c.tint);
    } else {
      // Runs play no part here. Both frames get the same call, so the comparison below holds for
      // stretched cases too.
      compose::blitScaled(from, c.from, viewOf(byPixel), c.to, c.op, c.tint);
      compose::blitScaled(from, c.from, viewOf(ours), c.to, c.op, c.tint);
    }
    // Compares the whole frame, 64 rows of 384 bytes, so a stray write outside the target
    // rectangle counts as well.
    EXPECT_EQ(
        std::memcmp(byPixel->pixels, ours->pixels,
                    static_cast<std::size_t>(kFrameH) * static_cast<std::size_t>(ours->pitch)),
        0);
    SDL_FreeSurface(byPixel);
    int differ = 0;
    for (int y = 0; y < kFrameH; ++y) {
      const auto* a = static_cast<const std::uint32_t*>(theirs->pixels) + y * theirs->pitch / 4;
      const auto* b = static_cast<const std::uint32_t*>(ours->pixels) + y * ours->pitch / 4;
      for (int x = 0; x < kFrameW; ++x) {
        // The counter goes up for each differing pixel, but only the first three are printed; the
        // check after the loops gives the total.
        if (a[x] != b[x] && differ++ < 3) {
          ADD_FAILURE() << "at " << x << "," << y << ": SDL " << std::hex << a[x] << ", ours "
                        << b[x];
        }
      }
    }
    EXPECT_EQ(differ, 0);
    // The texture belongs to the renderer and the renderer draws into theirs, so they go in that
    // order, before the surface.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(ours);
    SDL_FreeSurface(theirs);
    SDL_FreeSurface(source);
  }
}

// The fade: a quad of one colour over the whole frame, as the renderer fills
// two triangles of it.
TEST(CompositorTest, TheFillPutsDownTheRenderersBytes) {
  std::mt19937 rng(28);
  for (const std::uint8_t alpha : {0, 1, 77, 128, 200, 254, 255}) {
    for (const SDL_Color colour : {SDL_Color{0, 0, 0, alpha}, SDL_Color{250, 20, 130, alpha}}) {
      // The alpha is promoted to int, so the trace shows a number, such as "77 250", and not a
      // character.
      SCOPED_TRACE(std::to_string(alpha) + " " + std::to_string(colour.r));
      SDL_Surface* theirs = randomSurface(kFrameW, kFrameH, SDL_PIXELFORMAT_ARGB8888, rng);
      SDL_Surface* ours = SDL_ConvertSurfaceFormat(theirs, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(theirs);
      const float w = kFrameW, h = kFrameH;
      const SDL_Vertex v[4] = {{{0, h}, colour, {0, 0}},
                               {{w, h}, colour, {0, 0}},
                               {{w, 0}, colour, {0, 0}},
                               {{0, 0}, colour, {0, 0}}};
      // The triangles are bottom left, bottom right, top right, and bottom left, top right, top
      // left. They share a diagonal, where a pixel blended twice would differ from a single fill.
      const int indices[6] = {0, 1, 2, 0, 2, 3};
      // Geometry without a texture takes the renderer's draw blend mode, which starts as none and
      // would overwrite the frame.
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      SDL_RenderGeometry(renderer, nullptr, v, 4, indices, 6);
      SDL_RenderFlush(renderer);
      // With alpha 0 our frame is left as it was, so the comparison then checks that SDL changes
      // nothing either. The fill itself is tried from 1 to 255.
      if (alpha > 0) compose::fill(viewOf(ours), {0, 0, kFrameW, kFrameH}, colour);
      EXPECT_EQ(
          std::memcmp(theirs->pixels, ours->pixels,
                      static_cast<std::size_t>(kFrameH) * static_cast<std::size_t>(theirs->pitch)),
          0);
      SDL_DestroyRenderer(renderer);
      SDL_FreeSurface(ours);
      SDL_FreeSurface(theirs);
    }
  }
}

}  // namespace

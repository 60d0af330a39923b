#include "engine/backend/Compositor.h"

#include <emmintrin.h>

#include <cstring>

namespace engine::compose {
namespace {

struct Rgba {
  std::uint32_t r, g, b, a;
};

// Where a format keeps red and blue, and whether it has alpha.
struct Layout {
  bool bgr;    // red in the low byte
  bool alpha;  // the high byte is alpha (else it is ignored: opaque)
};

Layout layoutOf(std::uint32_t format) {
  switch (format) {
    case SDL_PIXELFORMAT_ARGB8888:
      return {false, true};
    case SDL_PIXELFORMAT_XRGB8888:
      return {false, false};
    case SDL_PIXELFORMAT_ABGR8888:
      return {true, true};
    default:  // SDL_PIXELFORMAT_XBGR8888
      return {true, false};
  }
}

inline Rgba unpack(std::uint32_t p, Layout l) {
  const std::uint32_t hi = (p >> 16) & 0xFF, lo = p & 0xFF;
  return {l.bgr ? lo : hi, (p >> 8) & 0xFF, l.bgr ? hi : lo, l.alpha ? p >> 24 : 0xFF};
}

inline std::uint32_t packArgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The renderer's per-pixel alpha blend of ARGB onto ARGB (its x86-64 fast
// path): each colour s * a / 256 + d * (255 - a) / 256, alpha
// sA * 255 / 256 + dA * (255 - sA) / 256, each step cut down.
inline std::uint32_t blendArgbFast(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 0xFF) return s;
  const std::uint32_t k = 255 - a;
  auto channel = [&](int shift, std::uint32_t factor) {
    const std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    const std::uint32_t v = ((sc * factor) >> 8) + ((dc * k) >> 8);
    return (v > 255 ? 255 : v) << shift;
  };
  return channel(24, 255) | channel(16, a) | channel(8, a) | channel(0, a);
}

// The renderer's per-pixel alpha blend across layouts (its general path):
// each colour d + (s - d) * a / 256 rounded down, alpha
// sA + dA * (255 - sA) / 256 cut down; an opaque pixel is the source's.
inline std::uint32_t blendGeneral(Rgba s, std::uint32_t d) {
  if (s.a == 0) return d;
  if (s.a == 255) return packArgb(s.r, s.g, s.b, 255);
  const int a = static_cast<int>(s.a);
  auto channel = [&](std::uint32_t sc, int shift) {
    const int dc = static_cast<int>((d >> shift) & 0xFF);
    // An arithmetic shift: a darker source rounds towards minus infinity.
    const int v = dc + ((static_cast<int>(sc) - dc) * a >> 8);
    return static_cast<std::uint32_t>(v & 0xFF) << shift;
  };
  const std::uint32_t alpha = s.a + (((d >> 24) * (255 - s.a)) >> 8);
  return channel(s.r, 16) | channel(s.g, 8) | channel(s.b, 0) | (alpha << 24);
}

// The renderer's blitter for modulated, additive and stretched draws.
inline std::uint32_t general(Rgba s, std::uint32_t d, Op op, Tint t, bool modulate) {
  if (modulate) {
    s.r = s.r * t.r / 255;
    s.g = s.g * t.g / 255;
    s.b = s.b * t.b / 255;
    s.a = s.a * t.a / 255;
  }
  if (op == Op::Copy) return packArgb(s.r, s.g, s.b, s.a);
  if (s.a < 255) {
    s.r = s.r * s.a / 255;
    s.g = s.g * s.a / 255;
    s.b = s.b * s.a / 255;
  }
  const std::uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF, da = d >> 24;
  if (op == Op::Add) {
    const std::uint32_t r = s.r + dr, g = s.g + dg, b = s.b + db;
    return packArgb(r > 255 ? 255 : r, g > 255 ? 255 : g, b > 255 ? 255 : b, da);
  }
  const std::uint32_t k = 255 - s.a;
  return packArgb(s.r + k * dr / 255, s.g + k * dg / 255, s.b + k * db / 255, s.a + k * da / 255);
}

}  // namespace

bool supports(std::uint32_t format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_XRGB8888 ||
         format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_XBGR8888;
}

bool hasAlpha(std::uint32_t format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888;
}

Runs runsOf(const Pixels& p) {
  Runs r;
  r.firstOfRow.reserve(static_cast<std::size_t>(p.height) + 1);
  const Layout l = layoutOf(p.format);
  for (int y = 0; y < p.height; ++y) {
    r.firstOfRow.push_back(static_cast<std::uint32_t>(r.runs.size()));
    const std::uint32_t* row = p.row(y);
    for (int x = 0; x < p.width;) {
      auto kindOf = [&](std::uint32_t px) {
        const std::uint32_t a = l.alpha ? px >> 24 : 0xFF;
        return a == 0 ? Runs::Clear : a == 0xFF ? Runs::Opaque : Runs::Partial;
      };
      const Runs::Kind kind = kindOf(row[x]);
      int end = x + 1;
      while (end < p.width && kindOf(row[end]) == kind) ++end;
      r.runs.push_back({x, end - x, kind});
      x = end;
    }
  }
  r.firstOfRow.push_back(static_cast<std::uint32_t>(r.runs.size()));
  return r;
}

namespace {

// One row of a blend without tint: opaque runs copied, clear runs skipped.
void blendRow(const std::uint32_t* s, std::uint32_t* d, int w, Layout l) {
  if (!l.bgr) {
    for (int x = 0; x < w; ++x) d[x] = blendArgbFast(s[x], d[x]);
  } else {
    for (int x = 0; x < w; ++x) d[x] = blendGeneral(unpack(s[x], l), d[x]);
  }
}

// d = s | bits, four pixels at a time.
void copyOr(const std::uint32_t* s, std::uint32_t* d, int w, std::uint32_t bits) {
  const __m128i or4 = _mm_set1_epi32(static_cast<int>(bits));
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(p, or4));
  }
  for (; x < w; ++x) d[x] = s[x] | bits;
}

// d = s with red and blue swapped (and alpha | bits), four pixels at a time.
void copySwap(const std::uint32_t* s, std::uint32_t* d, int w, std::uint32_t bits) {
  const __m128i middle = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(bits));
  const __m128i low = _mm_set1_epi32(0xFF);
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i kept = _mm_or_si128(_mm_and_si128(p, middle), alpha);
    const __m128i swapped = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), low),
                                         _mm_slli_epi32(_mm_and_si128(p, low), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(kept, swapped));
  }
  for (; x < w; ++x) {
    const std::uint32_t p = s[x];
    d[x] = (p & 0xFF00FF00u) | bits | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  }
}

void copyRow(const std::uint32_t* s, std::uint32_t* d, int w, Layout l) {
  const std::uint32_t bits = l.alpha ? 0u : 0xFF000000u;
  if (!l.bgr && l.alpha) {
    std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
  } else if (!l.bgr) {
    copyOr(s, d, w, bits);
  } else {
    copySwap(s, d, w, bits);
  }
}

}  // namespace

void blit(const Pixels& source, const SDL_Rect& from, const Pixels& frame, const SDL_Rect& to,
          Op op, Tint tint) {
  const Layout l = layoutOf(source.format);
  const int w = to.w;
  const bool plainBlend = op == Op::Blend && tint.none() && l.alpha;
  for (int y = 0; y < to.h; ++y) {
    const std::uint32_t* s = source.row(from.y + y) + from.x;
    std::uint32_t* d = frame.row(to.y + y) + to.x;
    if (source.runs && l.alpha && op != Op::Copy) {
      // By runs: what is clear leaves the frame as it is in every blend.
      const Runs& r = *source.runs;
      const int sy = from.y + y;
      const std::uint32_t* srow = source.row(sy);
      std::uint32_t* drow = d - from.x;
      const int x0 = from.x, x1 = from.x + w;
      for (std::uint32_t i = r.firstOfRow[static_cast<std::size_t>(sy)];
           i < r.firstOfRow[static_cast<std::size_t>(sy) + 1]; ++i) {
        const Runs::Run& run = r.runs[i];
        const int a = run.x > x0 ? run.x : x0;
        const int b = run.x + run.length < x1 ? run.x + run.length : x1;
        if (a >= b || run.kind == Runs::Clear) continue;
        if (plainBlend && run.kind == Runs::Opaque) {
          copyRow(srow + a, drow + a, b - a, l);
        } else if (plainBlend) {
          blendRow(srow + a, drow + a, b - a, l);
        } else {
          for (int x = a; x < b; ++x)
            drow[x] = general(unpack(srow[x], l), drow[x], op, tint, !tint.none());
        }
      }
      continue;
    }
    if (op == Op::Copy && tint.none()) {
      copyRow(s, d, w, l);
    } else if (op == Op::Blend && tint.none() && l.alpha) {
      if (!l.bgr) {
        for (int x = 0; x < w; ++x) d[x] = blendArgbFast(s[x], d[x]);
      } else {
        for (int x = 0; x < w; ++x) d[x] = blendGeneral(unpack(s[x], l), d[x]);
      }
    } else {
      const bool modulate = !tint.none();
      for (int x = 0; x < w; ++x) d[x] = general(unpack(s[x], l), d[x], op, tint, modulate);
    }
  }
}

void blitScaled(const Pixels& source, const SDL_Rect& from, const Pixels& frame, const SDL_Rect& to,
                Op op, Tint tint) {
  if (to.w <= 0 || to.h <= 0) return;
  const Layout l = layoutOf(source.format);
  const bool modulate = !tint.none();
  const bool plainCopy = op == Op::Copy && !modulate;
  const std::uint32_t incy =
      (static_cast<std::uint32_t>(from.h) << 16) / static_cast<std::uint32_t>(to.h);
  const std::uint32_t incx =
      (static_cast<std::uint32_t>(from.w) << 16) / static_cast<std::uint32_t>(to.w);
  std::uint32_t posy = incy / 2;
  for (int y = 0; y < to.h; ++y, posy += incy) {
    const std::uint32_t* s = source.row(from.y + static_cast<int>(posy >> 16)) + from.x;
    std::uint32_t* d = frame.row(to.y + y) + to.x;
    std::uint32_t posx = incx / 2;
    for (int x = 0; x < to.w; ++x, posx += incx) {
      const std::uint32_t p = s[posx >> 16];
      // A clear pixel blended or added leaves the frame as it is.
      if (op != Op::Copy && l.alpha && (p >> 24) == 0) continue;
      if (plainCopy && !l.bgr) {
        d[x] = l.alpha ? p : p | 0xFF000000u;
      } else {
        d[x] = general(unpack(p, l), d[x], op, tint, modulate);
      }
    }
  }
}

void stretchInto(const Pixels& source, const SDL_Rect& from, const Pixels& into) {
  if (into.width <= 0 || into.height <= 0) return;
  const std::uint32_t incy =
      (static_cast<std::uint32_t>(from.h) << 16) / static_cast<std::uint32_t>(into.height);
  const std::uint32_t incx =
      (static_cast<std::uint32_t>(from.w) << 16) / static_cast<std::uint32_t>(into.width);
  std::uint32_t posy = incy / 2;
  for (int y = 0; y < into.height; ++y, posy += incy) {
    const std::uint32_t* s = source.row(from.y + static_cast<int>(posy >> 16)) + from.x;
    std::uint32_t* d = into.row(y);
    std::uint32_t posx = incx / 2;
    for (int x = 0; x < into.width; ++x, posx += incx) d[x] = s[posx >> 16];
  }
}

void set(const Pixels& frame, const SDL_Rect& to, SDL_Color c) {
  const std::uint32_t colour = packArgb(c.r, c.g, c.b, c.a);
  const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
  for (int y = 0; y < to.h; ++y) {
    std::uint32_t* d = frame.row(to.y + y) + to.x;
    int x = 0;
    for (; x + 4 <= to.w; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), four);
    for (; x < to.w; ++x) d[x] = colour;
  }
}

void fill(const Pixels& frame, const SDL_Rect& to, SDL_Color c) {
  const std::uint32_t colour = packArgb(c.r, c.g, c.b, c.a);
  for (int y = 0; y < to.h; ++y) {
    std::uint32_t* d = frame.row(to.y + y) + to.x;
    if (c.a == 255) {
      for (int x = 0; x < to.w; ++x) d[x] = colour;
    } else {
      for (int x = 0; x < to.w; ++x) d[x] = blendArgbFast(colour, d[x]);
    }
  }
}

}  // namespace engine::compose

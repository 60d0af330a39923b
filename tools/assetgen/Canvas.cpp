/*
 * Evaluates signed distances, composites colours into a float pixel buffer, resamples it and
 * encodes it through SDL_image. The distance functions only turn a point into a number; the
 * header's fill converts that to coverage and passes it to blend. Pixels stay premultiplied while
 * they are composited, averaged and mirrored, and straight alpha comes back only in at() and the
 * PNG bytes. Both save methods quantise the buffer with bytes() and share one helper that writes
 * the file.
 */
#include "Canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <numbers>

namespace assetgen {

namespace sdf {

float length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

float circle(P p, P centre, float radius) {
  return length(p.x - centre.x, p.y - centre.y) - radius;
}

// Measures to a rectangle shrunk by the radius, then subtracts the radius to round the corners.
// For a 100 x 40 box with radius 10, the half sizes become 40 and 10; at the centre qx = -40 and
// qy = -10, so the result is -10 - 10 = -20, the depth below the nearer edge.
float roundBox(P p, Box box, float radius) {
  const P c = box.centre();
  const float hx = box.width() * 0.5f - radius;
  const float hy = box.height() * 0.5f - radius;
  const float qx = std::fabs(p.x - c.x) - hx;
  const float qy = std::fabs(p.y - c.y) - hy;
  const float outside = length(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Needs at least one vertex, because v[0] is read before the loop. The outline closes itself: j
// starts at the last vertex. Distances stay squared until the single root at the end.
float polygon(P p, std::span<const P> v) {
  const std::size_t n = v.size();
  float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
  float sign = 1.0f;
  for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const P e{v[j].x - v[i].x, v[j].y - v[i].y};
    const P w{p.x - v[i].x, p.y - v[i].y};
    const float t = std::clamp((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
    const P b{w.x - e.x * t, w.y - e.y * t};
    d = std::min(d, b.x * b.x + b.y * b.y);
    const bool c1 = p.y >= v[i].y;
    const bool c2 = p.y < v[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    // Flips the sign for each edge that crosses the horizontal through p on one side of it, so an
    // odd number of crossings means inside, whichever way the vertices wind. Pairing >= with <
    // counts a vertex shared by two edges once.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}

float segment(P p, P a, P b, float halfWidth) {
  const P pa{p.x - a.x, p.y - a.y};
  const P ba{b.x - a.x, b.y - a.y};
  // Clamping the projection to the two ends gives the line round caps. The ends must differ, or
  // this divides zero by zero.
  const float h = std::clamp((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.0f, 1.0f);
  return length(pa.x - ba.x * h, pa.y - ba.y * h) - halfWidth;
}

float rays(P p, P centre, int count) {
  constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
  const float dx = p.x - centre.x;
  const float dy = p.y - centre.y;
  const float turns = (std::atan2(dy, dx) / kTau + 1.0f) * static_cast<float>(count);
  const float f = turns - std::floor(turns);
  // f is the position within a sector; the wedge covers f from 0 to 0.5 and is deepest at 0.25.
  // Multiplying the angle by the distance from the centre gives an arc length, so edges keep an
  // even softness at any radius.
  return (std::fabs(f - 0.25f) - 0.25f) * kTau / static_cast<float>(count) * length(dx, dy);
}

}  // namespace sdf

// The buffer size uses the clamped density_, which works because density_ is declared before
// pixels_.
Canvas::Canvas(int width, int height, int density)
    : width_(width),
      height_(height),
      density_(std::max(1, density)),
      pixels_(
          static_cast<std::size_t>(width * density_) * static_cast<std::size_t>(height * density_),
          kClear) {}

// Takes a straight-alpha colour and composites it over the premultiplied pixel; positions off the
// picture are ignored. White at alpha 0.5 and coverage 0.5 on a clear pixel stores 0.25 in all
// four channels.
void Canvas::blend(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return;
  Rgba& d = pixels_[static_cast<std::size_t>(y * pixelWidth() + x)];
  const float a = c.a * coverage;
  const float keep = 1.0f - a;
  d = {c.r * a + d.r * keep, c.g * a + d.g * keep, c.b * a + d.b * keep, a + d.a * keep};
}

// Overwrites directly, since blending a transparent colour would leave the pixels unchanged.
void Canvas::punch(Box box) {
  forEach(box, [&](int x, int y, P) {
    pixels_[static_cast<std::size_t>(y * pixelWidth() + x)] = kClear;
  });
}

void Canvas::draw(const Canvas& picture, int x, int y, float opacity) {
  if (picture.density_ != density_) {
    std::fprintf(stderr, "assetgen: a picture of density %d drawn on one of density %d\n",
                 picture.density_, density_);
    return;
  }
  // The position arrives in picture units; from here on everything is in pixels.
  x *= density_;
  y *= density_;
  const int pw = picture.pixelWidth();
  for (int sy = 0; sy < picture.pixelHeight(); ++sy) {
    const int dy = y + sy;
    if (dy < 0 || dy >= pixelHeight()) continue;
    for (int sx = 0; sx < pw; ++sx) {
      const int dx = x + sx;
      if (dx < 0 || dx >= pixelWidth()) continue;
      const Rgba& s = picture.pixels_[static_cast<std::size_t>(sy * pw + sx)];
      if (s.a <= 0.0f) continue;
      Rgba& d = pixels_[static_cast<std::size_t>(dy * pixelWidth() + dx)];
      const float keep = 1.0f - s.a * opacity;
      // The source is already premultiplied, so opacity scales its colour and alpha alike.
      d = {s.r * opacity + d.r * keep, s.g * opacity + d.g * keep, s.b * opacity + d.b * keep,
           s.a * opacity + d.a * keep};
    }
  }
}

Canvas Canvas::resized(int width, int height, int density) const {
  Canvas out(width, height, density);
  const int ow = out.pixelWidth(), oh = out.pixelHeight();
  const int iw = pixelWidth(), ih = pixelHeight();
  const float sx = static_cast<float>(iw) / static_cast<float>(ow);
  const float sy = static_cast<float>(ih) / static_cast<float>(oh);
  for (int y = 0; y < oh; ++y) {
    const int y0 = static_cast<int>(static_cast<float>(y) * sy);
    // Takes at least one source row, so enlarging repeats pixels instead of averaging nothing.
    // Shrinking 6 rows to 4 gives the ranges 0..1, 1..3, 3..4 and 4..6, ends excluded.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<float>(y + 1) * sy));
    for (int x = 0; x < ow; ++x) {
      const int x0 = static_cast<int>(static_cast<float>(x) * sx);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<float>(x + 1) * sx));
      Rgba sum = kClear;
      int count = 0;
      for (int yy = y0; yy < std::min(y1, ih); ++yy)
        for (int xx = x0; xx < std::min(x1, iw); ++xx) {
          const Rgba& s = pixels_[static_cast<std::size_t>(yy * iw + xx)];
          // Summing premultiplied values weights each colour by its alpha, so clear pixels do not
          // darken the edges.
          sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
          ++count;
        }
      const float k = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
      out.pixels_[static_cast<std::size_t>(y * ow + x)] = {sum.r * k, sum.g * k, sum.b * k,
                                                           sum.a * k};
    }
  }
  return out;
}

Canvas Canvas::mirrored() const {
  Canvas out(width_, height_, density_);
  const int w = pixelWidth();
  for (int y = 0; y < pixelHeight(); ++y)
    for (int x = 0; x < w; ++x)
      out.pixels_[static_cast<std::size_t>(y * w + x)] =
          pixels_[static_cast<std::size_t>(y * w + (w - 1 - x))];
  return out;
}

// Does no bounds check: the pixel must lie on the picture. Zero alpha returns early to avoid
// dividing by it.
Rgba Canvas::at(int x, int y) const {
  const Rgba& p = pixels_[static_cast<std::size_t>(y * pixelWidth() + x)];
  if (p.a <= 0.0f) return kClear;
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

std::vector<unsigned char> Canvas::bytes(bool withAlpha) const {
  const std::size_t channels = withAlpha ? 4 : 3;
  std::vector<unsigned char> out(pixels_.size() * channels);
  auto byte = [](float v) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 128.
    return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Rgba& p = pixels_[i];
    // Opaque output (JPEG) shows the picture over black.
    const float k = withAlpha ? (p.a > 0.0f ? 1.0f / p.a : 0.0f) : 1.0f;
    out[i * channels + 0] = byte(p.r * k);
    out[i * channels + 1] = byte(p.g * k);
    out[i * channels + 2] = byte(p.b * k);
    if (withAlpha) out[i * channels + 3] = byte(p.a);
  }
  return out;
}

namespace {

// The surface borrows the memory of `data`, whose rows must be packed without padding, as bytes()
// leaves them. A quality above 0 selects JPEG, and savePng passes 0 for PNG.
bool save(const std::string& path, std::vector<unsigned char>& data, int width, int height,
          bool alpha, int quality) {
  const int depth = alpha ? 32 : 24;
  const int pitch = width * (alpha ? 4 : 3);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(data.data(), width, height, depth, pitch,
                                         alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) {
    std::fprintf(stderr, "assetgen: cannot make a surface for %s: %s\n", path.c_str(),
                 SDL_GetError());
    return false;
  }
  const int rc = quality > 0 ? IMG_SaveJPG(surface, path.c_str(), quality)
                             : IMG_SavePNG(surface, path.c_str());
  // Freed before the result is checked, so success and failure both release it.
  SDL_FreeSurface(surface);
  if (rc != 0) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace

bool Canvas::savePng(const std::string& path) const {
  std::vector<unsigned char> data = bytes(true);
  return save(path, data, pixelWidth(), pixelHeight(), true, 0);
}

bool Canvas::saveJpg(const std::string& path, int quality) const {
  std::vector<unsigned char> data = bytes(false);
  return save(path, data, pixelWidth(), pixelHeight(), false, quality);
}

// Alternates outer and inner radii, starting with a tip straight up because y points down. Five
// points give ten vertices 36 degrees apart.
std::vector<P> starPoints(P centre, float outer, float inner, int points, float turn) {
  std::vector<P> v;
  for (int i = 0; i < points * 2; ++i) {
    const float r = (i % 2 == 0) ? outer : inner;
    const float a = turn - std::numbers::pi_v<float> * 0.5f +
                    static_cast<float>(i) * std::numbers::pi_v<float> / static_cast<float>(points);
    v.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  return v;
}

// The radius reaches the corners, not the sides. Four sides with no turn give a diamond: radius 10
// around the origin starts at (0, -10), then (10, 0).
std::vector<P> regularPolygon(P centre, float radius, int sides, float turn) {
  std::vector<P> v;
  for (int i = 0; i < sides; ++i) {
    const float a =
        turn - std::numbers::pi_v<float> * 0.5f +
        static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / static_cast<float>(sides);
    v.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return v;
}

}  // namespace assetgen

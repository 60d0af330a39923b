// A small software raster for placeholder art: an RGBA picture painted with
// anti-aliased signed-distance shapes, then written as PNG or JPEG.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace assetgen {

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba rgb(int hex, float alpha = 1.0f) {
  return {static_cast<float>((hex >> 16) & 0xff) / 255.0f,
          static_cast<float>((hex >> 8) & 0xff) / 255.0f, static_cast<float>(hex & 0xff) / 255.0f,
          alpha};
}

constexpr Rgba kWhite = rgb(0xffffff);
constexpr Rgba kInk = rgb(0x14121e);  // near-black for outlines and dark text
constexpr Rgba kClear = {0, 0, 0, 0};

constexpr Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
constexpr Rgba withAlpha(Rgba c, float alpha) {
  return {c.r, c.g, c.b, alpha};
}
// Towards white or black by `amount` 0..1, keeping the alpha.
constexpr Rgba lighter(Rgba c, float amount) {
  return mix(c, Rgba{1, 1, 1, c.a}, amount);
}
constexpr Rgba darker(Rgba c, float amount) {
  return mix(c, Rgba{0, 0, 0, c.a}, amount);
}

struct P {
  float x = 0, y = 0;
};

// An axis-aligned rectangle in picture pixels, origin top left, y down.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  P centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
  Box inset(float d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
  Box moved(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
};

// Signed distances in pixels: negative inside, positive outside.
namespace sdf {
float length(float x, float y);
float circle(P p, P centre, float radius);
float roundBox(P p, Box box, float radius);
float polygon(P p, std::span<const P> points);
float segment(P p, P a, P b, float halfWidth);
// `count` wedges of light radiating from `centre`, each half of its sector.
float rays(P p, P centre, int count);
inline float unite(float a, float b) {
  return std::min(a, b);
}
inline float cut(float a, float b) {
  return std::max(a, -b);
}
}  // namespace sdf

// A picture of width x height picture units, painted at `density` pixels
// per unit each way. Shapes, boxes, positions and text sizes are given in
// picture units, so one painter paints a picture at its own size (density 1)
// and its denser copies (2, 3 or 4) alike; the pixel calls (blend, put, at)
// take pixels.
class Canvas {
 public:
  Canvas(int width, int height, int density = 1);

  int width() const { return width_; }
  int height() const { return height_; }
  int density() const { return density_; }
  int pixelWidth() const { return width_ * density_; }
  int pixelHeight() const { return height_ * density_; }

  // Covers the pixels whose centre lies inside `sdf` (a callable P -> float)
  // with the colour `paint` (a callable P -> Rgba) gives there; edges are
  // anti-aliased over one pixel. Only pixels inside `bounds` are visited.
  template <class Sdf, class Paint>
  void fill(Box bounds, Sdf&& sdf, Paint&& paint) {
    const float k = static_cast<float>(density_);
    forEach(bounds, [&](int x, int y, P p) {
      const float coverage = std::clamp(0.5f - sdf(p) * k, 0.0f, 1.0f);
      if (coverage > 0.0f) blend(x, y, paint(p), coverage);
    });
  }
  template <class Sdf>
  void fill(Box bounds, Sdf&& sdf, Rgba colour) {
    fill(bounds, sdf, [colour](P) { return colour; });
  }
  // A line of `width` units along the outline of `sdf`.
  template <class Sdf>
  void stroke(Box bounds, Sdf&& sdf, float width, Rgba colour) {
    fill(
        bounds.inset(-width), [&](P p) { return std::fabs(sdf(p)) - width * 0.5f; }, colour);
  }

  // Makes every pixel of `box` fully transparent (holes in a frame).
  void punch(Box box);
  // Draws `picture`, of the same density, with its top-left corner at (x, y).
  void draw(const Canvas& picture, int x, int y, float opacity = 1.0f);
  // Blends `colour` at pixel (x, y) with the given coverage 0..1.
  void blend(int x, int y, Rgba colour, float coverage);
  // Replaces pixel (x, y), which must lie on the picture, by an opaque colour.
  void put(int x, int y, Rgba colour) {
    pixels_[static_cast<std::size_t>(y * pixelWidth() + x)] = {colour.r, colour.g, colour.b, 1.0f};
  }

  // A copy resampled by area averaging to width x height units at `density`
  // (for thumbnails).
  Canvas resized(int width, int height, int density = 1) const;
  // Mirror image left to right.
  Canvas mirrored() const;

  Rgba at(int x, int y) const;  // pixel (x, y), straight alpha

  // Writes the picture; false (and a log line) on failure.
  bool savePng(const std::string& path) const;
  bool saveJpg(const std::string& path, int quality) const;

 private:
  // Visits the pixels of `bounds` (units) with their centres in units.
  template <class Fn>
  void forEach(Box bounds, Fn&& fn) {
    const float k = static_cast<float>(density_);
    const int x0 = std::max(0, static_cast<int>(std::floor(bounds.x0 * k)));
    const int y0 = std::max(0, static_cast<int>(std::floor(bounds.y0 * k)));
    const int x1 = std::min(pixelWidth(), static_cast<int>(std::ceil(bounds.x1 * k)));
    const int y1 = std::min(pixelHeight(), static_cast<int>(std::ceil(bounds.y1 * k)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        fn(x, y, P{(static_cast<float>(x) + 0.5f) / k, (static_cast<float>(y) + 0.5f) / k});
  }
  std::vector<unsigned char> bytes(bool withAlpha) const;

  int width_;
  int height_;
  int density_;
  std::vector<Rgba> pixels_;  // premultiplied, pixelWidth() x pixelHeight()
};

// Ready-made paints.
struct Vertical {  // a top-to-bottom gradient between y0 and y1
  Rgba top, bottom;
  float y0, y1;
  Rgba operator()(P p) const {
    return mix(top, bottom, std::clamp((p.y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f));
  }
};
struct Radial {  // inner colour at the centre fading to outer at radius
  Rgba inner, outer;
  P centre;
  float radius;
  Rgba operator()(P p) const {
    const float d = sdf::length(p.x - centre.x, p.y - centre.y) / std::max(1.0f, radius);
    return mix(inner, outer, std::clamp(d, 0.0f, 1.0f));
  }
};

// A regular star with `points` tips, for shapes built from sdf::polygon.
std::vector<P> starPoints(P centre, float outer, float inner, int points, float turn = 0.0f);
std::vector<P> regularPolygon(P centre, float radius, int sides, float turn = 0.0f);

}  // namespace assetgen

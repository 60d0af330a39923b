#pragma once
// Plain value types of the engine: points, sizes, rectangles, colours.
//
// Design coordinates: the screen is 720 x 1280 design pixels, origin at the
// bottom left, y upwards. Texture coordinates (source rectangles cut from a
// picture) are texture pixels with the origin at the top left, y downwards.

#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0.f;
  float y = 0.f;

  constexpr Vec2() = default;
  constexpr Vec2(float px, float py) : x(px), y(py) {}

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
  constexpr Vec2& operator+=(Vec2 b) {
    x += b.x;
    y += b.y;
    return *this;
  }
  friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Size {
  float width = 0.f;
  float height = 0.f;

  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
  float x = 0.f;
  float y = 0.f;
  float w = 0.f;
  float h = 0.f;

  // Strict bounds: a point on an edge is outside, as for every hit area of the game.
  constexpr bool containsStrict(Vec2 p) const {
    return p.x > x && p.x < x + w && p.y > y && p.y < y + h;
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Color3B {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Color3B, Color3B) = default;
};

struct Color4B {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend constexpr bool operator==(Color4B, Color4B) = default;
};

// Components 0..1 (particle colours).
struct Color4F {
  float r = 0.f;
  float g = 0.f;
  float b = 0.f;
  float a = 0.f;
  friend constexpr bool operator==(const Color4F&, const Color4F&) = default;
};

inline constexpr float kDesignWidth = 720.f;
inline constexpr float kDesignHeight = 1280.f;
inline constexpr Size kDesignSize{kDesignWidth, kDesignHeight};
inline constexpr double kFrameInterval = 1.0 / 60.0;

inline constexpr Vec2 kAnchorCenter{0.5f, 0.5f};
inline constexpr Vec2 kAnchorBottomLeft{0.f, 0.f};

inline constexpr Color3B kWhite{255, 255, 255};
inline constexpr Color3B kBlack{0, 0, 0};
inline constexpr Color4B kTransparent{0, 0, 0, 0};
inline constexpr Color4B kOpaqueBlack{0, 0, 0, 255};

enum class TextAlign { Left, Center, Right };
enum class BlendMode { Normal, Additive };

}  // namespace engine

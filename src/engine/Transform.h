#pragma once
// A 2D affine transform: (x, y) -> (a x + c y + tx, b x + d y + ty).
//
// Node transforms compose parent * child; a node's local transform maps its
// content box [0, w] x [0, h] (y up) into its parent's space.

#include <cmath>

#include "engine/Types.h"

namespace engine {

struct Affine {
  float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;

  static constexpr Affine identity() { return {}; }
  static constexpr Affine translation(Vec2 t) { return {1.f, 0.f, 0.f, 1.f, t.x, t.y}; }
  static constexpr Affine scaling(float sx, float sy) { return {sx, 0.f, 0.f, sy, 0.f, 0.f}; }
  // Clockwise on screen (y up), in degrees.
  static Affine rotationClockwise(float degrees) {
    const float r = degrees * 3.14159265358979f / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, -sn, sn, cs, 0.f, 0.f};
  }

  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  constexpr Vec2 applyLinear(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }

  constexpr float determinant() const { return a * d - b * c; }

  // False for a transform that collapses the plane (scale 0, turned edge-on).
  bool invertible() const { return std::fabs(determinant()) > 1e-12f; }

  Affine inverse() const {
    const float det = determinant();
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }

  friend constexpr Affine operator*(const Affine& m, const Affine& n) {
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
  }
};

// The transform of an item placed at pos with anchor (0..1 of its size),
// rotated clockwise and scaled about its anchor point.
inline Affine placement(Vec2 pos, Vec2 anchor, Size size, float rotation, float sx, float sy) {
  Affine m = Affine::translation(pos);
  if (rotation != 0.f) m = m * Affine::rotationClockwise(rotation);
  m = m * Affine::scaling(sx, sy);
  return m * Affine::translation({-anchor.x * size.width, -anchor.y * size.height});
}

}  // namespace engine

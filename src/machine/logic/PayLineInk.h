#pragma once
// The colours a pay line is drawn in over the reels (and in the pay table's line diagrams).
//
// A line's own colour from the line table can be as dark as the symbols under it, so each line
// is drawn cased: a light halo outside, a dark casing inside it, and the line in its ink on top.
// Over a light reel the dark casing stands out, over a dark one the halo and the ink; the ink is
// the table's colour lifted towards white just as far as it takes to stand out against the
// casing (contrast at least kInkContrast : 1, as the web's contrast ratio measures it), so dark
// purple stays purple and yellow stays as it is.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "machine/logic/SlotTables.h"

namespace machine {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kPayLineCasing{12, 10, 24};
inline constexpr Rgb kPayLineHalo{255, 255, 255};
inline constexpr double kInkContrast = 4.5;

// Relative luminance, 0 (black) .. 1 (white).
inline double luminance(Rgb c) {
  auto linear = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The contrast ratio of two colours, 1 .. 21.
inline double contrast(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Line n's colour in the table (white for a line without a drawing).
inline Rgb payLineTableColour(int line) {
  if (line < 1 || line >= static_cast<int>(PayLines.size())) return kPayLineHalo;
  const PayLineDrawing& d = PayLines[static_cast<std::size_t>(line)];
  return {static_cast<std::uint8_t>(d.red), static_cast<std::uint8_t>(d.green),
          static_cast<std::uint8_t>(d.blue)};
}

// Line n's ink: its table colour, mixed with the least white that gives kInkContrast against
// the casing.
inline Rgb payLineInk(int line) {
  const Rgb own = payLineTableColour(line);
  for (int step = 0; step <= 64; ++step) {
    const double t = step / 64.0;
    auto mix = [t](std::uint8_t v) {
      return static_cast<std::uint8_t>(std::lround(v + (255 - v) * t));
    };
    const Rgb ink{mix(own.r), mix(own.g), mix(own.b)};
    if (contrast(ink, kPayLineCasing) >= kInkContrast) return ink;
  }
  return kPayLineHalo;
}

}  // namespace machine

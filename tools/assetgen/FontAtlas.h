// Bitmap fonts in the BMFont text format: "<name>.fnt" and its atlas
// "<name>_0.png", glyphs white with a dark edge so that a label's colour tints
// them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Lettering.h"

namespace assetgen {

// Writes the font into `dir`; returns the file names written, empty on failure.
std::vector<std::string> writeBitmapFont(const BitmapFont& font, const std::string& dir,
                                         Fonts& fonts);

// What a reader of a .fnt file needs to lay out text, read back from the file.
struct FontMetrics {
  int lineHeight = 0;
  int base = 0;
  int scaleW = 0;
  int scaleH = 0;
  std::string page;
  struct Char {
    int x, y, width, height, xoffset, yoffset, xadvance;
  };
  std::map<int, Char> chars;

  int width(std::string_view text) const;  // sum of advances
};
std::optional<FontMetrics> readFontMetrics(const std::string& path);

}  // namespace assetgen

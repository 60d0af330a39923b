#pragma once
// Bitmap fonts from BMFont text (.fnt) files, and their layout.
//
// The parser reads the info, common, page, char and kerning lines; unknown
// lines are skipped. A file without a usable common, page or char line gives
// no font (logged) rather than a half-read one; a char line with numbers no
// real font has (negative sizes, sizes, offsets or advances beyond 4096
// pixels, a page past 63) is skipped and logged, and so is the glyph. Layout
// needs no allocation: a label is measured and drawn from the glyph table
// directly.
//
// Layout rules: lines break at '\n'; with a wrap width > 0 a line also breaks
// at the last space that keeps it within the width (a word is never cut, so a
// word wider than the width stands alone on its line). The label is as wide
// as its widest line and as high as its lines; alignment places each line
// within that width.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Texture.h"
#include "engine/Types.h"

namespace engine {

struct Glyph {
  int x = 0, y = 0, width = 0, height = 0;
  int xoffset = 0, yoffset = 0, xadvance = 0;
  int page = 0;
};

struct BitmapFontData {
  int size = 0;
  int lineHeight = 0;
  int base = 0;
  std::vector<std::string> pageFiles;  // by page id
  std::unordered_map<std::uint32_t, Glyph> glyphs;
  std::unordered_map<std::uint64_t, int> kerning;  // (first << 32 | second) -> amount
};

// Null (and a log line naming the file) when the text is not a usable font.
std::optional<BitmapFontData> parseBitmapFont(std::string_view text, std::string_view fileName);

// Decodes one UTF-8 code point at text[i], advancing i; bad bytes give U+FFFD.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i);

class BitmapFont {
 public:
  BitmapFont(std::string name, BitmapFontData data, std::vector<TexturePtr> pages);

  const std::string& name() const { return name_; }
  int lineHeight() const { return data_.lineHeight; }
  const Glyph* glyph(std::uint32_t code) const;
  int kerning(std::uint32_t first, std::uint32_t second) const;
  const Texture* page(int id) const;

  // Width and height of the laid-out text.
  Size measure(std::string_view text, float wrapWidth) const;

  // Calls fn(page, source rect (texture pixels), lower-left corner in label
  // space (y up, origin at the label's lower left)) for each visible glyph.
  template <class Fn>
  void layout(std::string_view text, float wrapWidth, TextAlign align, Fn&& fn) const;

 private:
  // Finds the end of the line starting at begin; returns its width. next is
  // where the following line starts (npos at the end).
  float lineAt(std::string_view text, std::size_t begin, float wrapWidth, std::size_t& end,
               std::size_t& next) const;
  float advance(std::uint32_t code, std::uint32_t previous) const;

  std::string name_;
  BitmapFontData data_;
  std::vector<TexturePtr> pages_;
  Glyph ascii_[128] = {};
  bool hasAscii_[128] = {};
};

template <class Fn>
void BitmapFont::layout(std::string_view text, float wrapWidth, TextAlign align, Fn&& fn) const {
  const Size total = measure(text, wrapWidth);
  float top = total.height;
  std::size_t begin = 0;
  while (begin != std::string_view::npos) {
    std::size_t end = 0, next = 0;
    const float width = lineAt(text, begin, wrapWidth, end, next);
    float pen = align == TextAlign::Left     ? 0.f
                : align == TextAlign::Center ? (total.width - width) * 0.5f
                                             : total.width - width;
    std::uint32_t previous = 0;
    for (std::size_t i = begin; i < end;) {
      const std::uint32_t code = nextCodePoint(text, i);
      pen += static_cast<float>(kerning(previous, code));
      if (const Glyph* g = glyph(code)) {
        if (g->width > 0 && g->height > 0) {
          if (const Texture* tex = page(g->page)) {
            const Vec2 corner{pen + static_cast<float>(g->xoffset),
                              top - static_cast<float>(g->yoffset + g->height)};
            fn(*tex,
               Rect{static_cast<float>(g->x), static_cast<float>(g->y),
                    static_cast<float>(g->width), static_cast<float>(g->height)},
               corner);
          }
        }
        pen += static_cast<float>(g->xadvance);
      }
      previous = code;
    }
    top -= static_cast<float>(data_.lineHeight);
    begin = next;
  }
}

}  // namespace engine

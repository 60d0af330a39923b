/*
 * Turns BMFont text into glyph, page and kerning tables, then answers lookups and measures lines
 * from them. parseBitmapFont takes the text line by line, lets Fields split each line into pairs,
 * and returns data only after a last check of the whole. The BitmapFont constructor takes over
 * that data with the loaded pages and copies the ASCII glyphs into a flat array; the methods after
 * it only read. measure walks the text by feeding each line's next back to lineAt as the new
 * begin, and layout in the header repeats that walk, so both see the same breaks.
 */
#include "engine/BitmapFont.h"

#include <charconv>

#include "engine/io/Log.h"

namespace engine {
namespace {

// Splits "key=value key2="quoted value"" into pairs.
class Fields {
 public:
  explicit Fields(std::string_view line) : rest_(line) {}

  // Keys and values are views into the line given to the constructor, so they last only as long as
  // its text. The line's tag comes out first as a bare word: "page id=0" gives "page" with no
  // value, then "id" with "0".
  bool next(std::string_view& key, std::string_view& value) {
    skipSpaces();
    if (rest_.empty()) return false;
    const std::size_t eq = rest_.find('=');
    const std::size_t space = rest_.find_first_of(" \t");
    // A space before the next '=' means that '=' belongs to a later pair.
    if (eq == std::string_view::npos || (space != std::string_view::npos && space < eq)) {
      // A bare word: no value.
      const std::size_t end = space == std::string_view::npos ? rest_.size() : space;
      key = rest_.substr(0, end);
      value = {};
      rest_.remove_prefix(end);
      return true;
    }
    key = rest_.substr(0, eq);
    rest_.remove_prefix(eq + 1);
    if (!rest_.empty() && rest_.front() == '"') {
      const std::size_t close = rest_.find('"', 1);
      // An unclosed quote takes the rest of the line as its value.
      const std::size_t end = close == std::string_view::npos ? rest_.size() : close;
      value = rest_.substr(1, end - 1);
      rest_.remove_prefix(close == std::string_view::npos ? rest_.size() : close + 1);
    } else {
      const std::size_t end = std::min(rest_.find_first_of(" \t"), rest_.size());
      value = rest_.substr(0, end);
      rest_.remove_prefix(end);
    }
    return true;
  }

 private:
  void skipSpaces() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t'))
      rest_.remove_prefix(1);
  }
  std::string_view rest_;
};

// True only if the whole text is one number that fits an int. On failure out may still have
// changed: "12x" returns false but leaves 12 there, while "x" leaves out as it was.
bool toInt(std::string_view s, int& out) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Page ids and glyph numbers beyond these are not a real font. Keeping every
// number within +-kMaxGlyphExtent also keeps the layout's sums far from int
// overflow, whatever a damaged file says.
constexpr int kMaxPages = 64;
constexpr int kMaxGlyphExtent = 4096;

bool withinExtent(int v) {
  return v >= -kMaxGlyphExtent && v <= kMaxGlyphExtent;
}

}  // namespace

// Needs i < text.size(), as the first byte is read unchecked. The lead byte gives the number of
// continuation bytes, and each of those adds six bits: C3 A9 starts as 3, then 3 * 64 + 41 = 233,
// U+00E9.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  int extra = 0;
  std::uint32_t code = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    code = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text uses up all that is left, so callers' loops end
  // here.
  if (i + static_cast<std::size_t>(extra) >= text.size()) {
    i = text.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char cc = byte(i + static_cast<std::size_t>(k));
    if ((cc & 0xC0) != 0x80) {
      // Stops on the offending byte rather than after it, so that byte is decoded afresh by the
      // next call.
      i += static_cast<std::size_t>(k);
      return 0xFFFD;
    }
    code = (code << 6) | (cc & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return code;
}

std::optional<BitmapFontData> parseBitmapFont(std::string_view text, std::string_view fileName) {
  BitmapFontData data;
  bool sawCommon = false;
  int lineNo = 0;
  auto bad = [&](const char* what) {
    logWarning("bitmap font %.*s: line %d: %s", static_cast<int>(fileName.size()), fileName.data(),
               lineNo, what);
  };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Fields fields(line);
    std::string_view tag, ignored;
    if (!fields.next(tag, ignored)) continue;
    std::string_view key, value;
    if (tag == "info") {
      while (fields.next(key, value)) {
        if (key == "size") toInt(value, data.size);
      }
    } else if (tag == "common") {
      while (fields.next(key, value)) {
        if (key == "lineHeight") sawCommon = toInt(value, data.lineHeight);
        // The reset also discards a number that toInt stored before it failed. A bad base does not
        // cost the font, unlike a bad line height.
        if (key == "base" && (!toInt(value, data.base) || !withinExtent(data.base))) data.base = 0;
      }
    } else if (tag == "page") {
      int id = -1;
      std::string_view file;
      while (fields.next(key, value)) {
        if (key == "id") toInt(value, id);
        if (key == "file") file = value;
      }
      if (id < 0 || id >= kMaxPages || file.empty()) {
        bad("page line without a usable id and file");
        return std::nullopt;
      }
      // Pages may come in any order; ids that are skipped keep an empty file name.
      if (data.pageFiles.size() <= static_cast<std::size_t>(id)) data.pageFiles.resize(id + 1);
      data.pageFiles[static_cast<std::size_t>(id)] = std::string(file);
    } else if (tag == "char") {
      Glyph g;
      int id = -1;
      bool ok = true;
      while (fields.next(key, value)) {
        int v = 0;
        if (!toInt(value, v)) {
          // The value of "letter" is the character itself, so it is usually no number. Any other
          // value that is not an int spoils the whole char line.
          if (key != "letter") ok = false;
          continue;
        }
        if (key == "id")
          id = v;
        else if (key == "x")
          g.x = v;
        else if (key == "y")
          g.y = v;
        else if (key == "width")
          g.width = v;
        else if (key == "height")
          g.height = v;
        else if (key == "xoffset")
          g.xoffset = v;
        else if (key == "yoffset")
          g.yoffset = v;
        else if (key == "xadvance")
          g.xadvance = v;
        else if (key == "page")
          g.page = v;
      }
      if (!ok || id < 0 || g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0 ||
          g.width > kMaxGlyphExtent || g.height > kMaxGlyphExtent || !withinExtent(g.xoffset) ||
          !withinExtent(g.yoffset) || !withinExtent(g.xadvance) || g.page < 0 ||
          g.page >= kMaxPages) {
        bad("char line skipped (bad numbers)");
        continue;
      }
      // A repeated id replaces the earlier glyph.
      data.glyphs[static_cast<std::uint32_t>(id)] = g;
    } else if (tag == "kerning") {
      int first = -1, second = -1, amount = 0;
      while (fields.next(key, value)) {
        if (key == "first") toInt(value, first);
        if (key == "second") toInt(value, second);
        if (key == "amount") toInt(value, amount);
      }
      // Zero amounts need no entry, because a missing pair already reads as 0.
      if (first >= 0 && second >= 0 && amount != 0 && withinExtent(amount)) {
        data.kerning[(static_cast<std::uint64_t>(first) << 32) |
                     static_cast<std::uint32_t>(second)] = amount;
      }
    }
  }
  // The line height's range is checked only here, after all lines are read.
  if (!sawCommon || data.lineHeight <= 0 || data.lineHeight > kMaxGlyphExtent ||
      data.pageFiles.empty() || data.glyphs.empty()) {
    logWarning("bitmap font %.*s: not a usable BMFont text file", static_cast<int>(fileName.size()),
               fileName.data());
    return std::nullopt;
  }
  return data;
}

BitmapFont::BitmapFont(std::string name, BitmapFontData data, std::vector<TexturePtr> pages)
    : name_(std::move(name)), data_(std::move(data)), pages_(std::move(pages)) {
  for (std::uint32_t c = 0; c < 128; ++c) {
    const auto it = data_.glyphs.find(c);
    // Kept apart from the glyph itself, so that a glyph whose numbers are all zero still counts as
    // present.
    hasAscii_[c] = it != data_.glyphs.end();
    ascii_[c] = hasAscii_[c] ? it->second : Glyph{};
  }
}

// The pointer refers to storage inside this font and must not outlive it.
const Glyph* BitmapFont::glyph(std::uint32_t code) const {
  if (code < 128) return hasAscii_[code] ? &ascii_[code] : nullptr;
  const auto it = data_.glyphs.find(code);
  return it == data_.glyphs.end() ? nullptr : &it->second;
}

int BitmapFont::kerning(std::uint32_t first, std::uint32_t second) const {
  // Code 0 stands for "no previous character", which is how each line starts, so nothing is kerned
  // across a line break.
  if (data_.kerning.empty() || first == 0) return 0;
  const auto it = data_.kerning.find((static_cast<std::uint64_t>(first) << 32) | second);
  return it == data_.kerning.end() ? 0 : it->second;
}

const Texture* BitmapFont::page(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= pages_.size()) return nullptr;
  return pages_[static_cast<std::size_t>(id)].get();
}

// Must add up the same amounts as the pen in layout, or aligned lines would shift. A character
// without a glyph adds no advance of its own.
float BitmapFont::advance(std::uint32_t code, std::uint32_t previous) const {
  const Glyph* g = glyph(code);
  return static_cast<float>(kerning(previous, code) + (g ? g->xadvance : 0));
}

// With advances of 10, no kerning and wrapWidth 50, "ab cde" reaches 60 at 'e', so the line ends
// at the space (end 2, next 3) with width 20. next is always beyond begin, which keeps the
// callers' loops finite.
float BitmapFont::lineAt(std::string_view text, std::size_t begin, float wrapWidth,
                         std::size_t& end, std::size_t& next) const {
  float width = 0.f;
  std::uint32_t previous = 0;
  // The last space seen on this line, and the width of the line before it.
  std::size_t breakAt = std::string_view::npos;
  float widthAtBreak = 0.f;
  std::size_t i = begin;
  while (i < text.size()) {
    if (text[i] == '\n') {
      end = i;
      next = i + 1;
      return width;
    }
    const std::size_t at = i;
    const std::uint32_t code = nextCodePoint(text, i);
    const float w = advance(code, previous);
    // A space never triggers a wrap itself, even beyond the width; it only marks where a later
    // character may break the line.
    if (code == ' ') {
      breakAt = at;
      widthAtBreak = width;
    } else if (wrapWidth > 0.f && width + w > wrapWidth && breakAt != std::string_view::npos) {
      // The space at the break belongs to neither line and is not in the returned width.
      end = breakAt;
      next = breakAt + 1;
      return widthAtBreak;
    }
    width += w;
    previous = code;
  }
  end = text.size();
  next = std::string_view::npos;
  return width;
}

Size BitmapFont::measure(std::string_view text, float wrapWidth) const {
  float widest = 0.f;
  std::size_t lines = 0;
  std::size_t begin = 0;
  // Runs at least once, so empty text is one line high, and a trailing '\n' adds an empty last
  // line.
  while (begin != std::string_view::npos) {
    std::size_t end = 0, next = 0;
    widest = std::max(widest, lineAt(text, begin, wrapWidth, end, next));
    ++lines;
    begin = next;
  }
  return {widest, static_cast<float>(lines) * static_cast<float>(data_.lineHeight)};
}

}  // namespace engine

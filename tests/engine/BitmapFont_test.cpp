/*
 * Feeds small font descriptions to the parser and hand-built glyph tables to the layout code, and
 * checks what comes out. Parsing fails in two grades: a file without a usable line height, page or
 * glyph gives no font at all, while a single bad glyph or kerning entry is dropped and the rest
 * kept. The layout tests bypass the parser and use glyphs that advance 10, so widths can be
 * counted in tens. UTF-8 decoding is tested by itself.
 */
#include "engine/BitmapFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/Log.h"

namespace {

using namespace engine;

// Lines end in CRLF, so the parser has to cope with the carriage return. The space has no area but
// an advance of 9, and it still counts as one of the four glyphs.
constexpr std::string_view kGood =
    "info face=\"Arial\" size=32 bold=0 italic=0 charset=\"\" unicode=1\r\n"
    "common lineHeight=36 base=29 scaleW=256 scaleH=256 pages=1 packed=0\r\n"
    "page id=0 file=\"arial_0.png\"\r\n"
    "chars count=4\r\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=29 xadvance=9 page=0 chnl=15\r\n"
    "char id=65 x=10 y=0 width=20 height=24 xoffset=1 yoffset=5 xadvance=22 page=0 chnl=15\r\n"
    "char id=86 x=40 y=0 width=20 height=24 xoffset=0 yoffset=5 xadvance=21 page=0 chnl=15\r\n"
    "char id=233 x=70 y=0 width=12 height=30 xoffset=1 yoffset=0 xadvance=14 page=0 chnl=15\r\n"
    "kernings count=1\r\n"
    "kerning first=65 second=86 amount=-3\r\n";

TEST(BitmapFontParse, ReadsTheLinesTheLayoutNeeds) {
  const auto data = parseBitmapFont(kGood, "arial.fnt");
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->size, 32);
  EXPECT_EQ(data->lineHeight, 36);
  EXPECT_EQ(data->base, 29);
  ASSERT_EQ(data->pageFiles.size(), 1u);
  EXPECT_EQ(data->pageFiles[0], "arial_0.png");
  ASSERT_EQ(data->glyphs.size(), 4u);
  const Glyph& a = data->glyphs.at(65);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.width, 20);
  EXPECT_EQ(a.yoffset, 5);
  EXPECT_EQ(a.xadvance, 22);
  // The key packs the pair into 64 bits, first code in the high half and second in the low half,
  // so (65, 86) and (86, 65) are different entries.
  EXPECT_EQ(data->kerning.at((65ull << 32) | 86), -3);
}

TEST(BitmapFontParse, DamagedFilesGiveNoFontAndALogLine) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not a font", "\x89PNG\r\n\x1a\n garbage"},
      {"no common line", "page id=0 file=\"a.png\"\nchar id=65 x=0 y=0 width=1 height=1\n"},
      {"no page", "common lineHeight=10\nchar id=65 x=0 y=0 width=1 height=1\n"},
      {"page id out of range", "common lineHeight=10\npage id=99999 file=\"a.png\"\n"},
      {"no glyphs", "common lineHeight=10\npage id=0 file=\"a.png\"\n"},
      {"zero line height", "common lineHeight=0\npage id=0 file=\"a.png\"\nchar id=65 width=1\n"},
      {"line height past any font",
       "common lineHeight=2147483647\npage id=0 file=\"a.png\"\nchar id=65 width=1\n"},
  };
  for (const Case& c : cases) {
    // Made afresh for each case, because they all parse under the same file name.
    LogCapture log;
    EXPECT_FALSE(parseBitmapFont(c.text, "bad.fnt").has_value()) << c.name;
    EXPECT_GE(log.count("bad.fnt"), 1) << c.name;
  }
}

TEST(BitmapFontParse, SkipsAGlyphWithBadNumbersButKeepsTheRest) {
  const std::string text =
      "common lineHeight=10\npage id=0 file=\"a.png\"\n"
      "char id=65 x=0 y=0 width=5 height=5 xadvance=6\n"
      "char id=66 x=-4 y=0 width=5 height=5 xadvance=6\n"
      "char id=67 x=0 y=0 width=huge height=5 xadvance=6\n"
      "char id=68 x=0 y=0 width=5 height=5 xadvance=6 page=70\n"
      "char id=69 x=0 y=0 width=5 height=5 yoffset=2147483647 xadvance=6\n"
      "char id=70 x=0 y=0 width=5 height=5 xoffset=-2147483648 xadvance=6\n"
      "char id=71 x=0 y=0 width=5 height=5 xadvance=2147483647\n"
      "kerning first=65 second=65 amount=2147483647\n";
  LogCapture log;
  const auto data = parseBitmapFont(text, "part.fnt");
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->glyphs.size(), 1u);
  EXPECT_TRUE(data->kerning.empty());
  // Codes 66 to 71 are six dropped glyphs, matching six lines; the dropped kerning pair adds no
  // seventh.
  EXPECT_EQ(log.count("part.fnt"), 6);
}

TEST(Utf8, DecodesAndReplacesBrokenSequences) {
  struct Case {
    std::string text;
    std::vector<std::uint32_t> codes;
  };
  // C3 A9 decodes as (3 << 6) | 0x29 = 0xE9. A bad continuation byte is not swallowed: after C3
  // the bracket still comes out as its own code. FF and A are separate literals because A would
  // otherwise be read as another hex digit of the escape.
  const Case cases[] = {
      {"A\xc3\xa9", {65, 0xE9}},
      {"\xe2\x82\xac", {0x20AC}},
      {"\xc3", {0xFFFD}},        // cut short at the end
      {"\xc3(", {0xFFFD, '('}},  // bad continuation
      {"\xff"
       "A",
       {0xFFFD, 'A'}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> got;
    // The loop has no increment: nextCodePoint moves i itself, and must move it by at least one
    // byte even on broken input, or the loop would never end.
    for (std::size_t i = 0; i < c.text.size();) got.push_back(nextCodePoint(c.text, i));
    EXPECT_EQ(got, c.codes) << c.text;
  }
}

// Every glyph 10 wide advancing 10, line height 20, space advancing 10.
BitmapFont monospace() {
  BitmapFontData d;
  d.lineHeight = 20;
  d.pageFiles = {"p.png"};
  for (char c : std::string("abcdefghij0123456789 ")) {
    Glyph g;
    // The space gets no area but keeps its advance below, so it widens a line without having
    // anything to draw.
    g.width = c == ' ' ? 0 : 10;
    g.height = c == ' ' ? 0 : 20;
    g.xadvance = 10;
    d.glyphs[static_cast<std::uint32_t>(c)] = g;
  }
  // The page list is empty: measuring works from the numbers in the data alone.
  return BitmapFont("mono.fnt", std::move(d), {});
}

TEST(BitmapFontLayout, WrapsAtSpacesWithinTheWidthAndNeverCutsAWord) {
  const BitmapFont font = monospace();
  struct Case {
    const char* text;
    float wrap;
    Size size;
  };
  // A wrap of 0 means no wrapping. At 40, "abc def" would need 70, so it becomes two lines of 30,
  // and the space at the break adds no width. At 70 it fits exactly, so the limit is inclusive. An
  // empty text is still one line high.
  const Case cases[] = {
      {"abc", 0, {30, 20}},         {"abc def", 0, {70, 20}},   {"abc def", 40, {30, 40}},
      {"abc def gh", 70, {70, 40}}, {"abcdefgh", 40, {80, 20}},  // one long word stays whole
      {"12,345", 40, {50, 20}},                                  // ',' has no glyph: no advance
      {"ab\ncdef", 0, {40, 40}},    {"", 0, {0, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font.measure(c.text, c.wrap), c.size) << c.text << " / " << c.wrap;
  }
}

TEST(BitmapFontLayout, AlignsEachLineWithinTheWidestLine) {
  // Fonts without page textures lay out nothing visible; use the measure of
  // each line through alignment offsets on a font with a fake page instead.
  BitmapFontData d;
  d.lineHeight = 20;
  d.pageFiles = {"p.png"};
  Glyph g;
  g.width = 10;
  g.height = 20;
  g.xadvance = 10;
  for (char c : std::string("ab ")) d.glyphs[static_cast<std::uint32_t>(c)] = g;
  auto page = std::make_shared<Texture>(nullptr, nullptr, 64, 64, "p.png", Texture::Kind::Picture);
  const BitmapFont font("f.fnt", std::move(d), {page});
  struct Case {
    TextAlign align;
    // Lower left corner of each glyph, in text order. The short line moves by a share of the spare
    // width, 40 - 10 = 30: none of it, half (15) or all (30).
    std::vector<Vec2> corners;
  };
  // "aaaa\nb": lines 40 and 10 wide; the first line on top (y 20), the second at y 0.
  const Case cases[] = {
      {TextAlign::Left, {{0, 20}, {10, 20}, {20, 20}, {30, 20}, {0, 0}}},
      {TextAlign::Center, {{0, 20}, {10, 20}, {20, 20}, {30, 20}, {15, 0}}},
      {TextAlign::Right, {{0, 20}, {10, 20}, {20, 20}, {30, 20}, {30, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<Vec2> corners;
    font.layout("aaaa\nb", 0, c.align,
                [&](const Texture&, const Rect&, Vec2 corner) { corners.push_back(corner); });
    EXPECT_EQ(corners, c.corners) << static_cast<int>(c.align);
  }
}

}  // namespace

/*
 * Draws pictures, text, lines and rectangles through a Canvas on a 720 x 1280 screen, then checks
 * both the frame's draw records and pixels read back. A test hands paint() a drawing function,
 * which the paint layer holds while the harness runs one frame; the test then looks at the frame,
 * the screen, the log or the cache counters. Canvas positions count upwards from the lower left
 * corner, while SDL surfaces and rectangles count down from the top. Helpers build image files
 * byte by byte, so that a header can claim a size its data does not back, and a scoped SDL memory
 * hook measures the largest block a draw asks for.
 */
#include "engine/Canvas.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/testing/Harness.h"
#include "engine/testing/PaintLayer.h"
#include "engine/testing/Pictures.h"

namespace {

using namespace engine;

// gtest builds a new fixture for each test, so pictures, fonts and harness are set up afresh.
// Members are destroyed in reverse order, so the harness goes before the directory its assets are
// read from; keep assets declared first. The layer pointer is plain and deletes nothing.
class CanvasTest : public ::testing::Test {
 protected:
  // The files are written before the harness is given their directory. A failed ASSERT here makes
  // gtest skip the test body, so no test goes on to use a null harness or layer.
  void SetUp() override {
    // 40 x 20: left half red, right half blue.
    ASSERT_TRUE(testkit::writePicture(assets.path() + "halves.png", 40, 20, [](int x, int) {
      return x < 20 ? Color4B{255, 0, 0, 255} : Color4B{0, 0, 255, 255};
    }));
    ASSERT_TRUE(testkit::writeBitmapFont(assets.path(), "digits"));
    h = std::make_unique<testkit::Harness>(testkit::HarnessOptions{.assetsDir = assets.path()});
    layer = engine::testkit::showPaintLayer(*h);
  }
  // Replaces the layer's function and runs one frame. The function stays set afterwards, so a
  // lambda that captures a loop's locals by reference must be replaced by another paint() before
  // the harness steps again. An empty function leaves only the layer's child nodes to draw.
  void paint(std::function<void(Canvas&)> fn) {
    layer->paint = std::move(fn);
    h->step();
  }
  testkit::TempDir assets;
  std::unique_ptr<testkit::Harness> h;
  engine::testkit::PaintLayer* layer = nullptr;
};

// The lower left corner is pos - anchor * size * scale. In the fourth case the 40 x 20 picture
// becomes 80 x 60, and half of that taken from (100, 200) gives (60, 170).
TEST_F(CanvasTest, AnchorAndScalePlaceThePicture) {
  struct Case {
    Vec2 pos;
    Vec2 anchor;
    Vec2 scale;
    Vec2 lowerLeft;  // where the picture's lower left corner must land
  };
  const Case cases[] = {
      {{100, 200}, {0, 0}, {1, 1}, {100, 200}},
      {{100, 200}, {0.5f, 0.5f}, {1, 1}, {80, 190}},
      {{100, 200}, {1, 0.5f}, {1, 1}, {60, 190}},
      {{100, 200}, {0.5f, 0.5f}, {2, 3}, {60, 170}},  // scaled about the anchor
      {{100, 200}, {0, 0}, {2.25f, 2.6f}, {100, 200}},
  };
  for (const Case& c : cases) {
    paint(
        [&](Canvas& canvas) { canvas.sprite("halves.png", c.pos, c.anchor, {.scale = c.scale}); });
    const DrawRecord* r = h->frame().findPicture("halves.png");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->position, c.pos);
    EXPECT_EQ(r->anchor, c.anchor);
    EXPECT_FLOAT_EQ(r->scale.x, c.scale.x);
    EXPECT_FLOAT_EQ(r->scale.y, c.scale.y);
    // On the real screen: just inside the lower left corner is red, just
    // inside the lower right corner is blue, and just outside is black.
    const float w = 40 * c.scale.x, ht = 20 * c.scale.y;
    const Vec2 ll = c.lowerLeft;
    // The probes sit one pixel inside and one pixel outside the edges, so a placement that is off
    // by two pixels or more fails even where the draw record is right.
    EXPECT_EQ(*h->pixel({ll.x + 1, ll.y + 1}), (Color4B{255, 0, 0, 255})) << ll.x << "," << ll.y;
    EXPECT_EQ(*h->pixel({ll.x + w - 1, ll.y + ht - 1}), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(h->pixel({ll.x - 1, ll.y + 1})->r, 0);
    EXPECT_EQ(h->pixel({ll.x + 1, ll.y - 1})->r, 0);
  }
}

TEST_F(CanvasTest, RotationFlipAndTurnChangeWhereTheHalvesLand) {
  constexpr Color4B red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // Rotated a quarter turn clockwise about its centre (360, 640): left (red) goes on top.
  paint([](Canvas& c) { c.sprite("halves.png", {360, 640}, kAnchorCenter, {.rotation = 90}); });
  // Turned on its side the picture is 40 high and spans y 620 to 660, so the probes 15 above and
  // below the centre each fall well inside one half.
  EXPECT_EQ(*h->pixel({360, 655}), red);
  EXPECT_EQ(*h->pixel({360, 625}), blue);
  EXPECT_FLOAT_EQ(h->frame().findPicture("halves.png")->rotation, 90.f);
  // Mirrored left to right: blue on the left.
  paint([](Canvas& c) { c.sprite("halves.png", {360, 640}, kAnchorCenter, {.flipX = true}); });
  EXPECT_EQ(*h->pixel({345, 640}), blue);
  EXPECT_EQ(*h->pixel({375, 640}), red);

  // A node turned about its vertical axis is drawn narrower by cos(turn); past
  // 270 degrees its front faces the screen again.
  struct Case {
    float turn;
    float scaleX;
  };
  const Case cases[] = {{0, 1}, {60, 0.5f}, {300, 0.5f}};
  for (const Case& c : cases) {
    auto card = Sprite::create("halves.png");
    card->setPosition({360, 640});
    card->setTurn(c.turn);
    layer->addChild(card);
    // The empty function drops the mirrored sprite of the previous paint. The card is then the
    // only halves.png in the frame, which findPicture and the edge probes below depend on.
    paint({});
    EXPECT_NEAR(h->frame().findPicture("halves.png")->scale.x, c.scaleX, 1e-5) << c.turn;
    // At a turn of 60 the half width is 20 * 0.5 = 10, so x 351 is just inside the red half and x
    // 349 just outside the card.
    EXPECT_EQ(*h->pixel({360 - 20 * c.scaleX + 1, 640}), red) << c.turn;
    EXPECT_EQ(h->pixel({360 - 20 * c.scaleX - 1, 640})->r, 0) << c.turn;
    // Taken off again so that the next case's frame holds one card and not two.
    card->removeFromParent();
  }
}

// The largest single allocation SDL makes while one of these lives: the
// software renderer's scratch surfaces for scaled and turned blits.
class LargestSdlAllocation {
 public:
  // SDL takes plain function pointers, so the wrappers are lambdas without captures and their
  // state is static. Only one instance may live at a time: a second would save the wrappers as the
  // originals, and each wrapper would then call itself without end.
  LargestSdlAllocation() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    largest_ = 0;
    SDL_SetMemoryFunctions([](size_t n) { return note(n), malloc_(n); },
                           [](size_t n, size_t size) { return note(n * size), calloc_(n, size); },
                           [](void* p, size_t n) { return note(n), realloc_(p, n); },
                           [](void* p) { free_(p); });
  }
  // The wrappers pass each request on to the saved functions, so a block obtained while they were
  // installed can be freed normally after they are gone.
  ~LargestSdlAllocation() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
  std::size_t bytes() const { return largest_; }

 private:
  // Keeps the maximum, not a sum: many small blocks do not add up, and a realloc counts with its
  // whole new size.
  static void note(std::size_t n) { largest_ = std::max<std::size_t>(largest_, n); }
  static inline SDL_malloc_func malloc_ = nullptr;
  static inline SDL_calloc_func calloc_ = nullptr;
  static inline SDL_realloc_func realloc_ = nullptr;
  static inline SDL_free_func free_ = nullptr;
  static inline std::size_t largest_ = 0;
};

TEST_F(CanvasTest, PicturesScaledFarPastTheScreenCostAboutAScreen) {
  constexpr Color4B red{255, 0, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
  struct Probe {
    Vec2 at;
    Color4B colour;
  };
  struct Case {
    const char* name;
    Vec2 pos;
    DrawOptions options;
    std::vector<Probe> probes;
  };
  // halves.png: red left, blue right. Scaled 100 it is 4000 x 2000 on screen.
  const Case cases[] = {
      {"centred", {360, 640}, {.scale = {100, 100}}, {{{340, 640}, red}, {{380, 640}, blue}}},
      {"quarter turn",
       {360, 640},
       {.scale = {100, 100}, .rotation = 90},
       {{{360, 900}, red}, {{360, 300}, blue}}},
      {"mirrored",
       {360, 640},
       {.scale = {100, 100}, .flipX = true},
       {{{380, 640}, red}, {{340, 640}, blue}}},
      // The halves meet on the line through the centre, turned 30 degrees clockwise.
      {"turned",
       {360, 640},
       {.scale = {100, 100}, .rotation = 30},
       {{{273, 690}, red}, {{447, 590}, blue}}},
      {"corner far away",
       {-1900, -900},
       {.scale = {100, 100}},
       {{{50, 50}, blue}, {{150, 50}, black}, {{50, 150}, black}}},
      {"over the right edge",
       {700, 640},
       {.scale = {3, 3}},
       {{{690, 640}, red}, {{710, 640}, blue}, {{690, 675}, black}}},
      {"past the screen", {-3000, 640}, {.scale = {100, 100}}, {{{360, 640}, black}}},
  };
  // The probes follow from half sizes of 2000 x 1000 at scale 100. The far corner case puts the
  // picture's upper right corner at (-1900 + 2000, -900 + 1000) = (100, 100), so (50, 50) is blue
  // and the points beyond it in x or y are black. The 30 degree case probes 100 pixels either side
  // of the centre along the turned long axis: 100 * cos 30 is about 87 and 100 * sin 30 is 50.
  for (const Case& c : cases) {
    // Built anew for each case and before the paint, so the largest block belongs to this case
    // alone.
    const LargestSdlAllocation sdl;
    paint([&](Canvas& canvas) { canvas.sprite("halves.png", c.pos, kAnchorCenter, c.options); });
    // A turned blit goes through two scratch surfaces a little larger than the screen.
    EXPECT_LT(sdl.bytes(), 6u * 720 * 1280 * 4) << c.name;
    for (const Probe& p : c.probes) {
      EXPECT_EQ(*h->pixel(p.at), p.colour) << c.name << " at " << p.at.x << "," << p.at.y;
    }
  }
}

TEST_F(CanvasTest, NumbersThatAreNotNumbersDrawNothingAndSayItOnce) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  LogCapture log;
  // Each entry puts a NaN or an infinity into a different argument: position, scale and rotation
  // of a sprite, position of a label, scale of a bitmap label, size of a rectangle and width of a
  // line.
  const std::function<void(Canvas&)> draws[] = {
      [&](Canvas& c) {
        c.sprite("halves.png", {nan, 640});
      },
      [&](Canvas& c) {
        c.sprite("halves.png", {360, 640}, kAnchorCenter, {.scale = {inf, 1}});
      },
      [&](Canvas& c) {
        c.sprite("halves.png", {360, 640}, kAnchorCenter, {.rotation = nan});
      },
      [&](Canvas& c) {
        c.label("Arial", 30, "25", {360, inf});
      },
      [&](Canvas& c) {
        c.bmLabel("digits.fnt", "25", {360, 640}, kAnchorCenter, kWhite, nan);
      },
      [&](Canvas& c) {
        c.fillRect({0, 0}, {nan, 1280}, {255, 255, 255, 255});
      },
      [&](Canvas& c) {
        c.setLineWidth(inf);
        c.line({0, 640}, {720, 640});
      },
  };
  for (const auto& draw : draws) {
    paint(draw);
    paint(draw);
    // The centre and two opposite corners would catch a bad size that had been clamped to the
    // whole screen instead of dropped.
    for (const Vec2 p : {Vec2{360, 640}, Vec2{5, 5}, Vec2{715, 1275}}) {
      EXPECT_EQ(*h->pixel(p), (Color4B{0, 0, 0, 255}));
    }
  }
  // One message for all seven kinds of call over fourteen frames: the notice is given once
  // altogether, not once per call or per argument.
  EXPECT_EQ(log.count("not a number"), 1);
  paint([](Canvas& c) { c.sprite("halves.png", {360, 640}); });
  EXPECT_EQ(*h->pixel({350, 640}), (Color4B{255, 0, 0, 255})) << "later drawing is unharmed";
}

TEST_F(CanvasTest, BoxedLabelAlignsItsTextInsideTheBox) {
  // Counts lit pixels in the columns from..to-1, not columns, over the 50 rows of the box. The
  // callers only ask whether the count is above zero.
  auto litColumns = [&](int from, int to) {
    int lit = 0;
    for (int x = from; x < to; ++x) {
      for (int y = 100; y < 150; ++y)
        lit += h->pixel({static_cast<float>(x), static_cast<float>(y)})->r > 0;
    }
    return lit;
  };
  struct Case {
    TextAlign align;
    bool litLeft, litMiddle, litRight;
  };
  const Case cases[] = {{TextAlign::Left, true, false, false},
                        {TextAlign::Center, false, true, false},
                        {TextAlign::Right, false, false, true}};
  for (const Case& c : cases) {
    // The box covers x 100 to 400. The three strips checked below are 40 wide, at its left end,
    // around its middle at 250 and at its right end, and the short text must light exactly one of
    // them.
    paint([&](Canvas& canvas) {
      canvas.label("Arial", 30, "ii", {100, 100}, kAnchorBottomLeft, kWhite, {},
                   {.width = 300, .height = 50, .align = c.align});
    });
    const DrawRecord* r = h->frame().findText("ii");
    ASSERT_NE(r, nullptr);
    // The record holds the position passed for the box, whatever the alignment does to the glyphs
    // inside it.
    EXPECT_EQ(r->position, (Vec2{100, 100}));
    EXPECT_EQ(litColumns(100, 140) > 0, c.litLeft) << static_cast<int>(c.align);
    EXPECT_EQ(litColumns(230, 270) > 0, c.litMiddle) << static_cast<int>(c.align);
    EXPECT_EQ(litColumns(360, 400) > 0, c.litRight) << static_cast<int>(c.align);
  }
}

TEST_F(CanvasTest, DrawsInCallOrderWithTintAndOpacity) {
  paint([](Canvas& c) {
    c.sprite("halves.png", {0, 0}, kAnchorBottomLeft, {.opacity = 128, .color = {255, 255, 0}});
    c.label("Arial", 30, "25", {518, 100}, kAnchorCenter, kBlack);
    c.setDrawColor({255, 0, 0, 255});
    c.setLineWidth(6);
    c.line({53, 376}, {670, 376});
    c.bmLabel("digits.fnt", "1,234", {640, 672}, {1, 0.5f}, {255, 255, 0}, 1.2f);
  });
  // The records come in call order, so they can be checked by index. Setting the draw colour and
  // the line width adds no record: six calls leave four.
  const auto& draws = h->frame().draws;
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].kind, DrawKind::Picture);
  EXPECT_EQ(draws[0].opacity, 128);
  EXPECT_EQ(draws[0].color, (Color3B{255, 255, 0}));
  EXPECT_EQ(draws[1].text, "25");
  EXPECT_EQ(draws[1].color, kBlack);
  EXPECT_EQ(draws[2].name, "line");
  EXPECT_EQ(draws[3].text, "1,234");
  EXPECT_EQ(draws[3].name, "digits.fnt");
  EXPECT_FLOAT_EQ(draws[3].scale.x, 1.2f);
  // The 6-pixel line really is 6 pixels thick on screen.
  EXPECT_EQ(*h->pixel({300, 378}), (Color4B{255, 0, 0, 255}));
  // Centred on y 376, the line covers 373 to 379. Both 374 and 378 are inside and 381 is clear of
  // it.
  EXPECT_EQ(*h->pixel({300, 374}), (Color4B{255, 0, 0, 255}));
  EXPECT_EQ(h->pixel({300, 381})->r, 0);
}

TEST_F(CanvasTest, BitmapLabelIsAnchoredOnItsMeasuredBox) {
  // Glyphs 10 wide advancing 12; line height 20: "12" is 24 x 20.
  paint([](Canvas& c) { c.bmLabel("digits.fnt", "12", {100, 100}, {1, 0.5f}, kWhite); });
  // With its right middle at (100, 100) the box spans x 76 to 100 and y 90 to 110. The width
  // counts the full advance of the last glyph: were it measured as 22, the text would start at 78
  // and the probe at 77 would be black.
  EXPECT_EQ(*h->pixel({100 - 24 + 1, 100}), (Color4B{255, 255, 255, 255}));  // first glyph
  EXPECT_EQ(h->pixel({100 - 24 + 11, 100})->r, 0);  // the gap between glyphs
  EXPECT_EQ(h->pixel({100 + 1, 100})->r, 0);        // right of the anchor
  EXPECT_EQ(h->pixel({100 - 24 + 1, 111})->r, 0);   // above the line
}

TEST_F(CanvasTest, MissingOrDamagedPicturesAndFontsDrawPlaceholdersAndLogOnce) {
  // The real PNG signature comes first, so the file looks like a PNG until its contents are read.
  // Each of these streams is a temporary, closed and flushed at the end of its statement, before a
  // frame can open the file.
  std::ofstream(assets.path() + "broken.png") << "\x89PNG\r\n\x1a\n and then nothing a picture has";
  std::ofstream(assets.path() + "broken.fnt") << "info face=x\ncommon lineHeight=banana\n";
  // The metrics here can be read, and character 55 is the "7" drawn below, so what fails is the
  // page picture alone.
  std::ofstream(assets.path() + "pageless.fnt")
      << "common lineHeight=20\npage id=0 file=\"broken.png\"\nchar id=55 width=5 height=5\n";
  struct Case {
    const char* picture;
    const char* font;
  };
  const Case cases[] = {
      {"nowhere.png", "nowhere.fnt"},  // missing
      {"broken.png", "broken.fnt"},    // there, but not a picture or a font
      {"broken.png", "pageless.fnt"},  // a font whose page is not a picture
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      paint([&](Canvas& canvas) {
        canvas.sprite(c.picture, {360, 640});
        canvas.bmLabel(c.font, "7", {100, 100});
      });
      SCOPED_TRACE(std::string(c.picture) + " " + c.font + " frame " + std::to_string(i));
      const DrawRecord* r = h->frame().findPicture(c.picture);
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(r->placeholder);
      EXPECT_NE(h->frame().findText("7"), nullptr) << "drawn with a TTF font instead";
      const Color4B mid = *h->pixel({360, 640});
      EXPECT_EQ(mid, (Color4B{255, 0, 255, 255})) << "a visible magenta box";
      // Only the font's name is looked for, because the last two cases share broken.png: it was
      // already reported in the second case and stays quiet in the third.
      if (i == 0) {  // the first frame says what is wrong
        EXPECT_TRUE(std::any_of(h->frame().logLines.begin(), h->frame().logLines.end(),
                                [&](const std::string& l) { return l.find(c.font) != l.npos; }));
        continue;
      }
      for (const auto& line : h->frame().logLines) {
        EXPECT_EQ(line.find(c.picture), std::string::npos) << "logged once: " << line;
        EXPECT_EQ(line.find(c.font), std::string::npos) << "logged once: " << line;
      }
    }
  }
}

// PNG chunks carry a CRC-32 of their type and data.
std::uint32_t crc32(const std::string& bytes) {
  // The usual reflected CRC-32: start from all ones, take the low bit first, complement at the
  // end.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    // Without the cast a byte such as 0x89 would be negative where char is signed, and its sign
    // extension would disturb the upper 24 bits.
    crc ^= static_cast<unsigned char>(ch);
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied or masked out without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its numbers with the high byte first; each cast keeps the low 8 bits of the shifted
// value. 20000 is 0x4E20 and becomes 00 00 4E 20.
std::string bigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A PNG header claiming width x height RGBA pixels, and no pixels after it.
std::string claimingPng(std::uint32_t width, std::uint32_t height) {
  // The length counts the data only, while the checksum covers type and data but not the length.
  // An empty IDAT therefore still gets a valid checksum.
  auto chunk = [](const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           bigEndian(crc32(type + data));
  };
  // The explicit length is needed because the literal holds zero bytes; without it the string
  // would end after the second byte and the header would be three bytes short.
  const std::string ihdr = bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") +
         chunk("IEND", "");
}

// A JPEG whose frame header claims width x height, after an application segment.
std::string claimingJpeg(std::uint32_t width, std::uint32_t height) {
  auto be16 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // A JPEG segment's length includes its own two bytes: 2 + 14 = 16 for the application segment
  // and 2 + 1 + 2 + 2 + 4 = 11 for the frame header. Height comes before width. No tables or scan
  // follow, so there is nothing to decode.
  return std::string("\xFF\xD8\xFF\xE0", 4) + be16(16) +
         std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) + std::string("\xFF\xC0", 2) +
         be16(11) + "\x08" + be16(height) + be16(width) + std::string("\x01\x01\x11\0", 4) +
         std::string("\xFF\xD9", 2);
}

// A grey JPEG that a decoder reads up to its pixels: `comments` comment segments, the tables,
// a frame header claiming width x height, and a scan.
std::string jpegAfterComments(int comments, std::uint32_t width, std::uint32_t height) {
  auto be16 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  std::string bytes("\xFF\xD8", 2);
  // Each comment segment is exactly 5 bytes: marker, a length of 3 and one character. The cases
  // that cut this file short count on that size.
  for (int i = 0; i < comments; ++i) bytes += std::string("\xFF\xFE\x00\x03x", 5);
  bytes += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');  // quantisation
  bytes += std::string("\xFF\xC0\x00\x0B\x08", 5) + be16(height) + be16(width) +
           std::string("\x01\x01\x11\x00", 4);
  // One-code Huffman tables, DC and AC: the code 0 for the symbol 0.
  for (const char table : {'\x00', '\x10'}) {
    // The length 0x14 is 20: two bytes for itself, one for the table's class and number, sixteen
    // code counts and one symbol. The counts give one code of length 1 and none longer.
    bytes += std::string("\xFF\xC4\x00\x14", 4) + table + '\x01' + std::string(15, '\0') + '\0';
  }
  // Zero bits decode as symbol 0 in both tables, which is no DC change and then the end of the
  // block, so an 8 x 8 block takes 2 bits. A 16 x 8 picture needs 4 of the 128 bits supplied here.
  bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + std::string(16, '\0');
  return bytes + std::string("\xFF\xD9", 2);
}

TEST_F(CanvasTest, APictureClaimingAnEnormousSizeIsRefusedBeforeItIsDecoded) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The two cut files are measured in bytes. nosize.jpg keeps 2 + 20 * 5 = 102, the start marker
  // and all the comments, and then ends; cut.jpg keeps 2 + 3 * 5 + 3 = 20 and so breaks off inside
  // the length of its table segment.
  const Case cases[] = {
      {"huge.png", claimingPng(20000, 20000)},
      {"wide.png", claimingPng(1u << 30, 1)},
      {"huge.jpg", claimingJpeg(20000, 20000)},
      // The frame header behind more segments than a scan that gives up would read.
      {"late.jpg", jpegAfterComments(1500, 20000, 20000)},
      {"zero.png", claimingPng(0, 10)},
      // No size to read: refused, not left to a decoder.
      {"nosize.jpg", jpegAfterComments(20, 1, 1).substr(0, 2 + 20 * 5) + "\xFF\xD9"},
      {"cut.jpg", jpegAfterComments(3, 8, 8).substr(0, 2 + 3 * 5 + 3)},
      {"notapicture.png", "GIF89a\x10\x00\x10\x00"},
  };
  // Each case gets its own log and memory hook, so one refusal message and one allocation limit
  // are checked per file.
  for (const Case& c : cases) {
    std::ofstream(assets.path() + c.name, std::ios::binary) << c.bytes;
    LogCapture log;
    const LargestSdlAllocation sdl;
    paint([&](Canvas& canvas) { canvas.sprite(c.name, {360, 640}); });
    EXPECT_TRUE(h->frame().findPicture(c.name)->placeholder) << c.name;
    // 64 MiB leaves ample room for the screen's own buffers, while decoding 20000 x 20000 at 4
    // bytes a pixel would ask for 1.6 GB.
    EXPECT_LT(sdl.bytes(), std::size_t{64} << 20) << c.name;
    EXPECT_EQ(log.count(c.name), 1) << c.name;
  }
  // Real pictures of an ordinary size still load, and so does a small JPEG behind many segments.
  ASSERT_TRUE(testkit::writeSolidPicture(assets.path() + "fine.png", 1000, 2000, {0, 0, 0, 255}));
  // The same 1500 comments as late.jpg with a small frame size, which shows that late.jpg is
  // refused for its size and not for its many segments.
  std::ofstream(assets.path() + "fine.jpg", std::ios::binary) << jpegAfterComments(1500, 16, 8);
  paint([](Canvas& canvas) {
    canvas.sprite("fine.png", {360, 640});
    canvas.sprite("fine.jpg", {360, 640});
  });
  EXPECT_FALSE(h->frame().findPicture("fine.png")->placeholder);
  const DrawRecord* jpeg = h->frame().findPicture("fine.jpg");
  ASSERT_NE(jpeg, nullptr);
  EXPECT_FALSE(jpeg->placeholder);
}

// The design screen's pixels, top row first.
std::vector<std::uint32_t> screenPixels(RenderDevice& device) {
  // The surface belongs to the caller and is freed below; a null one gives an empty vector.
  SDL_Surface* shot = device.readScreen();
  std::vector<std::uint32_t> pixels;
  if (!shot) return pixels;
  for (int y = 0; y < shot->h; ++y) {
    // Rows are found through the pitch, since a surface may pad them, and are joined without the
    // padding so that two screens compare as plain vectors.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const Uint8*>(shot->pixels) + y * shot->pitch);
    pixels.insert(pixels.end(), row, row + shot->w);
  }
  SDL_FreeSurface(shot);
  return pixels;
}

TEST_F(CanvasTest, APictureDrawnAtOneSizeIsStretchedOnceAndShowsTheRenderersOwnPixels) {
  // A pattern that shows any change of the source pixels picked: every texel differs.
  auto pattern = [](int x, int y) {
    return Color4B{static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(y * 53),
                   static_cast<std::uint8_t>(x * 7 ^ y * 13), 255};
  };
  ASSERT_TRUE(testkit::writePicture(assets.path() + "pattern.png", 53, 31, pattern));
  SDL_Surface* png = IMG_Load((assets.path() + "pattern.png").c_str());
  ASSERT_NE(png, nullptr);
  // JPEG changes the colours a little, which does no harm: the expected screen is made from the
  // same saved file, not from the pattern function.
  ASSERT_EQ(IMG_SaveJPG(png, (assets.path() + "pattern.jpg").c_str(), 90), 0);
  SDL_FreeSurface(png);
  ASSERT_TRUE(testkit::writePicture(assets.path() + "edges.png", 53, 31, [&](int x, int y) {
    Color4B c = pattern(x, y);
    c.a = static_cast<std::uint8_t>((x * 29 + y * 17) % 256);  // every kind of edge
    return c;
  }));

  struct Case {
    const char* picture;
    Vec2 lowerLeft;
    Vec2 scale;
    std::uint8_t opacity;
  };
  const Case cases[] = {
      {"pattern.jpg", {17, 300}, {1.35f, 1.35f}, 255},  // on the screen
      // Over the top edge by 1.2 pixels, as the sea is.
      {"pattern.jpg", {0, 1280 + 1.2f - 31 * 2.6f}, {2.25f, 2.6f}, 255},
      {"pattern.jpg", {40, 500}, {2.6f, 1.7f}, 128},             // half seen through
      {"edges.png", {-0.5f, 700}, {1.35f, 3.1f}, 255},           // with alpha, over the left edge
      {"edges.png", {720.7f - 53 * 4, 20.4f}, {4.f, 2.f}, 200},  // over the right edge
  };
  RenderDevice& device = h->director().backend().device();
  SDL_Renderer* renderer = device.renderer();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.picture << " at " << c.lowerLeft.x << "," << c.lowerLeft.y);
    auto draw = [&](Canvas& canvas) {
      // A known background on the whole screen, because translucent pixels mix with it. The
      // comparison below clears to the same colour.
      canvas.fillRect({0, 0}, {720, 1280}, {30, 60, 90, 255});
      canvas.sprite(c.picture, c.lowerLeft, kAnchorBottomLeft,
                    {.scale = c.scale, .opacity = c.opacity});
    };
    paint(draw);
    // Read after the first frame, which may create the stretched copy; the two further frames must
    // not create another texture.
    const auto created = device.texturesCreated();
    paint(draw);
    paint(draw);
    EXPECT_EQ(device.texturesCreated(), created) << "the stretched copy is kept";
    const std::vector<std::uint32_t> ours = screenPixels(device);

    // The same picture stretched by the renderer itself.
    SDL_Surface* file = IMG_Load((assets.path() + c.picture).c_str());
    ASSERT_NE(file, nullptr);
    SDL_Texture* plain = SDL_CreateTextureFromSurface(renderer, file);
    // SDL's y runs down from the top edge, so the top is 1280 - lower edge - height. For the
    // picture over the top edge the height is 31 * 2.6 = 80.6 and the lower edge 1200.6, which
    // gives -1.2.
    const SDL_FRect dest{c.lowerLeft.x, 1280.f - c.lowerLeft.y - 31.f * c.scale.y, 53.f * c.scale.x,
                         31.f * c.scale.y};
    SDL_FreeSurface(file);
    SDL_SetRenderDrawColor(renderer, 30, 60, 90, 255);
    SDL_RenderClear(renderer);
    // Blending and opacity have to match what the canvas applied, or the translucent cases would
    // differ for reasons other than the stretching.
    SDL_SetTextureBlendMode(plain, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(plain, c.opacity);
    SDL_RenderCopyF(renderer, plain, nullptr, &dest);
    SDL_DestroyTexture(plain);
    const std::vector<std::uint32_t> theirs = screenPixels(device);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);
  }
}

TEST_F(CanvasTest, RemovedTextureIsFreedUnlessANodeStillHoldsIt) {
  TextureCache& cache = h->director().textureCache();
  // A weak pointer watches the texture without keeping it alive, so it expires as soon as the last
  // owner lets go.
  std::weak_ptr<Texture> weak = cache.addImage("halves.png");
  const auto live = h->director().backend().device().texturesLive();
  EXPECT_TRUE(cache.removeTexture("halves.png"));
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(h->director().backend().device().texturesLive(), live - 1);
  // Nothing is stored under the name any more, and the return value says so.
  EXPECT_FALSE(cache.removeTexture("halves.png"));

  auto sprite = Sprite::create("halves.png");
  weak = sprite->texture();
  // The cache gives up its share here, but the sprite still has one; the texture goes only with
  // the sprite.
  cache.removeTexture("halves.png");
  EXPECT_FALSE(weak.expired()) << "the sprite still shows it";
  sprite.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(CanvasTest, SteadyFramesLoadNoPictureAndRenderNoText) {
  auto frameWith = [](int n) {
    // n is captured by value because the returned function outlives the call that made it.
    return [n](Canvas& c) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", n % 5);
      c.sprite("halves.png", {10, 10});
      c.label("Arial", 30, text, {100, 100});
      c.label("Arial", 30, text, {200, 100}, kAnchorCenter, {255, 0, 0});  // colour is not a key
    };
  };
  for (int i = 0; i < 5; ++i) paint(frameWith(i));
  const std::uint64_t loaded = h->director().textureCache().filesLoaded();
  const std::uint64_t rendered = h->director().text().stats().rasterised;
  // Ten labels in five frames but only five distinct strings, "0" to "4". Neither position nor
  // colour causes a second rendering, and the 45 frames that follow reuse all five.
  EXPECT_EQ(rendered, 5u);
  for (int i = 5; i < 50; ++i) paint(frameWith(i));
  EXPECT_EQ(h->director().textureCache().filesLoaded(), loaded);
  EXPECT_EQ(h->director().text().stats().rasterised, rendered);
}

TEST_F(CanvasTest, TextCacheStaysBoundedWhenNumbersKeepChanging) {
  h->director().text().setCapacity(8);
  for (int i = 0; i < 100; ++i) {
    paint([i](Canvas& c) { c.label("Arial", 20, std::to_string(i), {100, 100}); });
  }
  const TextStats s = h->director().text().stats();
  // A hundred different strings pass through eight slots: each is rendered once, and older entries
  // make way.
  EXPECT_LE(s.entries, 8u);
  EXPECT_EQ(s.rasterised, 100u);
  EXPECT_NE(h->frame().findText("99"), nullptr);
}

TEST_F(CanvasTest, HugeTextsAreCutToWhatATextureHoldsAndRenderedOnce) {
  TextSystem& text = h->director().text();
  const std::string line(200000, 'W');
  std::string words;
  while (words.size() < 200000) words += "win ";
  struct Case {
    const char* name;
    // A reference, so the long strings are not copied into the table; they must outlive it.
    const std::string& text;
    float wrap;
  };
  const Case cases[] = {{"one line", line, 0.f}, {"wrapped", words, 560.f}};
  for (const Case& c : cases) {
    LogCapture log;
    const LargestSdlAllocation sdl;
    const auto before = text.stats().rasterised;
    for (int frame = 0; frame < 3; ++frame) {
      paint([&](Canvas& canvas) {
        canvas.label("Arial", 30, c.text, {0, 640}, {0.f, 0.5f}, kWhite, {}, {.width = c.wrap});
      });
    }
    // The same font, size, text, wrap width and alignment as the label, so this is answered from
    // the cache. The count checked below takes in this call and the three frames together.
    const TextSystem::Rendered r = text.render("Arial", 30, c.text, c.wrap, TextAlign::Left);
    ASSERT_NE(r.texture, nullptr) << c.name;
    EXPECT_LE((*r.texture)->width(), kMaxTextExtent) << c.name;
    EXPECT_LE((*r.texture)->height(), kMaxTextExtent) << c.name;
    EXPECT_LT(sdl.bytes(), std::size_t{64} << 20) << c.name;
    EXPECT_EQ(text.stats().rasterised, before + 1) << c.name;
    EXPECT_EQ(log.count("cut to"), 1) << c.name;
    int lit = 0;  // over a few lines' height: a row alone may fall between two lines
    // The label's left middle is at (0, 640), so the start of the text lies against the left edge.
    // Every second pixel of a 40 x 80 patch is sampled, 800 points in all.
    for (float y = 600; y < 680; y += 2) {
      for (float x = 0; x < 40; x += 2) lit += h->pixel({x, y})->r > 0 ? 1 : 0;
    }
    EXPECT_GT(lit, 0) << c.name << ": the start of the text shows";
  }
}

TEST_F(CanvasTest, TextTheFontCannotRenderIsTriedOnce) {
  LogCapture log;
  const auto before = h->director().text().stats().rasterised;
  for (int frame = 0; frame < 3; ++frame) {
    paint([](Canvas& c) { c.label("Arial", 30, "\xE2\x80\x8B", {100, 100}); });  // zero width
  }
  // The failed attempt counts as one rendering and is remembered; otherwise the count and the
  // message would grow with each frame.
  EXPECT_EQ(h->director().text().stats().rasterised, before + 1);
  EXPECT_EQ(log.count("cannot render"), 1);
  EXPECT_NE(h->frame().findText("\xE2\x80\x8B"), nullptr) << "still recorded as drawn";
}

TEST_F(CanvasTest, LabelNodesKeepTheirTextAcrossEvictions) {
  h->director().text().setCapacity(2);
  auto label = Label::createTTF("kept", "Arial", 24);
  layer->addChild(label);
  // Ten other strings in the same font and size go through a cache of two entries, enough to push
  // out "kept" unless its node holds on to it.
  for (int i = 0; i < 10; ++i) {
    paint([i](Canvas& c) { c.label("Arial", 24, std::to_string(i), {100, 100}); });
  }
  EXPECT_NE(h->frame().findText("kept"), nullptr);
  EXPECT_GT(label->contentSize().width, 0.f);
}

TEST_F(CanvasTest, ScreenshotIsAFullSizeNonBlankPicture) {
  paint([](Canvas& c) { c.sprite("halves.png", {360, 640}, kAnchorCenter, {.scale = {4, 4}}); });
  const std::string path = h->writableDir() + "shot.png";
  ASSERT_TRUE(h->screenshot(path));
  SDL_Surface* shot = IMG_Load(path.c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, 720);
  EXPECT_EQ(shot->h, 1280);
  // The saved file may load in another pixel layout. RGBA32 puts red at byte 0 and blue at byte 2
  // on either byte order, which the count below relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
  int lit = 0;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) lit += row[x * 4] > 0 || row[x * 4 + 2] > 0;
  }
  // At four times its size the picture is 160 x 80 and covers whole pixels, x 280 to 440 and y 600
  // to 680, so the count is exact, with no blurred edge.
  EXPECT_EQ(lit, 160 * 80);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(shot);
}

TEST_F(CanvasTest, TtfLabelsFindSystemFontsAndSayWhenTheyCannot) {
  EXPECT_EQ(systemFontFile("Arial"), "DejaVuSans.ttf");
  // Names match whatever their case, and a bold name selects the bold file. An unknown name gives
  // an empty string.
  EXPECT_EQ(systemFontFile("arial bold"), "DejaVuSans-Bold.ttf");
  EXPECT_EQ(systemFontFile("Comic Neue"), "");
  // This needs the DejaVu fonts installed in the usual Linux directory.
  for (const char* font : {"Arial", "Arial Bold", "Helvetica", "Marker Felt", "Times New Roman"}) {
    EXPECT_TRUE(std::filesystem::exists(std::string("/usr/share/fonts/truetype/dejavu/") +
                                        std::string(systemFontFile(font))))
        << font;
  }
  std::ofstream(assets.path() + "broken.ttf") << "not a font at all";
  paint([](Canvas& c) {
    c.label("Comic Neue", 20, "hello", {100, 100});
    c.label("gone.ttf", 20, "hello", {100, 200});
    c.label("broken.ttf", 20, "hello", {100, 300});
    // The second size of the same broken file must not bring a second message: the count below
    // expects one line per font name, not one per size.
    c.label("broken.ttf", 30, "hello", {100, 400});
  });
  EXPECT_EQ(h->frame().texts(), (std::vector<std::string>{"hello", "hello", "hello", "hello"}));
  for (const DrawRecord& d : h->frame().draws) {
    EXPECT_FALSE(d.placeholder) << d.name << ": drawn in the default font";
  }
  const auto& lines = h->frame().logLines;
  for (const std::string_view font : {"Comic Neue", "gone.ttf", "broken.ttf"}) {
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(font) != l.npos; }),
              1)
        << font;
  }
}

}  // namespace

// Pictures with a denser copy: the size they report, the pixels they are
// drawn from, and the copies that are not taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Canvas.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/backend/RenderDevice.h"
#include "engine/io/Log.h"
#include "engine/testing/Harness.h"
#include "engine/testing/PaintLayer.h"
#include "engine/testing/Pictures.h"

namespace {

using namespace engine;

constexpr Color4B kPlain{255, 0, 0, 255};  // every pixel of the plain 2 x 2 picture
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kBlack{0, 0, 0, 255};

// The 3x copy: a checker of single pixels, finer than anything the plain picture has.
Color4B checker(int x, int y) {
  return (x + y) % 2 == 0 ? kGreen : kBlue;
}

class TextureDensityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(assets.path() + "hd");
    ASSERT_TRUE(testkit::writeSolidPicture(assets.path() + "dot.png", 2, 2, kPlain));
    ASSERT_TRUE(testkit::writePicture(assets.path() + "hd/dot.png", 6, 6, checker));
  }
  void start(const std::string& assetsDir) {
    h = std::make_unique<testkit::Harness>(testkit::HarnessOptions{.assetsDir = assetsDir});
    layer = engine::testkit::showPaintLayer(*h);
  }
  void paint(std::function<void(Canvas&)> fn) {
    layer->paint = std::move(fn);
    h->step();
  }
  // The screen pixels of a box given by its top-left pixel, row by row.
  std::vector<Color4B> pixels(int left, int top, int width, int height) {
    std::vector<Color4B> out;
    RenderDevice& device = h->director().backend().device();
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) out.push_back(device.screenPixel(x, y).value());
    }
    return out;
  }
  testkit::TempDir assets;
  std::unique_ptr<testkit::Harness> h;
  engine::testkit::PaintLayer* layer = nullptr;
};

struct ColourOrder {
  bool operator()(Color4B a, Color4B b) const {
    return std::tie(a.r, a.g, a.b, a.a) < std::tie(b.r, b.g, b.b, b.a);
  }
};
using Colours = std::set<Color4B, ColourOrder>;

TEST_F(TextureDensityTest, APictureReportsItsOwnSizeAndIsDrawnFromItsDenserPixelsWhenScaledUp) {
  start(assets.path());
  const Texture& dot = h->director().textureCache().image("dot.png");
  EXPECT_EQ(dot.width(), 2);
  EXPECT_EQ(dot.height(), 2);
  EXPECT_EQ(dot.density(), 3);
  EXPECT_EQ(Sprite::create("dot.png")->contentSize(), (Size{2, 2}));

  // The picture's lower left corner lands on the screen pixel (left, 1280 - bottom).
  struct Case {
    const char* what;
    Rect source;  // picture units
    Vec2 lowerLeft;
    Vec2 scale;
    float rotation;
    std::function<Color4B(int x, int y)> expect;  // of the drawn box's pixel, top left first
    int width, height;                            // of the box checked, from the lower left
  };
  const Case cases[] = {
      {"at 3x, pixel for pixel", {0, 0, 2, 2}, {100, 200}, {3, 3}, 0.f, checker, 6, 6},
      {"at its own size, its own pixels",
       {0, 0, 2, 2},
       {100, 200},
       {1, 1},
       0.f,
       [](int, int) { return kPlain; },
       2,
       2},
      // A rectangle in picture units: its right column is dense columns 3..5.
      {"a cut rectangle",
       {1, 0, 1, 2},
       {100, 200},
       {3, 3},
       0.f,
       [](int x, int y) { return checker(x + 3, y); },
       3,
       6},
      // Over the left edge: the renderer's scratch copy and the cut to whole texels.
      {"over the screen's edge",
       {0, 0, 2, 2},
       {-3, 200},
       {3, 3},
       0.f,
       [](int x, int y) { return checker(x + 3, y); },
       3,
       6},
      // A half turn mirrors both ways; the checker is its own mirror image at even sizes.
      {"half turned",
       {0, 0, 2, 2},
       {106, 194},
       {3, 3},
       180.f,
       [](int x, int y) { return checker(5 - x, 5 - y); },
       6,
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint([&](Canvas& canvas) {
      canvas.fillRect({0, 0}, {720, 1280}, kBlack);
      canvas.spriteRect(dot, c.source, c.lowerLeft, kAnchorBottomLeft,
                        {.scale = c.scale, .rotation = c.rotation});
    });
    // A half turn about the lower left corner puts the picture below and left of it.
    const bool turned = c.rotation != 0.f;
    const int left = static_cast<int>(turned ? c.lowerLeft.x - 6 : std::max(0.f, c.lowerLeft.x));
    const int top = 1280 - static_cast<int>(turned ? c.lowerLeft.y - 6 : c.lowerLeft.y) - c.height;
    const std::vector<Color4B> got = pixels(left, top, c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        EXPECT_EQ(got[static_cast<std::size_t>(y * c.width + x)], c.expect(x, y))
            << "pixel " << x << "," << y;
      }
    }
  }

  // The lobby's stretch, 2.2 x 1.7: the fine pattern's colours (or, where the renderer filters
  // linearly, their mixes), never the plain picture's.
  paint([&](Canvas& canvas) {
    canvas.fillRect({0, 0}, {720, 1280}, kBlack);
    canvas.sprite("dot.png", {100, 200}, kAnchorBottomLeft, {.scale = {2.2f, 1.7f}});
  });
  // Rows 1076.6..1080 of the screen: the renderer covers whole rows, cut towards zero.
  for (const Color4B& p : pixels(100, 1077, 4, 2)) {
    EXPECT_EQ(p.r, 0);
    EXPECT_GE(p.g + p.b, 254);
  }
}

TEST_F(TextureDensityTest, ADenserCopyThatDoesNotFitIsLeftAndThePlainPictureDrawn) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& path)> write;  // the denser copy; none when null
    bool logged;
  };
  auto solid = [](int w, int ht) {
    return [w, ht](const std::string& path) {
      return testkit::writeSolidPicture(path, w, ht, kGreen);
    };
  };
  auto bytes = [](std::string content) {
    return [content](const std::string& path) {
      return static_cast<bool>(std::ofstream(path, std::ios::binary) << content);
    };
  };
  // A PNG signature and a header chunk claiming 20000 x 20000, and nothing more.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29);
  const Case cases[] = {
      {"none.png", nullptr, false},
      {"notwhole.png", solid(5, 5), true},  // 2.5 times
      {"uneven.png", solid(6, 4), true},    // 3 times one way, 2 the other
      {"same.png", solid(2, 2), true},      // real art that replaced only the plain picture
      {"tenfold.png", solid(20, 20), true},
      {"huge.png", bytes(huge), true},
      {"notapicture.png", bytes("GIF89a\x10\x00\x10\x00"), true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testkit::writeSolidPicture(assets.path() + c.name, 2, 2, kPlain));
    if (c.write) {
      ASSERT_TRUE(c.write(assets.path() + "hd/" + c.name));
    }
  }
  start(assets.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    paint([&](Canvas& canvas) {
      canvas.fillRect({0, 0}, {720, 1280}, kBlack);
      canvas.sprite(c.name, {100, 200}, kAnchorBottomLeft, {.scale = {3, 3}});
    });
    TextureCache& cache = h->director().textureCache();
    const Texture& t = cache.image(c.name);
    EXPECT_FALSE(t.isPlaceholder());
    EXPECT_EQ(t.density(), 1);
    EXPECT_EQ(t.width(), 2);
    for (const Color4B& p : pixels(100, 1280 - 200 - 6, 6, 6)) EXPECT_EQ(p, kPlain);
    const std::string dense = std::string("hd/") + c.name;
    EXPECT_EQ(log.count(dense), c.logged ? 1 : 0);
    EXPECT_EQ(cache.refused(dense), c.logged);
    EXPECT_EQ(log.count("missing"), 0);
  }
}

TEST_F(TextureDensityTest, RealArtInAFolderBeforeThePlaceholdersIsNotPairedWithTheirDenserCopy) {
  // The front folder replaces the plain picture only, at the same size: its
  // pixels are drawn, scaled up, never the placeholders' denser copy behind it.
  testkit::TempDir art;
  ASSERT_TRUE(testkit::writeSolidPicture(art.path() + "dot.png", 2, 2, {255, 255, 0, 255}));
  start(art.path() + ":" + assets.path());
  EXPECT_EQ(h->director().textureCache().image("dot.png").density(), 1);
  paint([&](Canvas& canvas) {
    canvas.sprite("dot.png", {100, 200}, kAnchorBottomLeft, {.scale = {3, 3}});
  });
  for (const Color4B& p : pixels(100, 1280 - 200 - 6, 6, 6))
    EXPECT_EQ(p, (Color4B{255, 255, 0, 255}));
}

TEST_F(TextureDensityTest, ParticlesLargerThanThePictureAreCopiedFromItsDenserCells) {
  start(assets.path());
  auto scene = h->director().runningScene();
  ASSERT_NE(scene, nullptr);
  struct Case {
    float size;
    Colours colours;  // of the particle's middle
  };
  const Case cases[] = {{6.f, {kGreen, kBlue}}, {2.f, {kPlain}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ParticleConfig one;
    one.texture = "dot.png";
    one.totalParticles = 1;
    one.emissionRate = 1000.f;
    one.life = 10.f;
    one.startSize = c.size;
    one.endColor = one.startColor;
    auto ps = ParticleSystem::create(one);
    ps->setPosition({300, 400});
    scene->addChild(ps);
    h->step(2);
    ASSERT_EQ(ps->particleCount(), 1);
    // What the particle put down, wherever its half pixels landed.
    Colours drawn;
    for (const Color4B& p : pixels(300 - 4, 1280 - 400 - 4, 8, 8)) {
      if (!(p == kBlack)) drawn.insert(p);
    }
    EXPECT_EQ(drawn, c.colours);
    scene->removeChild(ps.get());
  }
}

}  // namespace

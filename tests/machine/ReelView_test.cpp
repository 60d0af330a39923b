#include "machine/ReelView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "coinbox/CoinBox.h"
#include "engine/Canvas.h"
#include "engine/testing/Harness.h"
#include "engine/testing/PaintLayer.h"
#include "machine/CoinBoxView.h"
#include "machine/logic/Reels.h"

namespace {

using engine::Canvas;
using engine::Color4B;
using engine::Vec2;

// Renders what composed pictures show against the pictures drawn straight onto the screen.
class OffscreenPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { painter = engine::testkit::showPaintLayer(h); }

  // The screen under `points` after a frame painted by `paint`.
  std::vector<Color4B> shot(const std::function<void(Canvas&)>& paint,
                            const std::vector<Vec2>& points) {
    painter->paint = paint;
    h.step();
    std::vector<Color4B> pixels;
    for (const Vec2& p : points) pixels.push_back(h.pixel(p).value_or(Color4B{}));
    return pixels;
  }

  static bool near(Color4B a, Color4B b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
  }

  // `paint` (on the given background) and `reference` show the same where the reference is
  // opaque. Edges of pictures that are partly transparent are left out: composed into an
  // off-screen picture first, they blend twice.
  void expectSame(const std::function<void(Canvas&)>& paint,
                  const std::function<void(Canvas&)>& reference, const std::vector<Vec2>& points,
                  const char* what) {
    auto on = [](Color4B background, const std::function<void(Canvas&)>& f) {
      return [background, f](Canvas& c) {
        c.fillRect({0, 0}, {720, 1280}, background);
        f(c);
      };
    };
    const auto got = shot(on({0, 0, 0, 255}, paint), points);
    const auto overBlack = shot(on({0, 0, 0, 255}, reference), points);
    const auto overWhite = shot(on({255, 255, 255, 255}, reference), points);
    std::size_t opaque = 0;
    int differing = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!near(overBlack[i], overWhite[i])) continue;
      ++opaque;
      if (!near(got[i], overBlack[i]) && differing++ < 3) {
        ADD_FAILURE() << what << " at " << points[i].x << "," << points[i].y;
      }
    }
    EXPECT_GT(opaque, points.size() / 4) << what;
    EXPECT_EQ(differing, 0) << what;
  }

  engine::testkit::Harness h;
  engine::testkit::PaintLayer* painter = nullptr;
};

// A grid of points inside [x0, x1] x [y0, y1], kept off the edges by `inset`.
void grid(std::vector<Vec2>& out, float x0, float x1, float y0, float y1, float inset) {
  for (float x = x0 + inset; x < x1 - inset; x += 9.f) {
    for (float y = y0 + inset; y < y1 - inset; y += 9.f) out.push_back({x, y});
  }
}

TEST_F(OffscreenPictureTest, EachReelShowsTheThreeStopsUnderItsPositionUpright) {
  const machine::MachineInfo& m = machine::Machines[1];
  machine::ReelStrips strips;
  ASSERT_TRUE(strips.init(m));

  // Positions on and between stops, at every change of strip picture and at both wrap lengths.
  const std::array<int, machine::kReels> cases[] = {
      {0, 1500, 1501, 3000, 3001},
      {4500, 4501, 5400, 5550, 6000},
      {75, 1575, 2999, 4499, 5925},
  };
  for (const auto& positions : cases) {
    std::vector<Vec2> points;
    for (int reel = 0; reel < machine::kReels; ++reel) {
      const float x = 53.f + 125.f * static_cast<float>(reel);
      grid(points, x, x + 115.f, 165.f, 615.f, 6.f);
    }
    const auto reels = [&](Canvas& c) { machine::drawSpin(c, strips, positions); };
    // The same stops drawn one by one: stop j of a reel at P has its top 150 j - P below the
    // top of the window (y 615); rows 40..42 of the strips repeat stops 0..2.
    const auto stops = [&](Canvas& c) {
      for (int reel = 0; reel < machine::kReels; ++reel) {
        const int p = positions[static_cast<std::size_t>(reel)];
        for (int j = p / 150; j * 150 < p + 450 && j < 43; ++j) {
          char name[24];
          const auto& row = machine::SymbolReelStrips[static_cast<std::size_t>(j)];
          machine::symbolPicture(m, row[static_cast<std::size_t>(reel)], name);
          c.sprite(name,
                   {53.f + 125.f * static_cast<float>(reel),
                    465.f - 150.f * static_cast<float>(j) + static_cast<float>(p)},
                   engine::kAnchorBottomLeft);
        }
      }
    };
    expectSame(reels, stops, points, "reel window");
  }
}

TEST_F(OffscreenPictureTest, ANegativePositionDrawsNoReel) {
  machine::ReelStrips strips;
  ASSERT_TRUE(strips.init(machine::Machines[0]));
  painter->paint = [&](Canvas& c) { machine::drawSpin(c, strips, {-1, 0, -150, 300, 0}); };
  h.step();
  int reels = 0;
  for (const engine::DrawRecord& d : h.frame().draws)
    reels += d.name == "<render texture 575x2000>";
  EXPECT_EQ(reels, 3);
}

TEST_F(OffscreenPictureTest, TheLandingStripShowsTheCellsUnderItsScroll) {
  machine::MultiplierStrip strip;
  ASSERT_TRUE(strip.init());
  CoinBox box;
  for (const int scroll : {0, 40, 800, 1200}) {
    box.stripScroll = scroll;
    std::vector<Vec2> points;
    grid(points, 10.f, 710.f, 755.f, 838.f, 4.f);
    const auto drawn = [&](Canvas& c) { machine::drawCoinBox(c, box, strip); };
    // A start beyond 900 shows the strip's last 700 pixels until the box's first step.
    const int shown = std::min(scroll, 900);
    const auto cells = [&](Canvas& c) {
      for (int cell = 0; cell < CoinBox::kStripCells; ++cell) {
        char name[16];
        std::snprintf(name, sizeof name, "X%d.png", cell % 5 + 1);
        c.sprite(name, {static_cast<float>(10 + 80 * cell - shown), 755.f},
                 engine::kAnchorBottomLeft);
      }
    };
    expectSame(drawn, cells, points, "landing strip");
  }
}

}  // namespace

#include "engine/RenderTexture.h"

#include <gtest/gtest.h>

#include "engine/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/testing/PaintLayer.h"
#include "engine/testing/Pictures.h"

namespace {

using namespace engine;

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};

class RenderTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 60 x 40: red top half, blue bottom half.
    ASSERT_TRUE(testkit::writePicture(assets.path() + "redtop.png", 60, 40,
                                      [](int, int y) { return y < 20 ? kRed : kBlue; }));
    h = std::make_unique<testkit::Harness>(testkit::HarnessOptions{.assetsDir = assets.path()});
    painter = engine::testkit::showPaintLayer(*h);
  }
  testkit::TempDir assets;
  std::unique_ptr<testkit::Harness> h;
  engine::testkit::PaintLayer* painter = nullptr;
};

TEST_F(RenderTextureTest, PictureDrawnFlippedComesOutUprightWhenCut) {
  auto rt = RenderTexture::create(60, 40);
  ASSERT_NE(rt, nullptr);
  ASSERT_TRUE(rt->begin(kTransparent));
  h->director().canvas().sprite("redtop.png", {0, 0}, kAnchorBottomLeft, {.flipY = true});
  rt->end();

  // The cut rectangle (0, 0, w, h/2) is the texture's top half: red, upright.
  painter->paint = [&](Canvas& c) {
    c.spriteRect(*rt->texture(), {0, 0, 60, 20}, {100, 100}, kAnchorBottomLeft);
    c.spriteRect(*rt->texture(), {0, 0, 60, 40}, {300, 100}, kAnchorBottomLeft);
  };
  h->step();
  EXPECT_EQ(*h->pixel({130, 105}), kRed);
  EXPECT_EQ(*h->pixel({130, 115}), kRed);
  EXPECT_EQ(h->pixel({130, 125})->r, 0) << "only half was cut";
  // The whole texture drawn normally shows the picture as it was: red on top.
  EXPECT_EQ(*h->pixel({330, 135}), kRed);
  EXPECT_EQ(*h->pixel({330, 105}), kBlue);
  const DrawRecord* cut = h->frame().findPicture(rt->texture()->name());
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(cut->source.has_value());
  EXPECT_EQ(*cut->source, (Rect{0, 0, 60, 20}));
}

TEST_F(RenderTextureTest, NodesRenderIntoItAndSpritesCutFromItFollowTheSameRule) {
  auto rt = RenderTexture::create(60, 80);
  ASSERT_NE(rt, nullptr);
  auto picture = Sprite::create("redtop.png");
  picture->setAnchorPoint({0, 0});
  picture->setPosition({0, 40});  // the upper half of the render texture, in its coordinates
  picture->setFlipY(true);
  ASSERT_TRUE(rt->begin({0, 0, 0, 0}));
  rt->render(*picture);
  rt->end();
  // Design rows 40..80 of the render texture are texture rows 40..80 from the top.
  auto face = Sprite::create(rt->texture(), {0, 40, 60, 40});
  face->setAnchorPoint({0, 0});
  face->setPosition({200, 200});
  painter->addChild(face);
  h->step();
  EXPECT_EQ(*h->pixel({230, 235}), kRed);
  EXPECT_EQ(*h->pixel({230, 205}), kBlue);
}

// Drawn from between its drawings (kept as pixels the screen is composed
// from), it is a target again for the next drawing, cleared as asked.
TEST_F(RenderTextureTest, DrawnIntoAgainAfterBeingShownItShowsTheNewDrawing) {
  auto rt = RenderTexture::create(60, 80);
  ASSERT_NE(rt, nullptr);
  ASSERT_TRUE(rt->begin(kTransparent));
  h->director().canvas().sprite("redtop.png", {0, 0}, kAnchorBottomLeft, {.flipY = true});
  rt->end();
  painter->paint = [&](Canvas& c) {
    c.spriteRect(*rt->texture(), {0, 0, 60, 80}, {100, 100}, kAnchorBottomLeft);
  };
  h->step();
  EXPECT_EQ(*h->pixel({130, 175}), kRed) << "the first drawing, shown";
  ASSERT_TRUE(rt->begin(kTransparent));
  h->director().canvas().sprite("redtop.png", {0, 40}, kAnchorBottomLeft, {.flipY = true});
  rt->end();
  h->step();
  EXPECT_EQ(*h->pixel({130, 135}), kRed) << "the second drawing";
  EXPECT_EQ(*h->pixel({130, 105}), kBlue);
  EXPECT_EQ(h->pixel({130, 175})->r, 0) << "the first drawing, cleared";
}

TEST_F(RenderTextureTest, RefusesAnUnusableSize) {
  EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
  EXPECT_EQ(RenderTexture::create(-5, 10), nullptr);
  EXPECT_EQ(RenderTexture::create(100000, 10), nullptr);
}

}  // namespace

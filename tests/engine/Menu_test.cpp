/*
 * Presses, drags and taps a single image button and checks its pressed state, its picture and its
 * callback. The button's menu sits above a layer that records touches, so each test can also tell
 * who got the touch: either the menu owns it from the start, or the layer sees all of it.
 */
#include "engine/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/Harness.h"
#include "engine/testing/Pictures.h"
#include "engine/testing/TouchLog.h"

namespace {

using namespace engine;

// A 100 x 50 button at (200, 300) (lower left corner) in a menu at (0, 0).
class MenuTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(testkit::writeSolidPicture(assets.path() + "up.png", 100, 50, {0, 255, 0, 255}));
    ASSERT_TRUE(testkit::writeSolidPicture(assets.path() + "down.png", 100, 50, {0, 0, 255, 255}));
    h = std::make_unique<testkit::Harness>(testkit::HarnessOptions{.assetsDir = assets.path()});
    auto scene = createScene<testkit::TouchLog>();
    layer = static_cast<testkit::TouchLog*>(scene->children()[0].get());
    item = MenuItemImage::create("up.png", "down.png", [this](MenuItemImage& i) {
      // The callback must be given the very item that was clicked.
      EXPECT_EQ(&i, item.get());
      ++clicks;
    });
    item->setAnchorPoint({0, 0});
    item->setPosition({200, 300});
    menu = Menu::create({item});
    layer->addChild(menu, 2);
    h->run(scene);
    h->step();
  }
  testkit::TempDir assets;
  std::unique_ptr<testkit::Harness> h;
  testkit::TouchLog* layer = nullptr;
  std::shared_ptr<MenuItemImage> item;
  std::shared_ptr<Menu> menu;
  int clicks = 0;
};

TEST_F(MenuTest, PressShowsThePressedPictureAndReleaseRunsTheCallback) {
  h->touchDown({250, 325});
  h->step();
  EXPECT_TRUE(item->isPressed());
  EXPECT_NE(h->frame().findPicture("down.png"), nullptr);
  EXPECT_EQ(h->frame().findPicture("up.png"), nullptr);
  h->touchUp({250, 325});
  h->step();
  EXPECT_FALSE(item->isPressed());
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(layer->seen.empty()) << "a touch the menu owns never reaches the layer";
}

TEST_F(MenuTest, MovingOffUnpressesAndReleasingThereDoesNothing) {
  h->touchDown({250, 325});
  h->touchMove({400, 325});
  // The button ends at x 300, so x 400 is clearly off it. The menu keeps the touch, which is why
  // coming back presses the item again.
  h->step();
  EXPECT_FALSE(item->isPressed());
  h->touchMove({260, 330});  // back on: pressed again
  h->step();
  EXPECT_TRUE(item->isPressed());
  h->touchMove({400, 325});
  h->touchUp({400, 325});
  h->step();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(item->isPressed());
  EXPECT_TRUE(layer->seen.empty());
}

TEST_F(MenuTest, TouchesThatDoNotStartOnAnItemGoToTheLayer) {
  struct Case {
    const char* name;
    Vec2 point;
    std::function<void(MenuTest&)> setup;
  };
  // In the last four cases the point is well inside the button, so only the hidden or disabled
  // state can send the touch on to the layer.
  const Case cases[] = {
      {"beside the item", {100, 100}, [](MenuTest&) {}},
      {"on the item's edge", {200, 325}, [](MenuTest&) {}},
      {"hidden item", {250, 325}, [](MenuTest& t) { t.item->setVisible(false); }},
      {"hidden menu", {250, 325}, [](MenuTest& t) { t.menu->setVisible(false); }},
      {"disabled item", {250, 325}, [](MenuTest& t) { t.item->setEnabled(false); }},
      {"disabled menu", {250, 325}, [](MenuTest& t) { t.menu->setEnabled(false); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fully working button, as the setup before it may have switched
    // something off.
    item->setVisible(true);
    item->setEnabled(true);
    menu->setVisible(true);
    menu->setEnabled(true);
    layer->seen.clear();
    c.setup(*this);
    h->tap(c.point);
    EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "ended"})) << c.name;
    EXPECT_EQ(clicks, 0) << c.name;
  }
}

TEST_F(MenuTest, CallbackMayReplaceTheScene) {
  item->setCallback([this](MenuItemImage&) {
    ++clicks;
    // Takes the menu out of the tree while its own callback is running. The fixture's shared
    // pointers keep menu and item alive through this.
    menu->removeFromParent();
    h->director().replaceScene(std::make_shared<Scene>(), 0.3f);
  });
  h->tap({250, 325});
  // The fade of 0.3 s takes about 18 frames at 60 a second, so 30 frames see it through.
  h->step(30);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(h->director().isFading());
}

}  // namespace

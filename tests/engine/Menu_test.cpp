/*
 * Drives a menu button with simulated touches and keys and checks who gets the input: the button's
 * callback, counted in clicks, or the layer beneath, which logs the touches that reach it. The
 * fixture builds a scene with one button in one menu; tests then send input through the harness,
 * step it, and read the button's state, the drawn frame and the two records. A touch belongs to
 * the menu only if it starts on a live button, and a key follows the same rule of liveness.
 */
#include "engine/Menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/MessageBox.h"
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
    // Borrowed from the scene, which owns it; the cast relies on the log being the scene's first
    // child.
    layer = static_cast<testkit::TouchLog*>(scene->children()[0].get());
    item = MenuItemImage::create("up.png", "down.png", [this](MenuItemImage& i) {
      EXPECT_EQ(&i, item.get());
      ++clicks;
    });
    item->setAnchorPoint({0, 0});
    // With its anchor in the corner the button spans x 200 to 300 and y 300 to 350, so the tests'
    // (250, 325) is its centre.
    item->setPosition({200, 300});
    menu = Menu::create({item});
    layer->addChild(menu, 2);
    h->run(scene);
    h->step();
  }
  // Declared before the harness, so the directory is destroyed after it.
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
  h->step();
  EXPECT_FALSE(item->isPressed());
  h->touchMove({260, 330});  // back on: pressed again
  h->step();
  EXPECT_TRUE(item->isPressed());
  // Moves off and lets go with no step between, so the release must not count on a frame having
  // noticed the move.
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
    // Takes the fixture as a MenuTest, which is why its members are public: the test's derived
    // class could not reach protected ones through a base reference.
    std::function<void(MenuTest&)> setup;
  };
  // The point (200, 325) lies exactly on the left edge, which counts as outside.
  const Case cases[] = {
      {"beside the item", {100, 100}, [](MenuTest&) {}},
      {"on the item's edge", {200, 325}, [](MenuTest&) {}},
      {"hidden item", {250, 325}, [](MenuTest& t) { t.item->setVisible(false); }},
      {"hidden menu", {250, 325}, [](MenuTest& t) { t.menu->setVisible(false); }},
      {"disabled item", {250, 325}, [](MenuTest& t) { t.item->setEnabled(false); }},
      {"disabled menu", {250, 325}, [](MenuTest& t) { t.menu->setEnabled(false); }},
  };
  for (const Case& c : cases) {
    // Undoes the previous case's setup, so that one condition at a time keeps the touch from the
    // button. The click count is not reset and must stay 0 throughout.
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
    // Takes the menu out of the tree while its own button's callback is running; the fixture's
    // pointers still hold both.
    menu->removeFromParent();
    h->director().replaceScene(std::make_shared<Scene>(), 0.3f);
  });
  h->tap({250, 325});
  // These steps must outlast the 0.3 second fade, as the test expects it to be over.
  h->step(30);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(h->director().isFading());
}

}  // namespace

namespace {

// A desktop key taps the button that answers it: once, through the menu as a finger would, and
// only while the button is live.
TEST_F(MenuTest, AKeyTapsTheLiveButtonThatAnswersIt) {
  item->answerKey(Key::Action);
  h->press(Key::Left);
  h->step();
  EXPECT_EQ(clicks, 0) << "a key the button does not answer";
  h->press(Key::Action);
  h->step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(item->isPressed());
  EXPECT_TRUE(layer->seen.empty()) << "the menu owned the tap";

  struct Case {
    const char* what;
    // Each make has an undo that brings the button back to life before the next case.
    std::function<void()> make, undo;
  };
  const Case notLive[] = {
      {"hidden", [&] { item->setVisible(false); }, [&] { item->setVisible(true); }},
      {"disabled", [&] { item->setEnabled(false); }, [&] { item->setEnabled(true); }},
      {"in a disabled menu", [&] { menu->setEnabled(false); }, [&] { menu->setEnabled(true); }},
      {"while a touch is held",
       [&] {
         // The finger is down away from the button, so a click could come only from the key.
         h->touchDown({50, 50});
       },
       [&] {
         h->touchUp({50, 50});
       }},
      {"under a message box",
       [&] {
         h->director().setShowsMessageBoxes(true);
         showMessageBox("text", "title");
       },
       [&] { h->director().setShowsMessageBoxes(false); }},
  };
  for (const Case& c : notLive) {
    SCOPED_TRACE(c.what);
    c.make();
    h->step();
    h->press(Key::Action);
    h->step();
    // Still the one click from the first press. A blocked key must be dropped, not saved: one
    // delivered after the undo would make this 2 in the next case.
    EXPECT_EQ(clicks, 1);
    c.undo();
    h->step();
  }
  h->press(Key::Action);
  h->step();
  EXPECT_EQ(clicks, 2) << "live again";
}

TEST_F(MenuTest, AKeyTapsTheTopmostOfTheLiveButtonsThatAnswerIt) {
  int above = 0;
  auto top = MenuItemImage::create("up.png", "down.png", [&](MenuItemImage&) { ++above; });
  top->setAnchorPoint({0, 0});
  // The two buttons do not overlap, so being topmost comes from the order of their menus, 3 over
  // 2, and not from covering the other.
  top->setPosition({400, 600});
  auto second = Menu::create({top});
  layer->addChild(second, 3);
  item->answerKey(Key::Up);
  top->answerKey(Key::Up);
  h->press(Key::Up);
  h->step();
  EXPECT_EQ(above, 1);
  EXPECT_EQ(clicks, 0);
  top->setVisible(false);
  h->press(Key::Up);
  h->step();
  EXPECT_EQ(above, 1);
  EXPECT_EQ(clicks, 1) << "the one below, once the top one is hidden";
}

}  // namespace

/*
 * Checks the queue of message boxes that the director keeps: what is logged, what is shown, and
 * which touches close a box. Boxes are off by default in the harness, so tests that want them on
 * screen switch them on before asking for one. The recording layer in the scene shows whether a
 * touch got past the boxes, and waiting() lists the titles still queued.
 */
#include "engine/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/io/Log.h"
#include "engine/testing/Harness.h"
#include "engine/testing/Pictures.h"
#include "engine/testing/TouchLog.h"

namespace {

using namespace engine;

class MessageBoxTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto scene = createScene<testkit::TouchLog>();
    layer = static_cast<testkit::TouchLog*>(scene->children()[0].get());
    h.run(scene);
    h.step();
  }
  // Titles of the boxes still waiting, the one on screen first.
  std::vector<std::string> waiting() {
    std::vector<std::string> titles;
    // Works on a copy, because the titles can be read only by dismissing one box after another.
    // The director's own queue stays as it was.
    MessageBoxQueue copy = h.director().messageBoxes();
    for (; !copy.empty(); copy.dismiss()) titles.push_back(copy.front()->title);
    return titles;
  }
  testkit::Harness h;
  // Not owned: the scene holds the layer, and the running director keeps the scene.
  testkit::TouchLog* layer = nullptr;
};

TEST_F(MessageBoxTest, HeadlessBoxIsOnlyLoggedAndTakesNoTouches) {
  ASSERT_FALSE(h.director().showsMessageBoxes()) << "headless runs must not wait for a tap";
  LogCapture log;
  showMessageBox("You need internet to play game one.", "Alert");
  EXPECT_TRUE(log.contains("message box: Alert: You need internet to play game one."));
  EXPECT_TRUE(h.director().messageBoxes().empty());

  // With no box up, the tap has to go through to the layer as usual.
  h.tap({360, 640});
  EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "ended"}));
  EXPECT_EQ(h.frame().findText("Alert"), nullptr);
}

TEST_F(MessageBoxTest, ATouchOnABoxTheBackKeyClosedDoesNotCloseTheNext) {
  h.director().setShowsMessageBoxes(true);
  showMessageBox("first", "One");
  showMessageBox("second", "Two");
  h.step();
  // This touch begins on box One. The back key then closes One while the finger is still down, so
  // the release arrives when Two is on screen. A box closes only for a touch that began on it, so
  // Two stays until the fresh tap below.
  h.touchDown({360, 640});
  h.step();
  h.backKey();
  h.step();
  EXPECT_EQ(waiting(), (std::vector<std::string>{"Two"}));
  h.touchUp({360, 640});
  h.step();
  EXPECT_EQ(waiting(), (std::vector<std::string>{"Two"})) << "the player has not seen it yet";
  h.tap({360, 640});
  EXPECT_TRUE(waiting().empty());
  EXPECT_TRUE(layer->seen.empty());
}

TEST_F(MessageBoxTest, ShownBoxesComeOneAtATimeInOrderAndTakeEveryTouch) {
  h.director().setShowsMessageBoxes(true);
  LogCapture log;
  showMessageBox("You need internet to play game one.", "Alert");
  showMessageBox("Has completed the registration user's information.", "Congratulations!!!");
  showMessageBox("Third", "Warnning");
  // All three are logged before a single frame is drawn, so logging does not wait for a box's turn
  // on screen.
  EXPECT_EQ(log.count("message box: "), 3) << "every box is logged as it is asked for";
  h.step();
  EXPECT_NE(h.frame().findText("Alert"), nullptr);
  EXPECT_NE(h.frame().findText("You need internet to play game one."), nullptr);
  EXPECT_EQ(h.frame().findText("Congratulations!!!"), nullptr) << "only the oldest is on screen";

  h.touchDown({360, 640});
  h.step();
  EXPECT_EQ(waiting().front(), "Alert") << "a box goes when the touch ends, not when it begins";
  // The finger ends far from where it began, and the box closes all the same: it is the end of the
  // touch that counts, not its place.
  h.touchMove({100, 100});
  h.touchUp({100, 100});
  h.step();
  EXPECT_EQ(waiting(), (std::vector<std::string>{"Congratulations!!!", "Warnning"}));
  EXPECT_NE(h.frame().findText("Congratulations!!!"), nullptr);

  h.backKey();  // the back key closes the box instead of reaching the scene
  h.step();
  EXPECT_EQ(waiting(), (std::vector<std::string>{"Warnning"}));
  // A tap near the corner of the screen closes the box too, so the player need not hit the box or
  // its OK.
  h.tap({10, 10});
  EXPECT_TRUE(waiting().empty());
  EXPECT_TRUE(layer->seen.empty()) << "nothing reached the scene while boxes were up";

  // Once the queue is empty, touches reach the scene again.
  h.tap({360, 640});
  EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "ended"}));
}

TEST(MessageBoxDrawing, SceneStaysVisibleDimmedBehindTheBox) {
  testkit::TempDir assets;
  ASSERT_TRUE(
      testkit::writeSolidPicture(assets.path() + "white.png", 720, 1280, {255, 255, 255, 255}));
  testkit::Harness h({.assetsDir = assets.path()});
  auto scene = std::make_shared<Scene>();
  auto picture = Sprite::create("white.png");
  picture->setAnchorPoint({0, 0});
  scene->addChild(picture);
  h.run(scene);
  h.director().setShowsMessageBoxes(true);
  showMessageBox("Has completed the registration user's information.", "Congratulations!!!");
  h.step();
  // A point near the corner, where the white picture shows through the dimming. Undimmed it would
  // be 255 and blacked out 0, so a red value between 60 and 160 proves the scene is drawn and
  // darkened.
  const auto corner = h.pixel({20, 20});
  ASSERT_TRUE(corner.has_value());
  EXPECT_GE(corner->a, 250) << "the screen stays opaque";
  EXPECT_GT(corner->r, 60) << "dimmed, not blacked out";
  EXPECT_LT(corner->r, 160);
  EXPECT_NE(h.frame().findText("OK"), nullptr);
}

TEST_F(MessageBoxTest, TouchInProgressWhenABoxAppearsIsCancelledAndDoesNotCloseIt) {
  h.director().setShowsMessageBoxes(true);
  // Begins before there is a box, so the layer owns the touch. When the box appears the layer is
  // told that the touch is cancelled. The later release then goes to neither: the layer gets no
  // "ended", and the box stays up.
  h.touchDown({360, 640});
  h.step();
  showMessageBox("Payment has been completed.", "Notification");
  h.step();
  h.touchUp({360, 640});
  h.step();
  EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(waiting(), (std::vector<std::string>{"Notification"}));
}

TEST_F(MessageBoxTest, BoxOutlivesASceneChange) {
  h.director().setShowsMessageBoxes(true);
  showMessageBox("Success purchases", "In App Billing");
  h.touchDown({360, 640});
  h.step();
  // The fade lasts 0.5 s and the release comes a frame later, so the touch ends while the scenes
  // are still changing.
  h.director().replaceScene(std::make_shared<Scene>(), 0.5f);
  h.step();
  h.touchUp({360, 640});
  h.step();
  EXPECT_TRUE(waiting().empty()) << "a tap begun before the change still closes the box";
  EXPECT_TRUE(layer->seen.empty());
}

TEST_F(MessageBoxTest, BoxAskedForEveryFrameDoesNotGrowTheQueueWithoutEnd) {
  h.director().setShowsMessageBoxes(true);
  // Only the first request has a title of its own. Finding it still in front of the full queue
  // shows that requests beyond the limit are dropped, and not the oldest box.
  for (int i = 0; i < 100; ++i) showMessageBox("again", i == 0 ? "first" : "later");
  EXPECT_EQ(h.director().messageBoxes().size(), MessageBoxQueue::kMaxPending);
  EXPECT_EQ(waiting().front(), "first");
}

}  // namespace

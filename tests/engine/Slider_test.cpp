/*
 * Drives a slider with simulated touches and setter calls, then compares its value, its change
 * reports, the drawn pictures and the touches that reach the layer behind it. The fixture makes
 * the slider a child of a touch-logging layer: a touch the slider claims leaves that log empty,
 * and one it refuses shows up there. Callback results collect in two vectors, in order of arrival.
 * The last test checks bare values without a scene.
 */
#include "engine/Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Recorder.h"
#include "engine/testing/Harness.h"
#include "engine/testing/Pictures.h"
#include "engine/testing/TouchLog.h"

namespace {

using namespace engine;

// The options slider: centred at (360, 610) on a 400 x 20 track, so the
// track runs from x 160 to 560, y 600 to 620; the thumb is 40 x 40.
class SliderTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(
        testkit::writeSolidPicture(assets.path() + "track.png", 400, 20, {90, 90, 90, 255}));
    ASSERT_TRUE(
        testkit::writeSolidPicture(assets.path() + "progress.png", 400, 20, {0, 200, 0, 255}));
    ASSERT_TRUE(
        testkit::writeSolidPicture(assets.path() + "thumb.png", 40, 40, {250, 250, 0, 255}));
    h = std::make_unique<testkit::Harness>(testkit::HarnessOptions{.assetsDir = assets.path()});
    auto scene = createScene<testkit::TouchLog>();
    layer = static_cast<testkit::TouchLog*>(scene->children()[0].get());
    slider = Slider::create("track.png", "progress.png", "thumb.png");
    slider->setRange(0.f, 1.f);
    slider->setPosition({360, 610});
    slider->setValue(0.5f);
    slider->setTag(1);
    slider->setValueChangedCallback([this](Slider& sender) {
      EXPECT_EQ(&sender, slider.get());
      reports.push_back(sender.value());
      senderTags.push_back(sender.tag());
    });
    layer->addChild(slider);
    h->run(scene);
    h->step();
  }

  // Declared before the harness, so it is destroyed after it and the picture folder outlives its
  // user.
  testkit::TempDir assets;
  std::unique_ptr<testkit::Harness> h;
  testkit::TouchLog* layer = nullptr;
  std::shared_ptr<Slider> slider;
  std::vector<float> reports;
  std::vector<int> senderTags;
};

TEST_F(SliderTest, TouchesMapAlongTheTrackToTheRange) {
  // On the 0 to 1 range a touch at x gives (x - 160) / 400, held to the range: 460 gives 300 / 400
  // = 0.75. A touch that starts on the thumb keeps its distance from the centre: down at 375 is 15
  // off, so a drag to 475 puts the thumb at 460, again 0.75.
  struct Case {
    const char* name;
    float minimum, maximum;
    float down, to;  // x where the touch begins and where it is dragged
    float expected;
  };
  const Case cases[] = {
      {"drag the thumb to the left end", 0, 1, 360, 160, 0.f},
      {"drag the thumb to the right end", 0, 1, 360, 560, 1.f},
      {"drag the thumb to a quarter", 0, 1, 360, 260, 0.25f},
      {"beyond the left end", 0, 1, 360, 20, 0.f},
      {"beyond the right end", 0, 1, 360, 719, 1.f},
      {"touch the track: the thumb jumps there", 0, 1, 460, 460, 0.75f},
      {"grabbed off-centre: the grab is kept", 0, 1, 375, 475, 0.75f},
      {"another range, middle", -50, 150, 300, 360, 50.f},
      {"another range, right end", -50, 150, 300, 600, 150.f},
  };
  for (const Case& c : cases) {
    slider->setRange(c.minimum, c.maximum);
    // Set afresh for each case, because the last one left the thumb elsewhere and the drags from
    // 360 expect to find it there.
    slider->setValue((c.minimum + c.maximum) / 2);  // the thumb at x 360
    h->touchDown({c.down, 610});
    h->touchMove({c.to, 610});
    h->touchUp({c.to, 610});
    h->step();
    EXPECT_FLOAT_EQ(slider->value(), c.expected) << c.name;
  }
  EXPECT_TRUE(layer->seen.empty());
}

TEST_F(SliderTest, ReportsEachChangeWithItselfAsSender) {
  slider->setValue(0.25f);  // set by the game: not reported
  EXPECT_TRUE(reports.empty());

  h->touchDown({260, 610});  // on the thumb: nothing changes yet
  h->step();
  EXPECT_TRUE(reports.empty());
  h->touchMove({360, 615});
  h->step();
  h->touchMove({360, 640});  // off the track, same x: no change, no report
  h->step();
  // 600 lies past the track's end and is held to 1; the release at the same place adds no third
  // report.
  h->touchMove({600, 640});
  h->touchUp({600, 640});
  h->step();
  EXPECT_EQ(reports, (std::vector<float>{0.5f, 1.f}));
  EXPECT_EQ(senderTags, (std::vector<int>{1, 1}));
}

TEST_F(SliderTest, DrawsProgressUpToTheValueAndTheThumbOnIt) {
  slider->setValue(0.25f);
  h->step();
  const DrawRecord* progress = h->frame().findPicture("progress.png");
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(progress->source.has_value());
  EXPECT_FLOAT_EQ(progress->source->w, 100);
  const DrawRecord* thumb = h->frame().findPicture("thumb.png");
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->position, (Vec2{260, 610}));
  // The fill ends at x 260 and the thumb covers 240 to 280, so 200 shows progress and 400 shows
  // bare track.
  EXPECT_EQ(h->pixel({200, 610}), (Color4B{0, 200, 0, 255}));
  EXPECT_EQ(h->pixel({400, 610}), (Color4B{90, 90, 90, 255}));

  slider->setValue(0.f);
  h->step();
  EXPECT_EQ(h->frame().findPicture("progress.png"), nullptr) << "nothing of it at the minimum";
}

TEST_F(SliderTest, HiddenTakesNoTouchAndIsNotDrawn) {
  slider->setVisible(false);
  h->tap({460, 610});
  EXPECT_TRUE(reports.empty());
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "ended"}));
  EXPECT_EQ(h->frame().findPicture("track.png"), nullptr);

  slider->setVisible(true);  // hidden halfway through a drag: the rest is dropped
  h->touchDown({360, 610});
  h->touchMove({400, 610});
  h->step();
  slider->setVisible(false);
  // If taken, this would give (500 - 160) / 400 = 0.85; the value stays at the 0.6 reached at x
  // 400.
  h->touchMove({500, 610});
  h->touchUp({500, 610});
  h->step();
  EXPECT_FLOAT_EQ(slider->value(), 0.6f);
}

TEST_F(SliderTest, TouchesOffTheTrackAndThumbAreNotItsOwn) {
  // In order: exactly on the track's left end, which counts as outside; left of it; above the
  // track's top at 620 and away from the thumb; just above the thumb's top at 630.
  for (const Vec2 p : {Vec2{160, 610}, Vec2{150, 610}, Vec2{460, 625}, Vec2{360, 631}}) {
    layer->seen.clear();
    h->tap(p);
    EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "ended"})) << p.x << "," << p.y;
  }
  h->tap({360, 629});  // on the thumb, which stands out of the track
  EXPECT_TRUE(reports.empty());
}

TEST(SliderValues, RangeAndValueStayConsistent) {
  testkit::Harness h;
  auto slider = Slider::create("track.png", "progress.png", "thumb.png");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  slider->setRange(0, 1);
  slider->setValue(3);
  EXPECT_FLOAT_EQ(slider->value(), 1);
  slider->setValue(-3);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  // A NaN is ignored and the value before it stays; a NaN bound likewise leaves the minimum alone.
  slider->setValue(nan);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  slider->setRange(nan, 1);
  EXPECT_FLOAT_EQ(slider->minimumValue(), 0);
  slider->setRange(5, 2);  // upside down: only 5 remains
  EXPECT_FLOAT_EQ(slider->minimumValue(), 5);
  EXPECT_FLOAT_EQ(slider->maximumValue(), 5);
  EXPECT_FLOAT_EQ(slider->value(), 5);
}

}  // namespace

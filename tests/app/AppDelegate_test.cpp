/*
 * Runs a scene holding a frame counter, sends it to the background and back, and compares the
 * counter, the director's state and the latest sound action at each stage. The lifecycle handler
 * hands both events to the AppDelegate, so it is installed before either is posted.
 */
#include "app/AppDelegate.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Node.h"
#include "engine/io/Audio.h"
#include "engine/testing/Harness.h"

namespace {

// Counts its frames, as a reel timer would move a reel.
struct Ticker : engine::Layer {
  int ticks;
  bool init() override {
    schedule([this](float) { ++ticks; });
    return true;
  }
};

TEST(AppDelegate, LeavingTheScreenFreezesTimersAndMusicAndComingBackResumesThem) {
  engine::testkit::Harness h;
  engine::Audio audio(engine::AudioSettings{h.director().assetsPath(), false, false});
  std::vector<engine::SoundAction> sounds;
  // Actions are kept in order of arrival, so `back()` below is the latest one.
  audio.setListener([&](const engine::SoundEvent& e) { sounds.push_back(e.action); });
  app::AppDelegate app(h.director(), audio);
  h.director().setLifecycleHandler([&](bool background) {
    background ? app.applicationDidEnterBackground() : app.applicationWillEnterForeground();
  });

  auto ticker = engine::create<Ticker>();
  auto scene = std::make_shared<engine::Scene>();
  scene->addChild(ticker);
  h.run(scene);
  audio.playMusic("mainlobby.mp3");
  h.step(10);
  const int before = ticker->ticks;
  // Without this, a timer that never ran would pass the frozen check below.
  EXPECT_GT(before, 0);

  h.director().postInput({engine::InputEvent::Type::EnterBackground, 0, {}});
  h.step(30);
  EXPECT_EQ(ticker->ticks, before) << "the timer froze where it was";
  EXPECT_TRUE(h.director().isPaused());
  EXPECT_FALSE(h.director().isAnimating());
  EXPECT_EQ(sounds.back(), engine::SoundAction::PauseMusic);

  h.director().postInput({engine::InputEvent::Type::EnterForeground, 0, {}});
  h.step(5);
  EXPECT_FALSE(h.director().isPaused());
  EXPECT_TRUE(h.director().isAnimating());
  EXPECT_GT(ticker->ticks, before) << "and goes on from there";
  // Five frames allow at most five new ticks; making up for the 30 background frames would exceed
  // that.
  EXPECT_LE(ticker->ticks, before + 5);
  EXPECT_EQ(sounds.back(), engine::SoundAction::ResumeMusic);
}

}  // namespace

#include "app/SceneFlow.h"

#include <gtest/gtest.h>

#include "app/testing/GameHarness.h"
#include "engine/Recorder.h"
#include "engine/io/Log.h"
#include "lobby/HelloWorld.h"
#include "machine/CasinoSlot.h"

namespace {

// The first change of scene asked for in a frame holds: a second one is refused before its sound
// or its saves run, so it can neither override the first nor write over what the next scene has
// read.
TEST(SceneFlow, ASecondChangeInTheSameFrameIsRefusedBeforeItsSoundAndSaves) {
  engine::setLogToStderr(false);
  app::testing::GameHarness game;
  ASSERT_TRUE(game.run(app::SceneId::HelloWorld));
  game.step();
  int firstSaves = 0;
  int secondSaves = 0;
  EXPECT_TRUE(app::changeScene(
      {app::SceneId::CasinoSlot, 0.f, "btndouble.mp3", true, [&] { ++firstSaves; }}));
  engine::LogCapture log;
  EXPECT_FALSE(app::changeScene(
      {app::SceneId::HelloWorld, 0.8f, "btnone.mp3", true, [&] { ++secondSaves; }}));
  EXPECT_EQ(firstSaves, 1);
  EXPECT_EQ(secondSaves, 0);
  EXPECT_TRUE(
      log.contains("scene change to HelloWorld refused: a change of scene is already on its way"));
  game.step();
  EXPECT_NE(game.layer<CasinoSlot>(), nullptr) << "the first change took effect";
  for (const auto& sound : game.frame().sounds) EXPECT_NE(sound.file, "btnone.mp3");
  EXPECT_FALSE(game.director().isFading());
}

}  // namespace

/*
 * Checks the test harness itself: a frame record holds just the log lines and sounds of its own
 * step, and the writable directory lives only as long as the harness. A layer that logs and plays
 * an effect on its second scheduled tick supplies the events.
 */
#include "engine/testing/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/Audio.h"

namespace {

using namespace engine;

struct NoisyLayer : Layer {
  Audio* audio = nullptr;
  int frame = 0;
  bool init() override {
    schedule([this](float) {
      if (++frame == 2) {
        log("second frame");
        // The test sets this pointer after init has run, so the callback reads it when it fires.
        if (audio) audio->playEffect("btnone.mp3");
      }
    });
    return true;
  }
};

TEST(Harness, FrameRecordsHoldTheLogLinesAndSoundsOfTheirFrame) {
  testkit::Harness h;
  Audio audio(AudioSettings{.assetsDir = h.writableDir(), .openDevice = false, .muted = false});
  h.recordSounds(audio);
  auto scene = createScene<NoisyLayer>();
  static_cast<NoisyLayer*>(scene->children()[0].get())->audio = &audio;
  h.run(scene);
  h.step();
  EXPECT_FALSE(h.frame().logged("second frame"));
  EXPECT_TRUE(h.frame().sounds.empty());
  h.step();
  EXPECT_TRUE(h.frame().logged("second frame"));
  ASSERT_EQ(h.frame().sounds.size(), 1u);
  EXPECT_EQ(h.frame().sounds[0].action, SoundAction::PlayEffect);
  EXPECT_EQ(h.frame().sounds[0].file, "btnone.mp3");
  h.step();
  EXPECT_FALSE(h.frame().logged("second frame"));
  EXPECT_EQ(h.recorder().history().size(), 3u);
}

TEST(Harness, WritableDirectoryIsFreshAndRemovedAfterwards) {
  std::string dir;
  {
    testkit::Harness h;
    dir = h.writableDir();
    EXPECT_EQ(h.director().writablePath(), dir);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    // A leftover file makes the check below cover removing a directory that is not empty.
    std::ofstream(dir + "Tindarels.dat") << "record";
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace

/*
 * Checks the audio object through what can be seen without hearing anything: the paths it
 * resolves, the events its listener gets, the playing flags and the lines it logs. The fixture
 * writes small tone files into a folder of its own and points SDL at the dummy audio driver, so a
 * device can be opened on a machine without sound. The tests then send the same kinds of request
 * with a device, without one and while muted, where requests are still reported but nothing plays.
 * The order in which SDL drivers are tried is checked separately from plain flags.
 */
#include "engine/io/Audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Log.h"

namespace {

namespace fs = std::filesystem;
using engine::SoundAction;

// A short 16-bit mono PCM tone.
void writeWav(const fs::path& path) {
  // A fifth of a second at 22050 Hz is 4410 samples, or 8820 bytes. The sign flips every 25
  // samples, so a full wave takes 50 and the square tone sounds at 441 Hz.
  constexpr std::uint32_t kRate = 22050;
  constexpr std::uint32_t kSamples = kRate / 5;
  std::vector<std::int16_t> samples(kSamples);
  for (std::uint32_t i = 0; i < kSamples; ++i) samples[i] = (i / 25) % 2 ? 8000 : -8000;
  const std::uint32_t dataBytes = kSamples * 2;
  std::ofstream out(path, std::ios::binary);
  // Writes the value's bytes as they lie in memory, which is the order RIFF wants on a
  // little-endian host.
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes. The 36 are "WAVE" (4), the format chunk with
  // its header (8 + 16) and the data chunk's header (8); with 8820 data bytes the field holds
  // 8856.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  // Bytes per second: one channel of 2-byte samples. The next two fields are the bytes per sample
  // frame and the bits per sample.
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string before setenv runs, because the pointer from getenv may not survive the
    // change.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    // An unset variable is removed again rather than left behind as an empty one.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// An assets folder of placeholder sounds: .wav files where the game names
// .mp3, plus one name present under both extensions.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run in parallel out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("audio_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    for (const char* name : {"btnone.wav", "reel.wav", "mainlobby.wav", "minigame.wav",
                             "treasure.wav", "both.mp3", "both.wav"}) {
      writeWav(dir_ / name);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  engine::AudioSettings settings(bool openDevice, bool muted = false) const {
    return {dir_.string(), openDevice, muted};
  }

  fs::path dir_;
  // Set when the fixture is constructed, before SetUp, and restored only after TearDown, so it
  // covers every audio object a test creates.
  ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(AudioTest, NamesResolveToTheFileOrASiblingWithAnotherExtension) {
  struct Case {
    const char* name;
    const char* file;  // "" when nothing is found
  };
  const Case cases[] = {
      {"btnone.mp3", "btnone.wav"},  // the placeholder stands in for the .mp3
      {"btnone.wav", "btnone.wav"}, {"both.mp3", "both.mp3"},  // the named file wins when present
      {"reel.ogg", "reel.wav"},     {"btnone", "btnone.wav"}, {"btndouble.mp3", ""}, {"", ""},
  };
  engine::Audio audio(settings(false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& path = audio.resolve(c.name);
    // The empty case is handled apart because joining "" to the folder would give the folder's own
    // path, not an empty string.
    EXPECT_EQ(path, *c.file ? (dir_ / c.file).string() : "");
  }
}

// A missing effect still gets a positive id and a missing track still reaches the listener. Three
// rounds of two requests make six events but only one log line for each name.
TEST_F(AudioTest, AMissingSoundIsSilentAndLoggedOncePerName) {
  engine::LogCapture log;
  engine::Audio audio(settings(true));
  std::vector<engine::SoundEvent> events;
  audio.setListener([&](const engine::SoundEvent& e) { events.push_back(e); });
  for (int i = 0; i < 3; ++i) {
    const int id = audio.playEffect("btndouble.mp3");
    EXPECT_GT(id, 0);
    EXPECT_FALSE(audio.effectPlaying(id));
    audio.playMusic("battle.mp3");
    EXPECT_FALSE(audio.musicPlaying());
  }
  EXPECT_EQ(log.count("btndouble.mp3"), 1);
  EXPECT_EQ(log.count("battle.mp3"), 1);
  ASSERT_EQ(events.size(), 6u);
  // The name is passed on as asked for; the empty path is what tells the listener that no file was
  // found.
  EXPECT_EQ(events[0].file, "btndouble.mp3");
  EXPECT_EQ(events[0].path, "");
}

// What the game asks for reaches the listener the same way with no device, a
// (dummy) device, or muted.
TEST_F(AudioTest, ListenerSeesEveryRequestWhateverTheDevice) {
  struct Setup {
    const char* name;
    bool openDevice;
    bool muted;
    bool expectDevice;
  };
  const Setup setups[] = {
      {"no device asked", false, false, false},
      {"dummy device", true, false, true},
      {"dummy device, muted", true, true, true},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    engine::Audio audio(settings(s.openDevice, s.muted));
    EXPECT_EQ(audio.hasDevice(), s.expectDevice);
    std::vector<engine::SoundEvent> events;
    audio.setListener([&](const engine::SoundEvent& e) { events.push_back(e); });

    // Called without a loop argument, music is expected to loop and an effect is not; the second
    // effect and second track below pass the opposite.
    audio.playMusic("mainlobby.mp3");
    const int reel = audio.playEffect("reel.mp3");
    const int click = audio.playEffect("btnone.mp3", true);
    audio.stopEffect(reel);
    audio.pauseMusic();
    audio.resumeMusic();
    audio.stopAllEffects();
    audio.playMusic("treasure.mp3", false);
    audio.stopMusic();
    // Ids have to differ even when there is no device to give out channels.
    EXPECT_NE(reel, click);

    const std::string lobby = (dir_ / "mainlobby.wav").string();
    const std::string reelWav = (dir_ / "reel.wav").string();
    const std::string btnWav = (dir_ / "btnone.wav").string();
    const std::string treasure = (dir_ / "treasure.wav").string();
    // Built after the calls because it needs the two ids. Stop, pause and resume carry no name or
    // path, and only stopEffect among them carries an id; music events have id 0.
    const std::vector<engine::SoundEvent> expected = {
        {SoundAction::PlayMusic, "mainlobby.mp3", lobby, true, 0},
        {SoundAction::PlayEffect, "reel.mp3", reelWav, false, reel},
        {SoundAction::PlayEffect, "btnone.mp3", btnWav, true, click},
        {SoundAction::StopEffect, "", "", false, reel},
        {SoundAction::PauseMusic, "", "", false, 0},
        {SoundAction::ResumeMusic, "", "", false, 0},
        {SoundAction::StopAllEffects, "", "", false, 0},
        {SoundAction::PlayMusic, "treasure.mp3", treasure, false, 0},
        {SoundAction::StopMusic, "", "", false, 0},
    };
    // Must stop the test on a mismatch, since the loop below indexes both lists by the expected
    // length.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(events[i].action, expected[i].action);
      EXPECT_EQ(events[i].file, expected[i].file);
      EXPECT_EQ(events[i].path, expected[i].path);
      EXPECT_EQ(events[i].loop, expected[i].loop);
      EXPECT_EQ(events[i].effectId, expected[i].effectId);
    }
  }
}

TEST_F(AudioTest, EffectsOverlapAndStopByTheirOwnIdOnly) {
  engine::Audio audio(settings(true));
  ASSERT_TRUE(audio.hasDevice());
  // Looped, because the tone lasts only a fifth of a second and could end by itself before the
  // checks.
  const int reel = audio.playEffect("reel.mp3", true);
  const int click = audio.playEffect("btnone.mp3", true);
  EXPECT_TRUE(audio.effectPlaying(reel));
  EXPECT_TRUE(audio.effectPlaying(click));

  audio.stopEffect(reel);
  EXPECT_FALSE(audio.effectPlaying(reel));
  EXPECT_TRUE(audio.effectPlaying(click));

  // A new effect may take the channel of a stopped one; the old id must not
  // reach it.
  audio.stopAllEffects();
  EXPECT_FALSE(audio.effectPlaying(click));
  const int next = audio.playEffect("reel.mp3", true);
  // Both ids are stale by now, and stopping them has to leave the new effect running.
  audio.stopEffect(reel);
  audio.stopEffect(click);
  EXPECT_TRUE(audio.effectPlaying(next));
}

TEST_F(AudioTest, OneMusicTrackFollowsPauseResumeStopAndMute) {
  engine::Audio audio(settings(true));
  ASSERT_TRUE(audio.hasDevice());
  audio.playMusic("mainlobby.mp3");
  EXPECT_TRUE(audio.musicPlaying());
  audio.pauseMusic();
  EXPECT_FALSE(audio.musicPlaying());
  audio.resumeMusic();
  EXPECT_TRUE(audio.musicPlaying());
  audio.playMusic("minigame.mp3");  // replaces the lobby track
  EXPECT_TRUE(audio.musicPlaying());

  const int loop = audio.playEffect("reel.mp3", true);
  audio.setMuted(true);
  EXPECT_FALSE(audio.musicPlaying());
  EXPECT_FALSE(audio.effectPlaying(loop));
  // An effect asked for while muted does not play, even when looped.
  EXPECT_FALSE(audio.effectPlaying(audio.playEffect("btnone.mp3", true)));
  audio.playMusic("treasure.mp3");
  EXPECT_FALSE(audio.musicPlaying());
  audio.setMuted(false);  // the track asked for while muted starts now
  EXPECT_TRUE(audio.musicPlaying());

  audio.stopMusic();
  EXPECT_FALSE(audio.musicPlaying());
  // Unmuting brings back only a track that is still wanted; after stopMusic there is none, so this
  // round trip must stay silent.
  audio.setMuted(true);
  audio.setMuted(false);
  EXPECT_FALSE(audio.musicPlaying());
}

TEST_F(AudioTest, WithoutADeviceEverythingIsSilentAndSafe) {
  struct Setup {
    const char* name;
    const char* driver;
    bool secondObject;
  };
  const Setup setups[] = {
      {"no such driver", "no-such-driver", false},
      {"device held by another audio object", "dummy", true},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    // Hides the fixture's "dummy" for this turn only and puts it back at the end of the turn.
    ScopedEnv driver("SDL_AUDIODRIVER", s.driver);
    engine::LogCapture log;
    // Declared before the second object, so it holds the device both while that one is built and
    // until it is gone.
    std::optional<engine::Audio> first;
    if (s.secondObject) first.emplace(settings(true));
    engine::Audio audio(settings(true));
    EXPECT_FALSE(audio.hasDevice());
    // In the second case this also shows that the first object, which got the device, logged no
    // such line.
    EXPECT_EQ(log.count("silent"), 1);
    audio.playMusic("mainlobby.mp3");
    const int id = audio.playEffect("btnone.mp3", true);
    EXPECT_FALSE(audio.effectPlaying(id));
    EXPECT_FALSE(audio.musicPlaying());
    // Nothing is checked from here on: the calls only have to return when there is no device.
    audio.pauseMusic();
    audio.resumeMusic();
    audio.stopEffect(id);
    audio.stopAllEffects();
    audio.stopMusic();
  }
}

}  // namespace

namespace {

// Only the drivers a machine can play on are asked for, so a machine without sound says so in
// the game's one line and no driver's library prints its own failures.
TEST(SoundDrivers, OnlyWhatTheMachineHasBestFirst) {
  struct Case {
    engine::SoundFacilities machine;
    const char* drivers;
  };
  // The flags stand for pipewire, pulseaudio and alsa in that order, as the three single-flag
  // cases show. The result is a comma-separated list in the same order, and empty when no flag is
  // set.
  const Case cases[] = {
      {{false, false, false}, ""},          {{false, false, true}, "alsa"},
      {{false, true, false}, "pulseaudio"}, {{true, true, true}, "pipewire,pulseaudio,alsa"},
      {{true, false, false}, "pipewire"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::soundDriversFor(c.machine), c.drivers);
  }
}

}  // namespace

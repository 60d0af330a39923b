#pragma once
// A fixture that runs the bonus-game screens headless on records written beforehand.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/SceneFlow.h"
#include "app/testing/GameHarness.h"
#include "engine/Recorder.h"
#include "engine/Types.h"
#include "records/Records.h"

namespace bonus_test {

// Where the screens' buttons are touched.
inline constexpr engine::Vec2 kCollect{600, 600};
inline constexpr engine::Vec2 kBackToGame{350, 850};
inline constexpr engine::Vec2 kNextTime{500, 830};
inline constexpr engine::Vec2 kTryAgain{220, 830};

// The centre of the treasure box in `column` 0..4 and `row` 0..3.
inline engine::Vec2 boxCentre(int column, int row) {
  return {40.f + 127.f * static_cast<float>(column) + 60.f,
          100.f + 115.f * static_cast<float>(row) + 55.f};
}

// Stake 500 on machine 2, 10,000 gold, 200 coins, 7 spin credits, bet level 9, effects on.
records::_filetag playerRecord();
// Battle stake 200 on machine 3, score 5,000, 30 coins, 12 spin credits, bet grade 4.
records::_Battletag battleRecord();

class BonusSceneTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  app::testing::GameHarness& game() { return *harness_; }
  // A fresh harness (and data folder) for the next case of a table.
  void restart();

  void writePlayer(const records::_filetag& record);
  void writeBattle(const records::_Battletag& record);
  records::_filetag savedPlayer();
  records::_Battletag savedBattle();
  // The player file's bytes, empty when there is none.
  std::string playerFileBytes();

  // Runs the scene on the records written; the first frame has been drawn.
  template <class T>
  T& enter(app::SceneId id) {
    EXPECT_TRUE(game().run(id));
    game().step();
    return screen<T>();
  }
  template <class T>
  T& screen() {
    T* layer = game().layer<T>();
    if (!layer) {
      ADD_FAILURE() << "the expected screen is not running";
      std::abort();
    }
    return *layer;
  }

  // Frames until the running fade ends (0 when none runs).
  int framesOfFade();
  // The effect files played in the last frame, in order.
  std::vector<std::string> effectsPlayed();
  // Whether the last frame played (or stopped) the music.
  bool musicStarted(const std::string& file);
  bool musicStopped();
  // On-screen pictures of the last frame, in order, each once in a row.
  std::vector<std::string> picturesInOrder();
  // Writes a screenshot of the last frame to $TINDARELS_SCREENSHOTS/<name>.png when set.
  void screenshot(const char* name);

 private:
  std::optional<app::testing::GameHarness> harness_;
};

}  // namespace bonus_test

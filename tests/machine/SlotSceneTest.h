#pragma once
// A fixture that runs the free-play machine headless on a record written beforehand, with the
// reels' stops chosen by the test.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/GameHarness.h"
#include "engine/Recorder.h"
#include "machine/CasinoSlot.h"
#include "machine/logic/Estimate.h"
#include "records/Records.h"

namespace slot_test {

using Tops = std::array<int, machine::kReels>;  // the top stop of each reel at rest

// Machine 1 at 8 lines and 10 a line, 100,000 gold, 5 spin credits, no coins, no free spins,
// sound effects on, music off.
records::_filetag playerRecord();

// A resting stop of all five reels whose evaluation on machine 1 (8 lines, 10 a line) satisfies
// `wanted`, found by a fixed walk through the reachable stops.
Tops findTops(const std::function<bool(const machine::Estimate&)>& wanted);
machine::Estimate evaluate(const Tops& tops);

// Button centres of the menu.
inline constexpr engine::Vec2 kSpinButton{387, 47};
inline constexpr engine::Vec2 kLineButton{512, 47};
inline constexpr engine::Vec2 kBetButton{638, 47};
inline constexpr engine::Vec2 kShopButton{57, 670};
inline constexpr engine::Vec2 kPayTableButton{172, 670};
inline constexpr engine::Vec2 kLobbyButton{285, 672};

class SlotSceneTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  app::testing::GameHarness& game() { return *harness_; }
  // A fresh harness (and so a fresh data folder) for the next case of a table.
  void restart();

  void writeRecord(const records::_filetag& record);
  records::_filetag savedRecord();
  // Writes the record, sets g_Index and runs the machine; the first frame has been drawn.
  CasinoSlot& enter(const records::_filetag& record, int gIndex = 0);
  CasinoSlot& slot();

  // Scripts the next spin to rest on `tops` and presses spin; finishSpin steps until the reels
  // stop.
  void startSpinTo(const Tops& tops);
  void finishSpin();
  void spinTo(const Tops& tops) {
    startSpinTo(tops);
    finishSpin();
  }
  // Steps until the machine is in `state` (at most `frames` frames).
  void stepUntil(machine::SlotState state, int frames = 400);

  // Sounds asked for in the last frame: the effect files played, in order.
  std::vector<std::string> effectsPlayed();
  // The frame's on-screen drawing as the routines that made it, in order (a routine drawn
  // twice in a row counts once).
  std::vector<std::string> routines();
  // Writes a screenshot of the last frame to $TINDARELS_SCREENSHOTS/<name>.png when set.
  void screenshot(const char* name);

 private:
  std::optional<app::testing::GameHarness> harness_;
};

}  // namespace slot_test

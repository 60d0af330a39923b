// The game's own screens in a real X11 window on an Xvfb of the test's own, played with the keys
// a desktop player tries: Space spins, the arrows set lines and bet, Esc asks to leave the lobby.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/Globals.h"
#include "app/testing/GameHarness.h"
#include "engine/backend/WindowBackend.h"
#include "engine/testing/Xvfb.h"
#include "lobby/HelloWorld.h"
#include "machine/CasinoSlot.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"

namespace {

using engine::testkit::OwnXvfb;
using machine::SlotState;

class GameWindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::testkit::xvfbInstalled())
      GTEST_SKIP() << "SKIPPED: Xvfb is not installed (scripts/setup.sh installs it)";
    xvfb_ = std::make_unique<OwnXvfb>();
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    engine::testkit::leakChecksOff();
    app::testing::GameHarnessOptions options;
    options.engine.backend = [this]() -> std::unique_ptr<engine::Backend> {
      auto window = engine::WindowBackend::create({.title = "keys", .scale = 0.5});
      window_ = window.get();
      return window;
    };
    game_.emplace(std::move(options));
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    const bool opened = window_ != nullptr;
    game_.reset();
    SDL_Quit();
    if (opened) engine::testkit::leakChecksOn();
    xvfb_.reset();
    ::unsetenv("SDL_VIDEODRIVER");
  }

  // A key goes down and up in the window, as a keyboard would, then a frame runs.
  void press(SDL_Keycode key) {
    engine::testkit::pushKeyPress(window_->window(), key);
    game_->step();
  }

  std::unique_ptr<OwnXvfb> xvfb_;
  engine::WindowBackend* window_ = nullptr;
  std::optional<app::testing::GameHarness> game_;
};

TEST_F(GameWindowKeysTest, SpaceSpinsTheArrowsSetTheStakeAndEscAsksToLeaveTheLobby) {
  records::_filetag record{};
  record.gold = 100000;
  record.spinCount = 5;
  record.SymbolType = 1;
  record.lineCount = 8;
  record.betIndex = 3;
  ASSERT_TRUE(records::FileOperation(game_->dataDir()).saveFile(record));
  g_Index = 0;
  ASSERT_TRUE(game_->run(app::SceneId::CasinoSlot));
  game_->step();
  auto* slot = game_->layer<CasinoSlot>();
  ASSERT_NE(slot, nullptr);

  press(SDLK_RIGHT);
  EXPECT_EQ(slot->core().bets().lineCount, 9);
  press(SDLK_LEFT);
  EXPECT_EQ(slot->core().bets().lineCount, 1) << "past the machine's 9 lines, back to one";
  press(SDLK_UP);
  EXPECT_EQ(slot->core().bets().betIndex, 4);
  press(SDLK_DOWN);
  EXPECT_EQ(slot->core().bets().betIndex, 5);

  const int gold = slot->core().wallet().gold;
  press(SDLK_SPACE);
  EXPECT_EQ(slot->slotState(), SlotState::Spinning);
  EXPECT_EQ(slot->core().wallet().gold, gold - slot->core().totalBet());
  press(SDLK_RETURN);
  EXPECT_EQ(slot->core().wallet().gold, gold - slot->core().totalBet())
      << "a press while the reels turn starts no second spin";

  // A known player whose timed bonus is not yet due: no star lies over the lobby.
  records::_filetag left{};
  ASSERT_TRUE(records::FileOperation(game_->dataDir()).readFile(left));
  records::setFieldText(left.userID, "70000000012");
  left.nextBonusTime = game_->clock().now() + 1000.0;
  ASSERT_TRUE(records::FileOperation(game_->dataDir()).saveFile(left));
  ASSERT_TRUE(game_->run(app::SceneId::HelloWorld));
  game_->step();
  auto* lobby = game_->layer<HelloWorld>();
  ASSERT_NE(lobby, nullptr);
  ASSERT_FALSE(lobby->exitPopupOpen);
  press(SDLK_ESCAPE);
  EXPECT_TRUE(lobby->exitPopupOpen);
}

}  // namespace

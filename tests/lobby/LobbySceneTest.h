#pragma once
// The lobby on a headless game: a record the test writes (or none: a first start), the game
// server on loopback, and the points of the screen the player touches.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/Globals.h"
#include "app/testing/GameHarness.h"
#include "battle/logic/LoopbackServer.h"
#include "engine/Recorder.h"
#include "engine/io/Log.h"
#include "lobby/HelloWorld.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"

namespace lobby_test {

inline constexpr double kStart = 1'700'000'000.0;  // the harness clock at creation

// Points of the screen the player touches.
inline constexpr engine::Vec2 kBonusBar{595, 142};
inline constexpr engine::Vec2 kShopButton{350, 144};
inline constexpr engine::Vec2 kProfileButton{350, 48};
inline constexpr engine::Vec2 kOptionsButton{600, 48};
inline constexpr engine::Vec2 kCloseBox{685, 985};
inline constexpr engine::Vec2 kMusicSwitch{512, 802};
inline constexpr engine::Vec2 kGoldToCoins{310, 585};
inline constexpr engine::Vec2 kExitYes{380, 435};
inline constexpr engine::Vec2 kExitClose{660, 772};
inline constexpr engine::Vec2 kProfileYes{360, 610};
inline constexpr engine::Vec2 kProfileSex{294, 518};

inline app::testing::GameHarnessOptions withServer(const std::string& base) {
  app::testing::GameHarnessOptions options;
  options.engine.clockStart = kStart;
  options.settings.serverUrl = base;
  // The more-games screen the lobby can open asks the advertising server: the test's own.
  options.settings.adServerUrl = base;
  return options;
}

class LobbyTest : public ::testing::Test {
 protected:
  LobbyTest() {
    engine::setLogToStderr(false);
    fresh();
    server_.http().Get("/Tindarels/userInfo.php",
                       [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(R"({"a0":1,"a1":"500","a2":"5000"})", "application/json");
                       });
    g_Index = 0;
    g_iInAppPurchasesDone = 0;
  }

  // A new game over an empty writable folder (the one before goes first: one director at a time).
  void fresh() {
    game_.reset();
    game_ = std::make_unique<app::testing::GameHarness>(withServer(server_.base()));
  }

  records::FileOperation files() const { return records::FileOperation(game_->dataDir()); }

  void writeRecord(const records::_filetag& info) { ASSERT_TRUE(files().saveFile(info)); }
  static records::_filetag player(double nextBonusTime) {
    records::_filetag info{};
    records::setFieldText(info.userID, "70000000012");
    info.gold = 5000;
    info.coin = 500;
    info.effectOn = 1;
    info.musicOn = 1;
    info.nextBonusTime = nextBonusTime;
    return info;
  }
  // A known player whose timed bonus is not yet due, so no star lies over the screen.
  static records::_filetag waitingPlayer() { return player(kStart + 1000.0); }
  std::optional<records::_filetag> savedRecord() const {
    records::_filetag info{};
    if (files().read(info) != records::ReadResult::Read) return std::nullopt;
    return info;
  }

  HelloWorld& start() {
    EXPECT_TRUE(game_->run(app::SceneId::HelloWorld));
    game_->step(1);
    HelloWorld* lobby = game_->layer<HelloWorld>();
    EXPECT_NE(lobby, nullptr);
    return *lobby;
  }

  // Steps until the game's requests are answered (or a generous deadline passes).
  void stepUntilAnswered(std::size_t requests) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server_.received().size() < requests || game_->http().pending() > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never answered";
      game_->step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static bool soundIn(const engine::FrameRecord& frame, engine::SoundAction action,
                      std::string_view file = {}) {
    for (const auto& s : frame.sounds) {
      if (s.action == action && (file.empty() || s.file == file)) return true;
    }
    return false;
  }

  testing_net::LoopbackServer server_;
  std::unique_ptr<app::testing::GameHarness> game_;
};

}  // namespace lobby_test

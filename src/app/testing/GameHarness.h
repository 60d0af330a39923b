#pragma once
// Runs the game's own scenes headless for tests: the engine harness (software
// screen, fixed clock, temporary writable directory, recording) plus the
// game's services (sound without a device, the HTTP client polled every
// frame, a host that records what it was asked, the settings).
//
//   app::testing::GameHarness game;
//   game.run(app::SceneId::CasinoSlot);
//   game.step(10);
//   game.tap({400, 60});
//   EXPECT_TRUE(game.frame().logged("..."));

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/GameLedger.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "engine/io/Audio.h"
#include "engine/io/HttpClient.h"
#include "engine/testing/Harness.h"
#include "host/Host.h"

namespace app::testing {

// A host with every service, which only records the calls.
class RecordingHost final : public host::Host {
 public:
  host::HostCall createBanner(int sizeCode, std::string_view adUnitId) override;
  host::HostCall setBannerAlignment(host::BannerAlignment alignment) override;
  host::HostCall setBannerVisible(bool visible) override;
  host::HostCall loadBanner() override;

  // Reports a completed purchase as the store would, from the calling thread.
  void completePurchase(int productIndex) { reportPurchase(productIndex); }
  // The store lets the purchase under way go, as a player's cancel does.
  void cancelPurchase() { reportPurchaseCancelled(); }

  std::vector<int> purchasesStarted() const;
  std::vector<std::string> urlsOpened() const;
  std::vector<std::string> bannerCalls() const;

 protected:
  host::HostCall doStartPurchase(int productIndex) override;
  host::HostCall doOpenUrl(std::string_view url) override;

 private:
  mutable std::mutex mutex_;
  std::vector<int> purchases_;
  std::vector<std::string> urls_;
  std::vector<std::string> banner_;
};

struct GameHarnessOptions {
  engine::testkit::HarnessOptions engine;
  Settings settings;  // dataDir is replaced by the harness's temporary folder
};

class GameHarness {
 public:
  explicit GameHarness(GameHarnessOptions options = {});
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  // Builds the scene as a scene change would and runs it; false when the
  // scene class does not exist or its layer failed.
  bool run(SceneId id);
  // Ends the session as the game ends one (quit, window closed, a stop
  // signal): every live scene keeps what it holds, the journal is synced.
  void endSession();

  void step(int frames = 1) { engine_.step(frames); }
  void tap(engine::Vec2 p) { engine_.tap(p); }
  void touchDown(engine::Vec2 p) { engine_.touchDown(p); }
  void touchMove(engine::Vec2 p) { engine_.touchMove(p); }
  void touchUp(engine::Vec2 p) { engine_.touchUp(p); }
  void backKey() { engine_.backKey(); }
  void press(engine::Key key) { engine_.press(key); }
  const engine::FrameRecord& frame() const { return engine_.frame(); }

  // The scene's layer on screen, when it is a T.
  template <class T>
  T* layer() {
    engine::Scene* scene = engine_.director().runningScene();
    if (!scene || scene->children().empty()) return nullptr;
    return dynamic_cast<T*>(scene->children().front().get());
  }

  engine::testkit::Harness& engine() { return engine_; }
  engine::Director& director() { return engine_.director(); }
  engine::FixedClock& clock() { return engine_.clock(); }
  engine::Audio& audio() { return audio_; }
  engine::HttpClient& http() { return http_; }
  RecordingHost& host() { return host_; }
  Settings& settings() { return settings_; }
  // The key the scenes send with game-server requests; none at first.
  std::string& playerKey() { return playerKey_; }
  const std::string& dataDir() const { return engine_.writableDir(); }
  // The journal of owned figures in the data folder, stamped with the harness's clock.
  records::Ledger& ledger() { return ledger_.ledger(); }

 private:
  engine::testkit::Harness engine_;
  GameLedger ledger_;
  Settings settings_;
  engine::Audio audio_;
  engine::HttpClient http_;
  RecordingHost host_;
  std::string playerKey_;
  ServicesScope scope_;
  int pollHook_ = 0;
};

}  // namespace app::testing

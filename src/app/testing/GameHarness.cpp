/*
 * Sets up the game's services around the engine harness so that real scenes run without a window,
 * store or sound device. The recording host notes calls under a mutex and answers that they were
 * made. A frame hook drives the ledger and the HTTP client, and the destructor empties the screen
 * before that hook and the services go.
 */
#include "app/testing/GameHarness.h"

#include "app/AppDelegate.h"

namespace app::testing {

host::HostCall RecordingHost::createBanner(int sizeCode, std::string_view adUnitId) {
  std::lock_guard lock(mutex_);
  banner_.push_back("create " + std::to_string(sizeCode) + " " + std::string(adUnitId));
  return host::HostCall::Made;
}

host::HostCall RecordingHost::setBannerAlignment(host::BannerAlignment alignment) {
  std::lock_guard lock(mutex_);
  banner_.push_back("align " + std::to_string(static_cast<int>(alignment)));
  return host::HostCall::Made;
}

host::HostCall RecordingHost::setBannerVisible(bool visible) {
  std::lock_guard lock(mutex_);
  banner_.push_back(visible ? "show" : "hide");
  return host::HostCall::Made;
}

host::HostCall RecordingHost::loadBanner() {
  std::lock_guard lock(mutex_);
  banner_.push_back("load");
  return host::HostCall::Made;
}

host::HostCall RecordingHost::doStartPurchase(int productIndex) {
  std::lock_guard lock(mutex_);
  purchases_.push_back(productIndex);
  return host::HostCall::Made;
}

host::HostCall RecordingHost::doOpenUrl(std::string_view url) {
  std::lock_guard lock(mutex_);
  urls_.emplace_back(url);
  return host::HostCall::Made;
}

std::vector<int> RecordingHost::purchasesStarted() const {
  std::lock_guard lock(mutex_);
  return purchases_;
}

std::vector<std::string> RecordingHost::urlsOpened() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

std::vector<std::string> RecordingHost::bannerCalls() const {
  std::lock_guard lock(mutex_);
  return banner_;
}

namespace {

// Takes a copy, so the caller's options stay as they were.
Settings withDataDir(Settings settings, const std::string& dir) {
  settings.dataDir = dir;
  settings.logFile.clear();
  settings.headless = true;
  return settings;
}

}  // namespace

// Members are built in the order the class declares them: the engine first, because the others
// need its folder and clock, and the services scope last, because it refers to the rest.
GameHarness::GameHarness(GameHarnessOptions options)
    : engine_(options.engine),
      ledger_(engine_.writableDir(), engine_.clock().now()),
      settings_(withDataDir(options.settings, engine_.writableDir())),
      audio_(engine::AudioSettings{engine_.director().assetsPath(), false, false}),
      http_(httpSettingsOf(settings_)),
      scope_(Services{audio_, http_, host_, settings_, playerKey_}) {
  engine_.recordSounds(audio_);
  pollHook_ = engine_.director().addFrameHook([this] {
    ledger_.tick(engine_.clock().now());
    http_.poll();
  });
}

GameHarness::~GameHarness() {
  // Scenes go while the services they may call on their way out still exist.
  engine_.director().replaceScene(std::make_shared<engine::Scene>());
  // Runs a frame so that the switch to the empty scene happens while the hook still works.
  engine_.step(1);
  // The hook holds a pointer to this harness, so it must not outlive it.
  engine_.director().removeFrameHook(pollHook_);
}

void GameHarness::endSession() {
  AppDelegate(engine_.director(), audio_).applicationWillTerminate();
  // Synced after the scenes have stopped, so that what they journal on the way out is included.
  ledger_.ledger().sync();
}

bool GameHarness::run(SceneId id) {
  auto scene = makeScene(id);
  // Nothing is run in this case, so the scene on screen stays.
  if (!scene || scene->children().empty()) return false;
  engine_.run(std::move(scene));
  return true;
}

}  // namespace app::testing

#include "app/Game.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/AppDelegate.h"
#include "app/DataFolderLock.h"
#include "app/EmbeddedGameServer.h"
#include "app/GameLedger.h"
#include "app/MessageQueue.h"
#include "app/PlayerKey.h"
#include "app/PurchaseCompletion.h"
#include "app/SaveFailureNotice.h"
#include "app/SceneFlow.h"
#include "app/Script.h"
#include "app/Services.h"
#include "engine/Director.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/WindowBackend.h"
#include "engine/io/Audio.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"
#include "host/DesktopHost.h"

namespace app {
namespace {

// Feeds the script's events of each frame into the game.
class ScriptPlayer {
 public:
  ScriptPlayer(std::vector<ScriptEvent> events, engine::Director& director,
               engine::FixedClock* clock, host::DesktopHost& host,
               std::function<void(int line)> settle)
      : events_(std::move(events)),
        director_(director),
        clock_(clock),
        host_(host),
        settle_(std::move(settle)) {}

  bool done() const { return next_ >= events_.size(); }
  bool quitAsked() const { return quit_; }

  // Events of `frame` that must run before the frame; screenshots are kept
  // for after it.
  void beforeFrame(long frame) {
    shots_.clear();
    while (next_ < events_.size() && events_[next_].frame <= frame) {
      const ScriptEvent& ev = events_[next_++];
      run(ev);
    }
  }

  // Writes the frame's screenshots; false when one cannot be written.
  bool afterFrame() {
    bool ok = true;
    for (const std::string& path : shots_) {
      if (!director_.saveScreenshot(path)) {
        engine::logError("script: cannot write the screenshot %s", path.c_str());
        ok = false;
      }
    }
    return ok;
  }

 private:
  void touch(engine::InputEvent::Type type, const ScriptEvent& ev) {
    engine::InputEvent in;
    in.type = type;
    in.position = {ev.x, ev.y};
    director_.postInput(in);
  }

  void run(const ScriptEvent& ev) {
    using T = engine::InputEvent::Type;
    switch (ev.action) {
      case ScriptAction::Tap:
        touch(T::TouchBegan, ev);
        touch(T::TouchEnded, ev);
        break;
      case ScriptAction::Down:
        touch(T::TouchBegan, ev);
        break;
      case ScriptAction::Move:
        touch(T::TouchMoved, ev);
        break;
      case ScriptAction::Up:
        touch(T::TouchEnded, ev);
        break;
      case ScriptAction::Back: {
        engine::InputEvent in;
        in.type = T::BackKey;
        director_.postInput(in);
        break;
      }
      case ScriptAction::Text:
        director_.typeText(ev.text);
        break;
      case ScriptAction::Shot:
        shots_.push_back(ev.text);
        break;
      case ScriptAction::Advance:
        if (clock_) {
          clock_->advance(ev.number);
        } else {
          engine::logWarning("script: advance needs --clock; line %d ignored", ev.line);
        }
        break;
      case ScriptAction::Purchase:
        host_.completePurchaseFromStoreThread(static_cast<int>(ev.number));
        break;
      case ScriptAction::Settle:
        settle_(ev.line);
        break;
      case ScriptAction::Quit:
        quit_ = true;
        break;
    }
  }

  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  engine::Director& director_;
  engine::FixedClock* clock_;
  host::DesktopHost& host_;
  std::function<void(int line)> settle_;
  std::vector<std::string> shots_;
  bool quit_ = false;
};

// SIGTERM and SIGINT only raise this flag; the frame loop turns it into a normal end, so the
// scenes save as they do when the player quits.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onStopSignal(int number) {
  g_stopSignal.store(number);
}

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Waits in real time, running no frame, until no request of `http` is pending or `bound` has
// passed. Replies are handled meanwhile, as a frame would.
void settle(engine::HttpClient& http, EmbeddedGameServer& embedded, std::chrono::milliseconds bound,
            int line) {
  using Steady = std::chrono::steady_clock;
  const auto deadline = Steady::now() + bound;
  for (;;) {
    embedded.poll(http);
    http.poll();
    if (http.pending() == 0) return;
    if (Steady::now() >= deadline || g_stopSignal.load() != 0) {
      engine::logWarning(
          "script: settle on line %d: %zu requests still pending after %.1f s; going on", line,
          http.pending(), std::chrono::duration<double>(bound).count());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int runGame(const Settings& settings) {
  const LogThresholds logLevels = logThresholdsOf(settings);
  engine::setStderrLogLevel(logLevels.terminal);
  engine::setFileLogLevel(logLevels.file);
  std::error_code ec;
  std::filesystem::create_directories(settings.dataDir, ec);
  engine::LogFile logFile(settings.logFile);
  const DataFolderLock folderLock(settings.dataDir);
  if (folderLock.outcome() == DataFolderLock::Outcome::InUse)
    return refuseDataFolderInUse(settings);

  ScriptParse script;
  if (!settings.script.empty()) {
    script = loadScript(settings.script);
    if (script.error) {
      engine::logError("script: %s", script.error->c_str());
      return 2;
    }
  }

  std::unique_ptr<engine::Backend> backend;
  if (settings.headless) {
    backend = engine::HeadlessBackend::create();
  } else {
    engine::WindowSettings window;
    window.scale = settings.windowScale;
    window.fullscreen = settings.fullscreen;
    window.renderer = settings.renderer == "software"      ? engine::RendererChoice::Software
                      : settings.renderer == "accelerated" ? engine::RendererChoice::Accelerated
                                                           : engine::RendererChoice::Auto;
    backend = engine::WindowBackend::create(window);
    if (!backend) {
      std::fprintf(stderr,
                   "tindarels: no display to open a window on. Run it from a desktop session, "
                   "under xvfb-run, or headless:\n  tindarels --headless --frames 600 "
                   "--screenshot shot.png\n");
    }
  }
  if (!backend) return 1;

  std::unique_ptr<engine::Clock> clock;
  engine::FixedClock* fixedClock = nullptr;
  if (settings.clockEpoch) {
    auto fixed = std::make_unique<engine::FixedClock>(*settings.clockEpoch);
    fixedClock = fixed.get();
    clock = std::move(fixed);
  }

  engine::DirectorSettings directorSettings;
  // Real art in the assets setting replaces the generated placeholders file by file.
  if (!settings.assetsDir.empty()) {
    directorSettings.assetsDir = settings.assetsDir + ":" + directorSettings.assetsDir;
  }
  directorSettings.writableDir = settings.dataDir;
  engine::Director director(std::move(backend), directorSettings, std::move(clock));
  GameLedger ledger(director.writablePath(), director.clock().now());

  // The settings the scenes read: an embedded server's address is filled in once it listens.
  Settings live = settings;
  // Declared before the HTTP client, so the client and its idle connections go first.
  EmbeddedGameServer embedded(live, director.writablePath(), director.clock(),
                              director.assetsPath());
  engine::Audio audio(
      engine::AudioSettings{director.assetsPath(), !settings.headless, settings.mute});
  engine::HttpClient http(httpSettingsOf(settings));
  embedded.start(http);
  const std::string playerKey = loadOrCreatePlayerKey(director.writablePath()).value_or("");
  host::DesktopHost host(host::DesktopStore{.approvesByItself = !settings.headless});
  host.setPurchaseListener(
      [dir = director.writablePath()](int index) { onPurchaseCompleted(index, dir); });
  ServicesScope services(Services{audio, http, host, live, playerKey});
  // Before the replies of the frame: an embedded server that has come up gets the held requests.
  director.addFrameHook([&http, &embedded] { embedded.poll(http); });
  director.addFrameHook(
      [&http, &ledger, &director, dir = director.writablePath(), frame = 0]() mutable {
        ledger.tick(director.clock().now());
        http.poll();
        // A paid pack whose credit could not be saved is tried again every 5 s.
        if (++frame == 300) {
          frame = 0;
          creditPendingPurchases(dir);
        }
        showQueuedMessageBoxes();
      });
  SaveFailureNotice saveFailureNotice;
  director.addFrameHook([&saveFailureNotice] { saveFailureNotice.poll(); });

  AppDelegate delegate(director, audio);
  director.setLifecycleHandler([&delegate](bool background) {
    if (background) {
      delegate.applicationDidEnterBackground();
    } else {
      delegate.applicationWillEnterForeground();
    }
  });
  SceneId first = SceneId::HelloWorld;
  if (!settings.scene.empty()) first = sceneByName(settings.scene).value_or(SceneId::HelloWorld);
  // The more-games screen downloads its picture while it is built: as the first scene it waits
  // for the server that serves the picture.
  if (first == SceneId::MoreGame) embedded.awaitStart(http, httpSettingsOf(settings).totalTimeout);
  if (!delegate.applicationDidFinishLaunching(first)) {
    engine::logError("game: the first scene could not be built");
    return 1;
  }

  g_stopSignal.store(0);
  catchStopSignals();
  const auto settleBound = httpSettingsOf(settings).totalTimeout;
  ScriptPlayer player(
      std::move(script.events), director, fixedClock, host,
      [&http, &embedded, settleBound](int line) { settle(http, embedded, settleBound, line); });
  const bool scripted = !settings.script.empty();
  const bool realTime = director.backend().realTime();
  int status = 0;
  using Steady = std::chrono::steady_clock;
  const auto interval = std::chrono::duration_cast<Steady::duration>(
      std::chrono::duration<double>(director.animationInterval()));
  auto next = Steady::now();
  for (long frame = 0; !director.isEnding(); ++frame) {
    if (const int number = g_stopSignal.load()) {
      engine::log("game: signal %d; ending as the player would", number);
      break;
    }
    if (settings.frames && frame >= *settings.frames) break;
    if (scripted) {
      player.beforeFrame(frame);
      if (player.quitAsked()) break;
    }
    director.step();
    if (scripted) {
      if (!player.afterFrame()) status = 1;
      // A script alone ends with its last event's frame; with --frames the count decides.
      if (player.done() && !settings.frames) break;
    }
    if (realTime) {
      next += interval;
      const auto now = Steady::now();
      if (now < next) {
        std::this_thread::sleep_until(next);
      } else if (now - next > std::chrono::milliseconds(250)) {
        next = now;  // far behind after a stall: do not race to catch up
      }
    }
  }

  if (!settings.screenshot.empty() && !director.saveScreenshot(settings.screenshot)) {
    engine::logError("game: cannot write the screenshot %s", settings.screenshot.c_str());
    status = 1;
  }
  // Every way out is a save point: what the scenes hold reaches the files first.
  delegate.applicationWillTerminate();
  ledger.ledger().sync();
  // Scenes go while the services they may call on their way out still exist.
  director.replaceScene(std::make_shared<engine::Scene>());
  director.step();
  return status;
}

}  // namespace app

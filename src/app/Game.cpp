#include "app/Game.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
               engine::FixedClock* clock, std::function<void(int index)> completePurchase,
               std::function<void(int line)> settle)
      : events_(std::move(events)),
        director_(director),
        clock_(clock),
        completePurchase_(std::move(completePurchase)),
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
        completePurchase_(static_cast<int>(ev.number));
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
  std::function<void(int index)> completePurchase_;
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

// The simulated store keeps what it sold beside the data folder, never in it: "DIR.store".
std::string storeKeptFile(std::string dataDir) {
  while (dataDir.size() > 1 && dataDir.back() == '/') dataDir.pop_back();
  return dataDir + ".store";
}

}  // namespace

Platform desktopPlatform(const Settings& settings) {
  Platform platform;
  if (settings.headless) {
    platform.backend = engine::HeadlessBackend::create();
  } else {
    engine::WindowSettings window;
    window.scale = settings.windowScale;
    window.fullscreen = settings.fullscreen;
    window.renderer = settings.renderer == "software"      ? engine::RendererChoice::Software
                      : settings.renderer == "accelerated" ? engine::RendererChoice::Accelerated
                                                           : engine::RendererChoice::Auto;
    platform.backend = engine::WindowBackend::create(window);
    if (!platform.backend) {
      std::fprintf(stderr,
                   "tindarels: no display to open a window on. Run it from a desktop session, "
                   "under xvfb-run, or headless:\n  tindarels --headless --frames 600 "
                   "--screenshot shot.png\n");
    }
  }
  auto host = std::make_unique<host::DesktopHost>(host::DesktopStore{
      .approvesByItself = !settings.headless, .keptFile = storeKeptFile(settings.dataDir)});
  platform.completePurchase = [store = host.get()](int index) {
    store->completePurchaseFromStoreThread(index);
  };
  platform.host = std::move(host);
  return platform;
}

// Everything the running game holds, declared in the order it is made: it goes in reverse.
struct GameSession::State {
  explicit State(const Settings& s) : settings(s), live(s) {}

  const Settings settings;
  Platform platform;
  std::unique_ptr<engine::LogFile> logFile;
  std::unique_ptr<DataFolderLock> folderLock;
  std::unique_ptr<engine::Director> director;
  std::unique_ptr<GameLedger> ledger;
  // The settings the scenes read: an embedded server's address is filled in once it listens.
  Settings live;
  // Declared before the HTTP client, so the client and its idle connections go first.
  std::unique_ptr<EmbeddedGameServer> embedded;
  std::unique_ptr<engine::Audio> audio;
  std::unique_ptr<engine::HttpClient> http;
  std::string playerKey;
  // After the HTTP client, as before it the store's threads are waited for.
  std::unique_ptr<host::Host> host;
  std::unique_ptr<ServicesScope> services;
  std::unique_ptr<SaveFailureNotice> saveFailureNotice;
  std::unique_ptr<AppDelegate> delegate;
  std::unique_ptr<ScriptPlayer> player;
  bool scripted = false;
  long frame = 0;
  int status = 0;
  std::optional<int> startFailure;
  bool finished = false;
};

GameSession::GameSession(const Settings& settings, Platform platform)
    : state_(std::make_unique<State>(settings)) {
  State& s = *state_;
  s.platform = std::move(platform);
  if (const std::optional<int> failed = start()) s.startFailure = failed;
}

GameSession::~GameSession() {
  if (!state_->startFailure && !state_->finished) finish();
}

std::optional<int> GameSession::startFailure() const {
  return state_->startFailure;
}

bool GameSession::realTime() const {
  return state_->director && state_->director->backend().realTime();
}

double GameSession::frameInterval() const {
  return state_->director ? state_->director->animationInterval() : engine::kFrameInterval;
}

std::optional<int> GameSession::start() {
  State& s = *state_;
  const Settings& settings = s.settings;
  const LogThresholds logLevels = logThresholdsOf(settings);
  engine::setStderrLogLevel(logLevels.terminal);
  engine::setFileLogLevel(logLevels.file);
  std::error_code ec;
  std::filesystem::create_directories(settings.dataDir, ec);
  s.logFile = std::make_unique<engine::LogFile>(settings.logFile);
  s.folderLock = std::make_unique<DataFolderLock>(settings.dataDir);
  if (s.folderLock->outcome() == DataFolderLock::Outcome::InUse)
    return refuseDataFolderInUse(settings);

  ScriptParse script;
  if (!settings.script.empty()) {
    script = loadScript(settings.script);
    if (script.error) {
      engine::logError("script: %s", script.error->c_str());
      return 2;
    }
  }
  if (!s.platform.backend) return 1;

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
  s.director = std::make_unique<engine::Director>(std::move(s.platform.backend), directorSettings,
                                                  std::move(clock));
  engine::Director& director = *s.director;
  s.ledger = std::make_unique<GameLedger>(director.writablePath(), director.clock().now());
  s.ledger->reconcile(director.writablePath());

  s.embedded = std::make_unique<EmbeddedGameServer>(s.live, director.writablePath(),
                                                    director.clock(), director.assetsPath(),
                                                    s.platform.serverTransport);
  s.audio = std::make_unique<engine::Audio>(
      engine::AudioSettings{director.assetsPath(), !settings.headless, settings.mute});
  s.http = std::make_unique<engine::HttpClient>(httpSettingsOf(settings));
  engine::HttpClient& http = *s.http;
  EmbeddedGameServer& embedded = *s.embedded;
  embedded.start(http);
  s.playerKey = loadOrCreatePlayerKey(director.writablePath()).value_or("");
  s.host = std::move(s.platform.host);
  s.host->setPurchaseListener([dir = director.writablePath()](const host::StorePurchase& p) {
    onStorePurchase(p, dir);
  });
  setPurchaseConsumer([store = s.host.get()](const std::string& order) {
    store->consumePurchase(order);
  });
  // What the store sold and the last game could not credit on disk is credited now, once.
  s.host->restorePurchases();
  s.services =
      std::make_unique<ServicesScope>(Services{*s.audio, http, *s.host, s.live, s.playerKey});
  // Before the replies of the frame: an embedded server that has come up gets the held requests.
  director.addFrameHook([&http, &embedded] { embedded.poll(http); });
  director.addFrameHook(
      [&http, &ledger = *s.ledger, &director, dir = director.writablePath(), frame = 0]() mutable {
        ledger.tick(director.clock().now());
        http.poll();
        // A paid pack whose credit could not be saved is tried again every 5 s.
        if (++frame == 300) {
          frame = 0;
          creditPendingPurchases(dir);
        }
        showQueuedMessageBoxes();
      });
  s.saveFailureNotice = std::make_unique<SaveFailureNotice>();
  director.addFrameHook([notice = s.saveFailureNotice.get()] { notice->poll(); });

  s.delegate = std::make_unique<AppDelegate>(director, *s.audio);
  director.setLifecycleHandler([delegate = s.delegate.get()](bool background) {
    if (background) {
      delegate->applicationDidEnterBackground();
    } else {
      delegate->applicationWillEnterForeground();
    }
  });
  SceneId first = SceneId::HelloWorld;
  if (!settings.scene.empty()) first = sceneByName(settings.scene).value_or(SceneId::HelloWorld);
  // The more-games screen downloads its picture while it is built: as the first scene it waits
  // for the server that serves the picture.
  if (first == SceneId::MoreGame) embedded.awaitStart(http, httpSettingsOf(settings).totalTimeout);
  if (!s.delegate->applicationDidFinishLaunching(first)) {
    engine::logError("game: the first scene could not be built");
    return 1;
  }

  const auto settleBound = httpSettingsOf(settings).totalTimeout;
  s.player = std::make_unique<ScriptPlayer>(
      std::move(script.events), director, fixedClock, s.platform.completePurchase,
      [&http, &embedded, settleBound](int line) { settle(http, embedded, settleBound, line); });
  s.scripted = !settings.script.empty();
  return std::nullopt;
}

bool GameSession::frame() {
  State& s = *state_;
  if (s.startFailure || s.finished || s.director->isEnding()) return false;
  if (s.settings.frames && s.frame >= *s.settings.frames) return false;
  if (s.scripted) {
    s.player->beforeFrame(s.frame);
    if (s.player->quitAsked()) return false;
  }
  s.director->step();
  ++s.frame;
  if (s.scripted) {
    if (!s.player->afterFrame()) s.status = 1;
    // A script alone ends with its last event's frame; with --frames the count decides.
    if (s.player->done() && !s.settings.frames) return false;
  }
  return !s.director->isEnding();
}

void GameSession::save() {
  State& s = *state_;
  if (s.startFailure || s.finished) return;
  s.delegate->applicationWillTerminate();
  s.ledger->ledger().sync();
}

void GameSession::pause(bool background) {
  State& s = *state_;
  if (s.startFailure || s.finished) return;
  if (background) {
    s.delegate->applicationDidEnterBackground();
  } else {
    s.delegate->applicationWillEnterForeground();
  }
}

int GameSession::finish() {
  State& s = *state_;
  if (s.startFailure) return *s.startFailure;
  if (s.finished) return s.status;
  s.finished = true;
  engine::Director& director = *s.director;
  if (!s.settings.screenshot.empty() && !director.saveScreenshot(s.settings.screenshot)) {
    engine::logError("game: cannot write the screenshot %s", s.settings.screenshot.c_str());
    s.status = 1;
  }
  // Every way out is a save point: what the scenes hold reaches the files first, and a paid
  // pack still owed is tried once more.
  s.delegate->applicationWillTerminate();
  creditPendingPurchases(director.writablePath());
  setPurchaseConsumer({});
  s.ledger->ledger().sync();
  // Scenes go while the services they may call on their way out still exist.
  director.replaceScene(std::make_shared<engine::Scene>());
  director.step();
  return s.status;
}

int runGame(const Settings& settings) {
  GameSession game(settings, desktopPlatform(settings));
  if (const std::optional<int> failed = game.startFailure()) return *failed;
  g_stopSignal.store(0);
  catchStopSignals();
  const bool realTime = game.realTime();
  using Steady = std::chrono::steady_clock;
  const auto interval = std::chrono::duration_cast<Steady::duration>(
      std::chrono::duration<double>(game.frameInterval()));
  auto next = Steady::now();
  for (;;) {
    if (const int number = g_stopSignal.load()) {
      engine::log("game: signal %d; ending as the player would", number);
      break;
    }
    if (!game.frame()) break;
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
  return game.finish();
}

}  // namespace app

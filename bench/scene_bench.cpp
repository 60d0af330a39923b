// Frames of the game's own busy scenes, headless on the software renderer
// with a fixed clock, against the floor of the same renderer: a clear plus
// one full-screen opaque copy at 720 x 1280, measured in the same run.
//
// Each benchmark iteration is one frame of its scene in the state named; the
// driver brings the scene back into that state between timed frames (a new
// spin when the reels stopped, a new drag when the last one ended), so only
// frames of that state are timed and counted.
//
// Per frame (CPU time of the main thread, manual time):
//   median_ms, p99_ms      frame CPU time
//   x_floor, p99_x_floor   median and p99 as multiples of the floor's median
//   allocs                 operator new calls
//   mallocs                every malloc/calloc/realloc of the process
//                          (operator new, SDL, the image and font decoders)
//   main_mallocs           those of them on the main thread (the others are
//                          the HTTP worker's and SDL's threads')
//   alloc_frames           share of frames with an operator new
//   malloc_frames          share of frames with any allocation
//   textures, files, rasterised
//                          textures created, picture files decoded, texts
//                          rendered by the font engine
//   peak_rss_mb            the process's peak resident memory while the
//                          scene ran (the peak is reset before each scene)
//
// Run long enough for a stable p99, one scene at a time for a clean peak:
//   build/bench/scene_bench --benchmark_min_time=2
//   build/bench/scene_bench --benchmark_filter=MachineWins
//   SCENE_BENCH_FRAMES=1500 build/bench/scene_bench   (each scene exactly 1500 frames)

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CountingNew.h"
#include "app/Globals.h"
#include "app/SceneFlow.h"
#include "app/testing/GameHarness.h"
#include "battle/SlotBattle.h"
#include "engine/Director.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/WindowBackend.h"
#include "engine/io/Log.h"
#include "engine/testing/Xvfb.h"
#include "lobby/HelloWorld.h"
#include "machine/CasinoSlot.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {

std::atomic<long> g_mallocs{0};
// Allocations on the main thread (the frame's own) apart from the others'
// (the HTTP worker, SDL's threads).
std::atomic<long> g_mainMallocs{0};
thread_local bool t_mainThread = false;

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The peak resident set, reset so that each scene reports its own.
void resetPeakRss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peakRssMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0.0;
}

// ---- The floor ------------------------------------------------------------------------------

double measureFloor(int frames) {
  auto backend = engine::HeadlessBackend::create();
  if (!backend) return 0.0;
  SDL_Renderer* renderer = backend->device().renderer();
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 40, 90, 160));
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
  SDL_FreeSurface(picture);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const double t0 = threadSeconds();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    times.push_back(threadSeconds() - t0);
  }
  SDL_DestroyTexture(texture);
  return quantile(times, 0.5);
}

// The floor's median frame, measured once per run.
double floorSeconds() {
  static const double floor = [] {
    measureFloor(50);  // warm-up
    return measureFloor(500);
  }();
  return floor;
}

void BM_Floor(benchmark::State& state) {
  auto backend = engine::HeadlessBackend::create();
  SDL_Renderer* renderer = backend->device().renderer();
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 40, 90, 160));
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
  SDL_FreeSurface(picture);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  }
  SDL_DestroyTexture(texture);
  state.counters["floor_ms"] = floorSeconds() * 1e3;
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

// ---- Scenes ---------------------------------------------------------------------------------

constexpr const char* kNoServer = "http://127.0.0.1:1";  // nothing listens: replies fail

// The window path: an X server of the bench's own, shared by every window scene.
bool windowReady() {
  static const bool ready = [] {
    if (!engine::testkit::xvfbInstalled()) return false;
    static engine::testkit::OwnXvfb xvfb;
    if (xvfb.display().empty()) return false;
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }();
  return ready;
}

app::testing::GameHarnessOptions options(bool window) {
  app::testing::GameHarnessOptions o;
  o.settings.serverUrl = kNoServer;
  o.settings.adServerUrl = kNoServer;
  o.engine.keepFrames = 1;
  if (window) {
    o.engine.backend = [] { return engine::WindowBackend::create({.title = "scene_bench"}); };
  }
  return o;
}

records::_filetag player() {
  records::_filetag r{};
  records::setFieldText(r.userID, "70000000012");
  r.gold = 2'000'000'000;
  r.coin = 500;
  r.spinCount = 1'000'000;
  r.WinGold = 500;
  r.SymbolType = 1;
  r.lineCount = 9;
  r.betIndex = 3;
  r.effectOn = 1;
  r.nextBonusTime = 1'700'000'000.0 + 3600;
  return r;
}

// A scene and how to keep it in the state benchmarked.
struct Driver {
  virtual ~Driver() = default;
  virtual void enter(app::testing::GameHarness& game) = 0;
  // Untimed, before each timed frame.
  virtual void prepare(app::testing::GameHarness& game) = 0;
};

template <class T>
T* layerOf(app::testing::GameHarness& game) {
  return game.layer<T>();
}

struct LobbyDrags final : Driver {
  int frame = 0;
  void enter(app::testing::GameHarness& game) override {
    records::FileOperation(game.dataDir()).saveFile(player());
    game.run(app::SceneId::HelloWorld);
  }
  // A drag of 40 frames up the list, then 40 down, over and over.
  void prepare(app::testing::GameHarness& game) override {
    const int phase = frame++ % 84;
    const float x = 360.f;
    if (phase == 0) game.touchDown({x, 400});
    if (phase > 0 && phase <= 40) game.touchMove({x, 400.f + 12.f * static_cast<float>(phase)});
    if (phase == 41) game.touchUp({x, 880});
    if (phase == 42) game.touchDown({x, 880});
    if (phase > 42 && phase <= 82) {
      game.touchMove({x, 880.f - 12.f * static_cast<float>(phase - 42)});
    }
    if (phase == 83) game.touchUp({x, 400});
  }
};

// The free-play machine, kept spinning, or kept showing its winning lines.
struct Machine final : Driver {
  enum class Want { Spinning, ShowingWins };
  explicit Machine(Want wanted) : want(wanted) {}
  Want want;
  void enter(app::testing::GameHarness& game) override {
    records::FileOperation(game.dataDir()).saveFile(player());
    g_Index = 0;
    seaCount = 0;
    game.run(app::SceneId::CasinoSlot);
    game.step();
  }
  void prepare(app::testing::GameHarness& game) override {
    using machine::SlotState;
    for (int guard = 0; guard < 20000; ++guard) {
      CasinoSlot* slot = layerOf<CasinoSlot>(game);
      if (!slot) {
        enter(game);
        continue;
      }
      const SlotState s = slot->slotState();
      if (want == Want::Spinning && s == SlotState::Spinning) return;
      if (want == Want::ShowingWins && s == SlotState::ShowingWins) {
        if (++shownFrames < 600) return;
        shownFrames = 0;  // a new win now and then, each with new lines
      }
      if (s == SlotState::Ready || s == SlotState::ShowingWins) slot->menuSpinCallback();
      game.step();
    }
  }
  int shownFrames = 0;
};

struct Bonus final : Driver {
  explicit Bonus(app::SceneId scene) : id(scene) {}
  app::SceneId id;
  engine::Layer* shown = nullptr;
  void enter(app::testing::GameHarness& game) override {
    records::FileOperation(game.dataDir()).saveFile(player());
    seaCount = 0;
    game.run(id);
    game.step();
    shown = layerOf<engine::Layer>(game);
  }
  // The screen waiting for the player's pick; entered again should it leave.
  void prepare(app::testing::GameHarness& game) override {
    if (layerOf<engine::Layer>(game) != shown || game.director().isFading()) enter(game);
  }
};

// The battle machine spinning with the live standing shown. The game server
// is not there: its replies fail, and the standing comes from one reply
// handed to the machine as if the server had sent it.
struct Battle final : Driver {
  void enter(app::testing::GameHarness& game) override {
    records::FileOperation files(game.dataDir());
    records::_filetag me = player();
    records::setFieldText(me.userID, "700000000037");
    files.saveFile(me);
    records::_Battletag b{};
    records::setFieldText(b.userID, "700000000037");
    records::setFieldText(b.uniqueID, "B42");
    b.SymbolType = 1;
    b.maxPlayers = 2;
    b.lineCount = 9;
    b.Bet = 4;
    b.gold = 700;
    b.battleSpins = 1'000'000;
    b.battleCoin = 120;
    b.buyIn = 1000;
    b.userStartTime = static_cast<std::uint32_t>(game.clock().now()) + 1100;
    b.Battle = 1;
    b.status = 2;
    files.saveBattleFile(b);
    g_IndexCount = 0;
    seaCount = 0;
    game.run(app::SceneId::SlotBattle);
    game.step();
    engine::HttpResponse reply;
    reply.succeeded = true;
    reply.statusCode = 200;
    const std::string body =
        R"({"a0":7,"a1":"rival-12345","a2":"Ann","a3":"900","a4":"700000000037","a5":"Me","a6":"700"})";
    reply.body.assign(body.begin(), body.end());
    if (SlotBattle* slot = layerOf<SlotBattle>(game)) slot->onGetFinished(&reply, 2);
    game.step(60);  // the standing slides in
  }
  void prepare(app::testing::GameHarness& game) override {
    using machine::SlotState;
    for (int guard = 0; guard < 20000; ++guard) {
      SlotBattle* slot = layerOf<SlotBattle>(game);
      if (!slot) {
        enter(game);
        continue;
      }
      const SlotState s = slot->slotState();
      if (s == SlotState::Spinning || s == SlotState::Stopped || s == SlotState::ShowingWins) {
        if (s != SlotState::ShowingWins || ++shownFrames < 120) return;
        shownFrames = 0;
      }
      if (s == SlotState::Ready || s == SlotState::ShowingWins) slot->menuSpinCallback();
      game.step();
    }
  }
  int shownFrames = 0;
};

// The lobby left alone: nothing moves but what the lobby animates itself.
struct LobbyIdle final : Driver {
  void enter(app::testing::GameHarness& game) override {
    records::FileOperation(game.dataDir()).saveFile(player());
    game.run(app::SceneId::HelloWorld);
  }
  void prepare(app::testing::GameHarness&) override {}
};

void runScene(benchmark::State& state, Driver& driver, bool window = false) {
  const double floor = floorSeconds();
  engine::setLogToStderr(false);
  if (window && !windowReady()) {
    state.SkipWithError("no Xvfb for the window path");
    for (auto _ : state) state.SetIterationTime(0.0);
    return;
  }
  resetPeakRss();
  auto game = std::make_unique<app::testing::GameHarness>(options(window));
  // The game's own log file, as a real run writes it.
  auto logFile = std::make_unique<engine::LogFile>(game->dataDir() + "tindarels.log");
  // What the tests record of each frame (its draws, the log lines it wrote)
  // is not part of the game's frame.
  game->director().setRecorder(nullptr);
  game->engine().recorder().stopLogCapture();
  driver.enter(*game);
  for (int i = 0; i < 120; ++i) {  // warm-up: every picture and text of the state seen
    driver.prepare(*game);
    game->step();
  }

  engine::Director& director = game->director();
  auto& device = director.backend().device();
  std::vector<double> times;
  times.reserve(1 << 16);
  long allocs = 0, mallocs = 0, mainMallocs = 0, allocFrames = 0, mallocFrames = 0;
  std::uint64_t textures = 0, files = 0, rasterised = 0;
  for (auto _ : state) {
    driver.prepare(*game);
    const long a0 = benchcount::newCalls.load(std::memory_order_relaxed);
    const long m0 = g_mallocs.load(std::memory_order_relaxed);
    const long mm0 = g_mainMallocs.load(std::memory_order_relaxed);
    const auto tex0 = device.texturesCreated();
    const auto files0 = director.textureCache().filesLoaded();
    const auto text0 = director.text().stats().rasterised;
    const double t0 = threadSeconds();
    game->step();
    const double dt = threadSeconds() - t0;
    const long a = benchcount::newCalls.load(std::memory_order_relaxed) - a0;
    const long m = g_mallocs.load(std::memory_order_relaxed) - m0;
    const long mm = g_mainMallocs.load(std::memory_order_relaxed) - mm0;
    mainMallocs += mm;
    allocs += a;
    mallocs += m;
    if (a > 0) ++allocFrames;
    if (m > 0) ++mallocFrames;
    textures += device.texturesCreated() - tex0;
    files += director.textureCache().filesLoaded() - files0;
    rasterised += director.text().stats().rasterised - text0;
    state.SetIterationTime(dt);
    if (times.size() < times.capacity()) times.push_back(dt);
  }
  const double frames = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  const double median = quantile(times, 0.5);
  const double p99 = quantile(times, 0.99);
  state.counters["median_ms"] = median * 1e3;
  state.counters["p99_ms"] = p99 * 1e3;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["x_floor"] = floor > 0 ? median / floor : 0.0;
  state.counters["p99_x_floor"] = floor > 0 ? p99 / floor : 0.0;
  state.counters["allocs"] = static_cast<double>(allocs) / frames;
  state.counters["mallocs"] = static_cast<double>(mallocs) / frames;
  state.counters["main_mallocs"] = static_cast<double>(mainMallocs) / frames;
  state.counters["alloc_frames"] = static_cast<double>(allocFrames) / frames;
  state.counters["malloc_frames"] = static_cast<double>(mallocFrames) / frames;
  state.counters["textures"] = static_cast<double>(textures) / frames;
  state.counters["files"] = static_cast<double>(files) / frames;
  state.counters["rasterised"] = static_cast<double>(rasterised) / frames;
  state.counters["peak_rss_mb"] = peakRssMb();
  // The share of one core the scene takes at 60 frames a second.
  state.counters["core_pct_60fps"] = median * 60.0 * 100.0;
  if (window) {
    auto& shown = static_cast<engine::WindowBackend&>(director.backend());
    const double all = static_cast<double>(shown.framesPresented() + shown.framesSkipped());
    state.counters["presented"] =
        all > 0 ? static_cast<double>(shown.framesPresented()) / all : 0.0;
  }
  logFile.reset();
  game.reset();
}

template <class D, class... Args>
void scene(benchmark::State& state, Args... args) {
  D driver(args...);
  runScene(state, driver);
}

// The same scene in a window under Xvfb: composed as headless, then
// presented (copied, scaled once, put to the X server).
template <class D, class... Args>
void windowScene(benchmark::State& state, Args... args) {
  D driver(args...);
  runScene(state, driver, true);
}

// The scenes, each as one benchmark. SCENE_BENCH_FRAMES=N runs each for
// exactly N frames (figures of two builds compared frame for frame).
void registerScenes() {
  const char* fixed = std::getenv("SCENE_BENCH_FRAMES");
  const long frames = fixed ? std::atol(fixed) : 0;
  auto add = [frames](const char* name, void (*fn)(benchmark::State&)) {
    auto* b =
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
    if (frames > 0) b->Iterations(frames);
  };
  add("BM_LobbyDrags", [](benchmark::State& s) { scene<LobbyDrags>(s); });
  add("BM_MachineSpinning",
      [](benchmark::State& s) { scene<Machine>(s, Machine::Want::Spinning); });
  add("BM_MachineWins", [](benchmark::State& s) { scene<Machine>(s, Machine::Want::ShowingWins); });
  add("BM_CardGame", [](benchmark::State& s) { scene<Bonus>(s, app::SceneId::MiniGame); });
  add("BM_Treasure", [](benchmark::State& s) { scene<Bonus>(s, app::SceneId::MiniGameTreasure); });
  add("BM_BattleStanding", [](benchmark::State& s) { scene<Battle>(s); });
  add("BM_LobbyIdle", [](benchmark::State& s) { scene<LobbyIdle>(s); });
  add("BM_WindowLobbyDrags", [](benchmark::State& s) { windowScene<LobbyDrags>(s); });
  add("BM_WindowMachineSpinning",
      [](benchmark::State& s) { windowScene<Machine>(s, Machine::Want::Spinning); });
  add("BM_WindowMachineWins",
      [](benchmark::State& s) { windowScene<Machine>(s, Machine::Want::ShowingWins); });
  add("BM_WindowLobbyIdle", [](benchmark::State& s) { windowScene<LobbyIdle>(s); });
}

}  // namespace

// Counting replacements of the allocation functions. GCC cannot see that
// these news and deletes belong together.
extern "C" {
void* malloc(std::size_t n) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  if (t_mainThread) g_mainMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  if (t_mainThread) g_mainMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  if (t_mainThread) g_mainMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void free(void* p) {
  __libc_free(p);
}
}

int main(int argc, char** argv) {
  t_mainThread = true;
  registerScenes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

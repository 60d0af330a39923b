// One steady frame, headless: an immediate-mode scene of 80 pictures and 30
// labels whose numbers change every frame, and the same made of nodes
// (sprites, label nodes, a menu) whose labels a schedule changes.
//
// "Steady": every label shows a number that changes each frame, but the
// numbers cycle through a bounded set (64 values, fewer than the text cache
// holds), so after a warm-up of one full cycle every text has been seen. The
// goal is that such a frame loads no picture, creates no texture, rasterises
// no text and makes no heap allocation.
//
// Counters (per steady frame):
//   allocs        operator new calls (CountingNew.h)
//   sdl_allocs    SDL_malloc/calloc/realloc calls (inside the renderer)
//   textures      textures created
//   rasterised    strings rendered by the font engine

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "CountingNew.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/testing/Pictures.h"

namespace {

std::atomic<long> g_sdlAllocs{0};

void* sdlMalloc(size_t n) {
  g_sdlAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void* sdlCalloc(size_t n, size_t size) {
  g_sdlAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::calloc(n, size);
}
void* sdlRealloc(void* p, size_t n) {
  g_sdlAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::realloc(p, n);
}
void sdlFree(void* p) {
  std::free(p);
}

constexpr int kPictures = 80;
constexpr int kTtfLabels = 20;
constexpr int kBitmapLabels = 10;
constexpr int kCycle = 64;

struct BusyLayer : engine::Layer {
  long frame = 0;
  char names[8][16];
  bool init() override {
    for (int i = 0; i < 8; ++i) std::snprintf(names[i], sizeof names[i], "pic%d.png", i);
    return true;
  }
  void draw(engine::Canvas& canvas) override {
    ++frame;
    for (int i = 0; i < kPictures; ++i) {
      const float x = static_cast<float>((i % 10) * 70 + 10);
      const float y = static_cast<float>((i / 10) * 150 + 20);
      canvas.sprite(names[i % 8], {x, y}, engine::kAnchorBottomLeft,
                    {.scale = {1.f + static_cast<float>(i % 3) * 0.25f, 1.f}});
    }
    char text[32];
    for (int i = 0; i < kTtfLabels; ++i) {
      std::snprintf(text, sizeof text, "%ld", (frame + 7 * i) % kCycle * 1000 + 5);
      canvas.label(
          "Arial", 30, text,
          {static_cast<float>(100 + (i % 5) * 120), static_cast<float>(200 + (i / 5) * 60)},
          engine::kAnchorCenter, {255, 255, 0});
    }
    for (int i = 0; i < kBitmapLabels; ++i) {
      std::snprintf(text, sizeof text, "%ldx", (frame + 3 * i) % kCycle);
      canvas.bmLabel("digits.fnt", text, {640, static_cast<float>(700 + i * 50)}, {1, 0.5f},
                     {255, 255, 0}, 1.2f, {.width = 40});
    }
  }
};

// The same screen made of nodes: sprites, label nodes whose numbers a
// schedule changes, and a menu of buttons.
struct NodeLayer : engine::Layer {
  long frame = 0;
  std::shared_ptr<engine::Label> ttf[kTtfLabels];
  std::shared_ptr<engine::Label> bitmap[kBitmapLabels];
  bool init() override {
    char name[16];
    for (int i = 0; i < kPictures; ++i) {
      std::snprintf(name, sizeof name, "pic%d.png", i % 8);
      auto sprite = engine::Sprite::create(name);
      sprite->setPosition(static_cast<float>((i % 10) * 70 + 40),
                          static_cast<float>((i / 10) * 150 + 80));
      sprite->setScaleX(1.f + static_cast<float>(i % 3) * 0.25f);
      addChild(sprite);
    }
    for (int i = 0; i < kTtfLabels; ++i) {
      ttf[i] = engine::Label::createTTF("0", "Arial", 30);
      ttf[i]->setPosition(static_cast<float>(100 + (i % 5) * 120),
                          static_cast<float>(200 + (i / 5) * 60));
      ttf[i]->setColor({255, 255, 0});
      addChild(ttf[i]);
    }
    for (int i = 0; i < kBitmapLabels; ++i) {
      bitmap[i] = engine::Label::createBM("0", "digits.fnt", {.width = 40});
      bitmap[i]->setPosition(640, static_cast<float>(700 + i * 50));
      bitmap[i]->setScale(1.2f);
      addChild(bitmap[i]);
    }
    std::vector<std::shared_ptr<engine::MenuItemImage>> items;
    for (int i = 0; i < 6; ++i) {
      auto item = engine::MenuItemImage::create("pic1.png", "pic2.png", [](auto&) {});
      item->setPosition(static_cast<float>(60 + i * 110), 1200);
      items.push_back(std::move(item));
    }
    addChild(engine::Menu::create(std::move(items)), 1);
    schedule([this](float) {
      ++frame;
      char text[32];
      for (int i = 0; i < kTtfLabels; ++i) {
        std::snprintf(text, sizeof text, "%ld", (frame + 7 * i) % kCycle * 1000 + 5);
        ttf[i]->setString(text);
      }
      for (int i = 0; i < kBitmapLabels; ++i) {
        std::snprintf(text, sizeof text, "%ldx", (frame + 3 * i) % kCycle);
        bitmap[i]->setString(text);
      }
    });
    return true;
  }
};

template <class SceneLayer>
void steadyFrames(benchmark::State& state) {
  engine::testkit::TempDir assets;
  for (int i = 0; i < 8; ++i) {
    const auto shade = static_cast<std::uint8_t>(30 * i);
    engine::testkit::writeSolidPicture(assets.path() + "pic" + std::to_string(i) + ".png", 64, 128,
                                       {shade, 128, 255, 255});
  }
  engine::testkit::writeBitmapFont(assets.path(), "digits");
  engine::DirectorSettings settings;
  settings.assetsDir = assets.path();
  settings.writableDir = assets.path() + "data/";
  engine::Director director(engine::HeadlessBackend::create(), settings,
                            std::make_unique<engine::FixedClock>());
  director.runWithScene(engine::createScene<SceneLayer>());
  for (int i = 0; i < 2 * kCycle; ++i) director.step();  // warm-up: every number seen

  auto& device = director.backend().device();
  const long allocs0 = benchcount::newCalls.load();
  const long sdl0 = g_sdlAllocs.load();
  const auto textures0 = device.texturesCreated();
  const auto rasterised0 = director.text().stats().rasterised;
  const auto files0 = director.textureCache().filesLoaded();
  for (auto _ : state) director.step();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(benchcount::newCalls.load() - allocs0) / frames;
  state.counters["sdl_allocs"] = static_cast<double>(g_sdlAllocs.load() - sdl0) / frames;
  state.counters["textures"] = static_cast<double>(device.texturesCreated() - textures0) / frames;
  state.counters["rasterised"] =
      static_cast<double>(director.text().stats().rasterised - rasterised0) / frames;
  state.counters["files"] =
      static_cast<double>(director.textureCache().filesLoaded() - files0) / frames;
}

void BM_SteadyFrame(benchmark::State& state) {
  steadyFrames<BusyLayer>(state);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond);

void BM_SteadyNodeFrame(benchmark::State& state) {
  steadyFrames<NodeLayer>(state);
}
BENCHMARK(BM_SteadyNodeFrame)->Unit(benchmark::kMillisecond);

}  // namespace


int main(int argc, char** argv) {
  // Before SDL allocates anything.
  SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

/*
 * Checks how window positions, SDL events and renderer choices turn into the engine's own terms.
 * The mapping and the renderer names are tested by direct calls with plain values, while the
 * fixture opens a backend on the dummy video driver, pushes hand-built events into SDL's queue and
 * compares what a single poll gives back. The queue and the driver variable belong to the whole
 * process, not to a test object. One test hands the backend to a Director instead, so that whole
 * frames consume the events.
 */
#include "engine/backend/WindowBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/Director.h"
#include "engine/testing/Pictures.h"

namespace {

using namespace engine;
using Type = InputEvent::Type;

// Window y grows downwards and design y upwards, so the picture's top left is (0, 1280) and its
// bottom right (720, 0). Points in a bar are not clamped: x = 100 in the square window gives (100
// - 218) * 720 / 563, about -150.9.
TEST(WindowToDesign, ThePictureKeepsItsShapeCentredInAnyWindow) {
  struct Case {
    Vec2 window;
    int w, h;
    Vec2 design;
  };
  // The square window shows the rounding: 1000 * 720 / 1280 is 562.5, taken as 563, and half of
  // the 437 pixels left over is cut to 218. The expected x values are therefore built from 563 and
  // 218, not from the exact fractions.
  const Case cases[] = {
      {{0, 0}, 540, 960, {0, 1280}},       // top left
      {{540, 960}, 540, 960, {720, 0}},    // bottom right
      {{270, 480}, 540, 960, {360, 640}},  // centre
      // A square window: a picture 563 x 1000 from x = 218; the bars lie outside the design.
      {{500, 500}, 1000, 1000, {360.f + (500.f - 218.f - 281.5f) * 720.f / 563.f, 640}},
      {{218, 0}, 1000, 1000, {0, 1280}},
      {{100, 500}, 1000, 1000, {(100.f - 218.f) * 720.f / 563.f, 640}},
      // A landscape window: 405 x 720 from x = 437.
      {{437, 720}, 1280, 720, {0, 0}},
      {{842, 0}, 1280, 720, {720, 1280}},
  };
  for (const Case& c : cases) {
    const Vec2 d = windowToDesign(c.window, c.w, c.h);
    EXPECT_NEAR(d.x, c.design.x, 1e-3) << c.window.x << "," << c.window.y << " in " << c.w;
    EXPECT_NEAR(d.y, c.design.y, 1e-3) << c.window.x << "," << c.window.y << " in " << c.w;
  }
  // A height of 720 gives a width of 720 * 720 / 1280 = 405; half of the remaining 875 is 437.5,
  // cut to 437.
  EXPECT_EQ(designInWindow(1280, 720).x, 437);
  EXPECT_EQ(designInWindow(1280, 720).w, 405);
}

// Runs the real window backend on SDL's dummy video driver: no display needed.
class WindowBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its driver when video starts, so this has to come before create().
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    backend = WindowBackend::create({.title = "test", .scale = 0.75});
    if (!backend) GTEST_SKIP() << "no dummy video driver";
  }
  // Runs after a skipped SetUp too, and after the Director test has moved the backend away;
  // reset() on the empty pointer then does nothing.
  void TearDown() override {
    backend.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  // SDL_PushEvent copies the event, so the address of the loop's variable is enough. The backend
  // outlives the call: a press left held in one feed is still held in the next.
  std::vector<InputEvent> feed(std::initializer_list<SDL_Event> events) {
    for (SDL_Event e : events) SDL_PushEvent(&e);
    std::vector<InputEvent> out;
    backend->pollEvents(out);
    return out;
  }
  // Motion with the left button held, unless said otherwise.
  static SDL_Event mouse(Uint32 type, int x, int y, bool held = true) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      // The button state travels inside the motion event, so a test can show the button to be up
      // without sending a release.
      e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }
  static SDL_Event key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
  }
  std::unique_ptr<WindowBackend> backend;
};

TEST_F(WindowBackendTest, OpensAtThreeQuartersOfTheDesignScreen) {
  int w = 0, h = 0;
  SDL_GetWindowSize(backend->window(), &w, &h);
  // 720 * 0.75 = 540 and 1280 * 0.75 = 960. At this size the picture fills the window without
  // bars, and one window pixel is 4/3 of a design unit.
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
}

TEST_F(WindowBackendTest, LeftMouseButtonIsATouchInDesignCoordinates) {
  const auto out = feed({mouse(SDL_MOUSEMOTION, 10, 10, false),  // no button: nothing
                         mouse(SDL_MOUSEBUTTONDOWN, 270, 480), mouse(SDL_MOUSEMOTION, 540, 0),
                         mouse(SDL_MOUSEBUTTONUP, 0, 960)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, Type::TouchBegan);
  EXPECT_EQ(out[0].position, (Vec2{360, 640}));
  EXPECT_EQ(out[1].type, Type::TouchMoved);
  EXPECT_EQ(out[1].position, (Vec2{720, 1280}));
  EXPECT_EQ(out[2].type, Type::TouchEnded);
  EXPECT_EQ(out[2].position, (Vec2{0, 0}));
}

// The backend has to notice the loss by itself, either from a motion event with no button held or
// from the window being minimised. In the second case the cancel must come before EnterBackground.
TEST_F(WindowBackendTest, AReleaseTheWindowNeverSawCancelsTheTouch) {
  SDL_Event minimised{};
  minimised.type = SDL_WINDOWEVENT;
  minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
  struct Case {
    const char* name;
    SDL_Event lost;  // where the release went missing
    std::vector<Type> types;
  };
  const Case cases[] = {
      {"released outside, then moved over the window",
       mouse(SDL_MOUSEMOTION, 100, 100, false),
       {Type::TouchBegan, Type::TouchCancelled}},
      {"released while minimised",
       minimised,
       {Type::TouchBegan, Type::TouchCancelled, Type::EnterBackground}},
  };
  for (const Case& c : cases) {
    // After the lost release, hovering is no drag and the next press a new touch.
    const auto out = feed(
        {mouse(SDL_MOUSEBUTTONDOWN, 270, 480), c.lost, mouse(SDL_MOUSEMOTION, 200, 200, false)});
    std::vector<Type> types;
    for (const InputEvent& e : out) types.push_back(e.type);
    EXPECT_EQ(types, c.types) << c.name;
    const auto next = feed({mouse(SDL_MOUSEBUTTONDOWN, 270, 480)});
    ASSERT_EQ(next.size(), 1u) << c.name;
    EXPECT_EQ(next[0].type, Type::TouchBegan) << c.name;
    // Ends the touch begun just above, so the next case starts with nothing held.
    feed({mouse(SDL_MOUSEBUTTONUP, 270, 480)});
  }
}

TEST_F(WindowBackendTest, KeysAndClosingBecomeEvents) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Four events go in and three come out, because the letter key maps to nothing.
  const auto out = feed({key(SDLK_ESCAPE), key(SDLK_F12), key(SDLK_a), quit});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, Type::BackKey);
  EXPECT_EQ(out[1].type, Type::Screenshot);
  EXPECT_EQ(out[2].type, Type::Quit);
}

TEST_F(WindowBackendTest, DirectorEndsOnCloseAndSavesF12Screenshots) {
  testkit::TempDir dir;
  DirectorSettings settings;
  settings.writableDir = dir.path();
  // The Director takes ownership of the backend. As a local it is destroyed before TearDown clears
  // the driver variable, and before the folder declared above it.
  Director director(std::move(backend), settings);
  director.runWithScene(std::make_shared<Scene>());
  SDL_Event f12 = key(SDLK_F12);
  SDL_PushEvent(&f12);
  director.step();
  int shots = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    shots += entry.path().extension() == ".png";
  }
  EXPECT_EQ(shots, 1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  director.mainLoop(100);
  EXPECT_TRUE(director.isEnding());
  // step() accounts for one frame, so the loop may add at most one more before it ends.
  EXPECT_LE(director.frameCount(), 2);
}

// "Mesa" occurs in both lists, so the maker's name alone cannot decide.
TEST(WindowRenderer, SoftwareRasterisersAreToldFromGpus) {
  for (const char* soft : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe",
                           "Mesa Software Rasterizer", "Google SwiftShader", "software"}) {
    EXPECT_TRUE(isSoftwareRasteriser(soft)) << soft;
  }
  for (const char* gpu : {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "Mesa Intel(R) UHD Graphics 620",
                          "AMD Radeon RX 6600 (radeonsi, navi23)", "direct3d11"}) {
    EXPECT_FALSE(isSoftwareRasteriser(gpu)) << gpu;
  }
}

TEST(WindowRenderer, TheChoiceIsLoggedAndNoGpuFallsBackToSoftware) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  struct Case {
    RendererChoice choice;
    const char* logged;
  };
  // The second text stops before its closing bracket, so only the start of the reason is compared.
  const Case cases[] = {
      {RendererChoice::Software, "window: software renderer (asked for)"},
      {RendererChoice::Accelerated, "window: software renderer (no accelerated renderer"},
  };
  for (const Case& c : cases) {
    // Has to exist before create(), which is where the choice is logged.
    LogCapture log;
    auto backend = WindowBackend::create({.title = "test", .scale = 0.5, .renderer = c.choice});
    if (!backend) GTEST_SKIP() << "no dummy video driver";
    EXPECT_EQ(log.count(c.logged), 1) << c.logged;
    SDL_RendererInfo info{};
    // Asks SDL which renderer was really made, so the log line is not the only evidence.
    ASSERT_EQ(SDL_GetRendererInfo(backend->presenter(), &info), 0);
    EXPECT_STREQ(info.name, "software");
  }
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace

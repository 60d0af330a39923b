// The window keys in a real X11 window: the test starts an Xvfb of its own and
// pushes key presses into the window's event queue, as a keyboard would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/backend/WindowBackend.h"
#include "engine/testing/Pictures.h"
#include "engine/testing/TouchLog.h"
#include "engine/testing/Xvfb.h"

namespace {

using namespace engine;
using testkit::leakChecksOff;
using testkit::leakChecksOn;
using testkit::OwnXvfb;
using testkit::xvfbInstalled;

class WindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfbInstalled())
      GTEST_SKIP() << "SKIPPED: Xvfb is not installed (scripts/setup.sh installs it)";
    xvfb_ = std::make_unique<OwnXvfb>();
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    leakChecksOff();
    auto backend = WindowBackend::create({.title = "keys", .scale = 0.5});
    ASSERT_NE(backend, nullptr) << SDL_GetError();
    window_ = backend.get();
    DirectorSettings settings;
    settings.writableDir = dir_.path();
    director_ = std::make_unique<Director>(std::move(backend), settings);
    auto scene = createScene<testkit::TouchLog>();
    layer_ = static_cast<testkit::TouchLog*>(scene->children()[0].get());
    director_->runWithScene(scene);
    director_->step();
  }
  void TearDown() override {
    director_.reset();
    SDL_Quit();
    if (window_) leakChecksOn();
    xvfb_.reset();
    ::unsetenv("SDL_VIDEODRIVER");
  }

  // A key goes down and up in the window, then a frame runs.
  void press(SDL_Keycode key) {
    engine::testkit::pushKeyPress(window_->window(), key);
    director_->step();
  }
  bool fullscreen() const {
    return (SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  int screenshots() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      n += e.path().extension() == ".png";
    return n;
  }

  std::unique_ptr<OwnXvfb> xvfb_;
  testkit::TempDir dir_;
  WindowBackend* window_ = nullptr;
  std::unique_ptr<Director> director_;
  testkit::TouchLog* layer_ = nullptr;
};

TEST_F(WindowKeysTest, F11TogglesFullscreenF12SavesAScreenshotEscIsTheBackKey) {
  ASSERT_FALSE(fullscreen());
  press(SDLK_F11);
  EXPECT_TRUE(fullscreen());
  press(SDLK_F11);
  EXPECT_FALSE(fullscreen());

  press(SDLK_F12);
  EXPECT_EQ(screenshots(), 1);
  press(SDLK_F12);
  EXPECT_EQ(screenshots(), 2) << "each press saves a picture of its own";

  press(SDLK_ESCAPE);
  EXPECT_EQ(layer_->seen, (std::vector<std::string>{"back"}));
}

// The picture keeps its shape in any window: a landscape window or the
// whole screen shows it centred between black bars, and a tap at a
// button's centre, mapped through the same placing, presses the button.
TEST_F(WindowKeysTest, FullscreenAndAResizedWindowKeepTheShapeAndATapAtAButtonsCentrePressesIt) {
  int clicks = 0;
  auto item = MenuItemImage::create("up.png", "down.png", [&](MenuItemImage&) { ++clicks; });
  item->setAnchorPoint({0, 0});
  item->setPosition({200, 300});
  layer_->addChild(Menu::create({item}), 2);
  const Vec2 centre =
      item->position() + Vec2{item->contentSize().width * 0.5f, item->contentSize().height * 0.5f};
  SDL_Window* window = window_->window();
  auto size = [&] {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return std::pair{w, h};
  };
  // Frames run until the X server has done what was asked (a loaded machine may take a while).
  auto settle = [&](auto done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      director_->step();
      SDL_Delay(10);
    }
    director_->step();
  };
  auto tap = [&](Vec2 design) {
    const auto [w, h] = size();
    const SDL_Rect r = designInWindow(w, h);
    const int x = r.x + static_cast<int>(std::lround(design.x / kDesignWidth * r.w));
    const int y = r.y + static_cast<int>(std::lround((1.f - design.y / kDesignHeight) * r.h));
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
      director_->step();
    }
  };
  // The presenter's pixel at a point of the window.
  auto shown = [&](int x, int y) {
    std::uint32_t pixel = 0;
    const SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(window_->presenter(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return pixel & 0xFFFFFFu;
  };
  auto keepsTheShape = [&](const char* name) {
    const auto [w, h] = size();
    const SDL_Rect r = designInWindow(w, h);
    EXPECT_NEAR(static_cast<double>(r.w) / r.h, 720.0 / 1280.0, 2.0 / r.h) << name;
    const int before = clicks;
    tap(centre);
    EXPECT_EQ(clicks, before + 1) << name << ": the tap at the button's centre pressed it";
    if (r.x >= 2) {
      EXPECT_EQ(shown(r.x / 2, h / 2), 0u) << name << ": the bars are black";
    }
  };

  const auto opened = size();
  keepsTheShape("as opened");
  SDL_SetWindowSize(window, 900, 500);
  settle([&] { return size() == std::pair{900, 500}; });
  keepsTheShape("a landscape window");
  const auto resized = size();
  press(SDLK_F11);
  settle([&] { return fullscreen() && size() != resized; });
  ASSERT_TRUE(fullscreen());
  keepsTheShape("fullscreen");
  press(SDLK_F11);
  settle([&] { return !fullscreen() && size() == resized; });
  EXPECT_EQ(size(), resized) << "the second F11 gives the window back its size";
  EXPECT_NE(size(), opened);
}

}  // namespace

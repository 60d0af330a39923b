// The window keys in a real X11 window: the test starts an Xvfb of its own and
// pushes key presses into the window's event queue, as a keyboard would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Director.h"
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
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = SDL_GetWindowID(window_->window());
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
      e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
      SDL_PushEvent(&e);
    }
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

}  // namespace

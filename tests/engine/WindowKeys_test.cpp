// The window keys in a real X11 window: the test starts an Xvfb of its own and
// pushes key presses into the window's event queue, as a keyboard would.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/backend/WindowBackend.h"
#include "engine/testing/Pictures.h"
#include "engine/testing/TouchLog.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace {

using namespace engine;

#if defined(__SANITIZE_ADDRESS__)
void leakChecksOff() {
  __lsan_disable();
}
void leakChecksOn() {
  __lsan_enable();
}
#else
void leakChecksOff() {}
void leakChecksOn() {}
#endif

// An X server of the test's own on a free display number.
class OwnXvfb {
 public:
  OwnXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string fd = std::to_string(fds[1]);
    std::string program = "Xvfb", displayfd = "-displayfd", screen = "-screen", zero = "0",
                size = "1024x1400x24", nolisten = "-nolisten", tcp = "tcp";
    char* argv[] = {program.data(), displayfd.data(), fd.data(),  screen.data(), zero.data(),
                    size.data(),    nolisten.data(),  tcp.data(), nullptr};
    const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (!started) {
      pid_ = 0;
      ::close(fds[0]);
      return;
    }
    // Xvfb writes its display number once it takes connections.
    char text[16] = {};
    std::size_t got = 0;
    while (got < sizeof text - 1) {
      const ssize_t n = ::read(fds[0], text + got, sizeof text - 1 - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (text[got - 1] == '\n') break;
    }
    ::close(fds[0]);
    if (got > 0 && text[0] >= '0' && text[0] <= '9') {
      display_ = ":" + std::to_string(std::strtol(text, nullptr, 10));
    }
  }
  ~OwnXvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  OwnXvfb(const OwnXvfb&) = delete;
  OwnXvfb& operator=(const OwnXvfb&) = delete;
  // ":N", or empty when no X server could be started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

bool xvfbInstalled() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon - start);
    if (!dir.empty() && ::access((dir + "/Xvfb").c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

class WindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfbInstalled())
      GTEST_SKIP() << "SKIPPED: Xvfb is not installed (scripts/setup.sh installs it)";
    xvfb_ = std::make_unique<OwnXvfb>();
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // The X11 driver's libraries (Xlib, its input methods, D-Bus) keep allocations they never
    // free, at the window's opening and its first events; the leak checker looks away while the
    // window lives (the engine's own code is leak-checked by the tests on the dummy driver).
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

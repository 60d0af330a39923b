#pragma once
// The director: runs the frames, owns the screen and the engine's services.
//
// There is one director in the process. Director::current() is the engine
// context (its backend, caches, canvas, clock and input), set while the
// director lives; it is not game state and holds no scene data.
//
// A frame, step(dt):
//   1. a scene change asked for since the last frame takes effect;
//   2. queued input is delivered (none while a fade runs);
//   3. per-frame hooks run (the HTTP client's poll);
//   4. unless paused: the fade advances, then schedules, then actions of the
//      scene on screen;
//   5. the scene on screen is drawn and presented;
//   6. what the frame let go of is released.
//
// A fade of t seconds: for t/2 the old scene is shown, still running,
// darkening to black; then the new scene (already fully built when it was
// passed in) runs and is shown brightening from black. The old scene is
// destroyed when the fade ends. A touch in progress when a scene change takes
// effect is cancelled for its owner; touches that begin during the fade are
// ignored to their end. A fade whose length is not a finite number of seconds
// is no fade: the scene is replaced at once (logged).
//
// Touches: a touch at a point that is not a number neither begins nor moves
// (logged); one that ends there ends where it last was. When the application
// leaves the screen (InputEvent::Type::EnterBackground) the touch in
// progress is cancelled for its owner and forgotten, since its end may never
// come.
//
// Starting a game:
//
//   int main() {
//     auto backend = engine::WindowBackend::create();  // or HeadlessBackend::create()
//     if (!backend) return 1;
//     engine::Director director(std::move(backend), engine::DirectorSettings{});
//     director.runWithScene(engine::createScene<HelloWorld>());
//     director.mainLoop();  // until end(), or the window is closed
//   }
//
// Message boxes (MessageBox.h), where shown, sit above the scene and the fade
// and take every touch and the back key while one is up; a touch that was
// already running when one appears is cancelled for its owner at the next
// frame. The keyboard focus (TextInput.h) ends with the scene that holds it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Clock.h"
#include "engine/MessageBox.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Text.h"
#include "engine/TextInput.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/backend/Backend.h"

#ifndef TINDARELS_DEFAULT_ASSETS
#define TINDARELS_DEFAULT_ASSETS "assets"
#endif

namespace engine {

class Recorder;

struct DirectorSettings {
  // Pictures, fonts and sounds are looked up here: one folder, or several
  // separated by ':', searched in order (real art before the placeholders).
  std::string assetsDir = TINDARELS_DEFAULT_ASSETS;
  // Saves and screenshots. Empty: $XDG_DATA_HOME/tindarels/, else
  // ~/.local/share/tindarels/. Created if missing.
  std::string writableDir;
  std::string systemFontDir = "/usr/share/fonts/truetype/dejavu/";
  std::size_t textCacheCapacity = 512;
  std::uint64_t randomSeed = 0x7d1a5eedULL;
};

class Director {
 public:
  // Null clock: the wall clock.
  explicit Director(std::unique_ptr<Backend> backend, DirectorSettings settings = {},
                    std::unique_ptr<Clock> clock = nullptr);
  ~Director();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  static Director* current();

  // --- scenes
  void runWithScene(std::shared_ptr<Scene> scene);
  // Takes effect at the start of the next frame; the last request of a frame
  // wins. The scene on screen cannot replace itself (ignored, logged). Once a
  // replacement is asked for, the touches and back keys still queued for this
  // frame go to no one: a scene that asked for the next one hears no more.
  void replaceScene(std::shared_ptr<Scene> scene);
  void replaceScene(std::shared_ptr<Scene> scene, float fadeSeconds);
  // A replacement was asked for and takes effect at the next frame.
  bool hasPendingScene() const { return pending_.has_value(); }
  // Every scene alive: the one on screen, the other one of a running fade and
  // the one asked for next, in that order.
  std::vector<Scene*> liveScenes() const;
  // The scene on screen (during a fade: the old one for the first half).
  Scene* runningScene() const;
  bool isFading() const { return fade_.has_value(); }

  // --- the loop
  // Halts (resumes) every schedule and action; drawing and input go on.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool isPaused() const { return paused_; }
  // While stopped, frames only look for a window close: nothing runs or draws.
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }
  void end() { ending_ = true; }
  bool isEnding() const { return ending_; }

  void step(double dt = kFrameInterval);
  // Steps until end() (or maxFrames frames, if >= 0). A window backend keeps
  // 60 frames a second; headless runs as fast as it can. Every frame counts
  // as the animation interval, so a slow machine slows the game down rather
  // than skipping frames.
  void mainLoop(long maxFrames = -1);
  long frameCount() const { return frames_; }
  // True while the frame's actions run.
  bool inActionStep() const { return inActionStep_; }

  // --- fixed settings of the game's screen
  Size designSize() const { return kDesignSize; }
  double animationInterval() const { return kFrameInterval; }
  bool displaysStats() const { return false; }

  // --- services
  Backend& backend() { return *backend_; }
  Canvas& canvas() { return *canvas_; }
  TextureCache& textureCache() { return *textures_; }
  TextSystem& text() { return *text_; }
  Clock& clock() { return *clock_; }
  Random& random() { return random_; }
  // Ends with '/'.
  const std::string& writablePath() const { return writableDir_; }
  const std::string& assetsPath() const { return settings_.assetsDir; }
  void setRecorder(Recorder* recorder);
  Recorder* recorder() const { return recorder_; }
  bool saveScreenshot(const std::string& path) { return backend_->saveScreenshot(path); }

  // --- input and hooks
  // Queues an input event for the next frame (backends, tests, scripts).
  void postInput(const InputEvent& event) { input_.push_back(event); }
  // Text for the focused edit box, as if typed, in the next frame (headless
  // runs and tests; a window types through the platform's text input).
  void typeText(std::string_view text) {
    postInput({InputEvent::Type::Text, 0, {}, std::string(text)});
  }
  int addFrameHook(std::function<void()> hook);
  // Told when the application leaves the screen (true) and comes back
  // (false); the application decides what stops. Arrives also while the
  // animation is stopped.
  void setLifecycleHandler(std::function<void(bool background)> handler) {
    lifecycle_ = std::move(handler);
  }
  void removeFrameHook(int id);
  // Keeps something alive until the end of the frame.
  void releaseAtFrameEnd(std::shared_ptr<void> object);

  // --- keyboard focus: target is node itself (an edit box). The holder
  // before it is told it lost the focus.
  void setTextFocus(const std::shared_ptr<Node>& node, TextInputTarget& target);
  // Gives the focus up if node holds it; node is not told.
  void clearTextFocus(const Node& node);
  bool hasTextFocus(const Node& node) const;

  // --- message boxes: shown (drawn, dismissed by a tap) or only logged, as
  // showMessageBox decides from this. Default: shown in a window, logged
  // headless. Turning it off drops the boxes waiting.
  void setShowsMessageBoxes(bool shown);
  bool showsMessageBoxes() const { return showsMessageBoxes_; }
  MessageBoxQueue& messageBoxes() { return messageBoxes_; }

 private:
  struct Fade {
    std::shared_ptr<Scene> incoming;
    double duration;
    double elapsed;
  };
  struct Pending {
    std::shared_ptr<Scene> scene;
    float fade;
  };
  struct Hook {
    int id;
    std::function<void()> fn;
  };
  struct ActiveTouch {
    Touch touch;
    std::weak_ptr<Node> claimer;
    // The claimer's interface as it claimed: it hears the rest of its touch
    // even if it no longer claims new ones (a menu disabled meanwhile).
    // Valid while claimer lives.
    TouchClaimer* claimerInterface = nullptr;
    bool owned = false;       // a claimer owns it; otherwise the layers do
    bool ignored = false;     // began during a fade, or cancelled: dropped to its end
    bool messageBox = false;  // began while a message box was up: it is the box's
  };
  struct Focus {
    std::weak_ptr<Node> node;
    TextInputTarget* target = nullptr;  // node itself; valid while node lives
  };

  void applyPending();
  void finishFade();
  void retire(std::shared_ptr<Scene> scene);
  void cancelTouch();
  void deliverInput();
  void deliverTouch(const InputEvent& event);
  // A key taps the top-most live button that answers it (MenuItemImage::answerKey).
  void pressKey(Key key);
  void toLayers(Scene& scene, InputEvent::Type type, const Touch& touch);
  void deliverText(const InputEvent& event);
  // The focus holder, or null (the focus is dropped first when its node has
  // died, is hidden or is no longer in the scene on screen).
  TextInputTarget* focusedTarget();
  void dropTextFocus();
  bool messageBoxUp() const { return showsMessageBoxes_ && !messageBoxes_.empty(); }
  void update(double dt);
  void draw();
  std::shared_ptr<Scene> activeScene() const;

  DirectorSettings settings_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Clock> clock_;
  std::string writableDir_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<TextSystem> text_;
  std::unique_ptr<Canvas> canvas_;
  Random random_;
  Recorder* recorder_ = nullptr;

  std::shared_ptr<Scene> running_;
  std::optional<Fade> fade_;
  std::optional<Pending> pending_;
  bool paused_ = false;
  bool animating_ = true;
  bool ending_ = false;
  bool inActionStep_ = false;
  long frames_ = 0;

  std::function<void(bool)> lifecycle_;
  std::vector<InputEvent> input_;
  std::vector<InputEvent> delivering_;
  std::optional<ActiveTouch> touch_;
  std::vector<std::unique_ptr<Hook>> hooks_;
  int nextHookId_ = 1;
  std::vector<std::shared_ptr<void>> releasePool_;
  std::vector<NodePtr> scratch_;
  Focus focus_;
  MessageBoxQueue messageBoxes_;
  bool showsMessageBoxes_ = false;
};

}  // namespace engine

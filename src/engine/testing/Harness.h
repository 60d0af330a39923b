#pragma once
// Runs scenes headless for tests: a real software-rendered screen, a fixed
// clock, a temporary writable directory (removed afterwards), injected input
// in design coordinates, and the recording of what each frame drew.
//
//   engine::testkit::Harness h;
//   h.run(engine::createScene<HelloWorld>());
//   h.step(3);
//   h.tap({360, 640});
//   EXPECT_NE(h.frame().findPicture("main_back.png"), nullptr);
//
// Assets come from the generated assets folder unless the options say
// otherwise; pictures missing there draw the placeholder.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/backend/HeadlessBackend.h"

namespace engine {
class Audio;
}

namespace engine::testkit {

struct HarnessOptions {
  std::string assetsDir = TINDARELS_DEFAULT_ASSETS;
  double clockStart = 1'700'000'000.0;
  std::size_t keepFrames = 600;
  // The platform under the director; none gives the headless one. A window test makes a window
  // here, whose events then reach the scenes at each step.
  std::function<std::unique_ptr<Backend>()> backend = {};
};

class Harness {
 public:
  explicit Harness(const HarnessOptions& options = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Director& director() { return *director_; }
  Backend& backend() { return *backend_; }
  FixedClock& clock() { return *clock_; }
  Recorder& recorder() { return recorder_; }
  // Ends with '/'; removed with everything in it when the harness goes.
  const std::string& writableDir() const { return dir_; }

  void run(std::shared_ptr<Scene> scene);
  // Frames of 1/60 s.
  void step(int frames = 1);

  // Input reaches the scene in the next step.
  void touchDown(Vec2 point, int id = 0);
  void touchMove(Vec2 point, int id = 0);
  void touchUp(Vec2 point, int id = 0);
  void touchCancel(Vec2 point, int id = 0);
  // Down and up in one frame, then that frame is stepped.
  void tap(Vec2 point);
  void backKey();
  // A key a desktop player presses (it taps the button that answers it).
  void press(Key key);

  // The last finished frame.
  const FrameRecord& frame() const { return recorder_.last(); }
  // The screen pixel under a design point.
  std::optional<Color4B> pixel(Vec2 design);
  bool screenshot(const std::string& path) { return director_->saveScreenshot(path); }
  // Sound requests of the audio object go into the frame records.
  void recordSounds(Audio& audio);

 private:
  std::string dir_;
  Recorder recorder_;
  Backend* backend_ = nullptr;
  FixedClock* clock_ = nullptr;
  std::unique_ptr<Director> director_;
};

}  // namespace engine::testkit

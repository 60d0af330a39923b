/*
 * Builds a director around a backend and a fixed clock, with a fresh temporary directory as its
 * writable folder, and drives it from a test. Input calls queue events with the director, and
 * step() then advances it frame by frame. Results are read from the recorder attached at
 * construction or as pixels from the backend's device.
 */
#include "engine/testing/Harness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/io/Audio.h"

namespace engine::testkit {

Harness::Harness(const HarnessOptions& options) : recorder_(options.keepFrames) {
  char pattern[] = "/tmp/tindarels-test-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::fprintf(stderr, "harness: cannot make a temporary directory\n");
    std::abort();
  }
  dir_ = std::string(pattern) + "/";
  std::unique_ptr<Backend> backend =
      options.backend ? options.backend() : std::unique_ptr<Backend>(HeadlessBackend::create());
  if (!backend) {
    std::fprintf(stderr, "harness: no backend\n");
    std::abort();
  }
  // The backend and the clock move into the director below; these raw pointers are borrowed and
  // valid while the director lives.
  backend_ = backend.get();
  auto clock = std::make_unique<FixedClock>(options.clockStart);
  clock_ = clock.get();
  DirectorSettings settings;
  settings.assetsDir = options.assetsDir;
  settings.writableDir = dir_;
  director_ = std::make_unique<Director>(std::move(backend), settings, std::move(clock));
  director_->setRecorder(&recorder_);
}

Harness::~Harness() {
  // The director goes first, so that nothing it does while closing can touch a directory already
  // removed.
  director_.reset();
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void Harness::run(std::shared_ptr<Scene> scene) {
  director_->runWithScene(std::move(scene));
}

void Harness::step(int frames) {
  for (int i = 0; i < frames; ++i) director_->step(kFrameInterval);
}

void Harness::touchDown(Vec2 p, int id) {
  director_->postInput({InputEvent::Type::TouchBegan, id, p});
}
void Harness::touchMove(Vec2 p, int id) {
  director_->postInput({InputEvent::Type::TouchMoved, id, p});
}
void Harness::touchUp(Vec2 p, int id) {
  director_->postInput({InputEvent::Type::TouchEnded, id, p});
}
void Harness::touchCancel(Vec2 p, int id) {
  director_->postInput({InputEvent::Type::TouchCancelled, id, p});
}

void Harness::tap(Vec2 p) {
  touchDown(p);
  touchUp(p);
  step();
}

void Harness::backKey() {
  director_->postInput({InputEvent::Type::BackKey, 0, {}});
}

void Harness::press(Key key) {
  InputEvent e{InputEvent::Type::Key, 0, {}};
  e.key = key;
  director_->postInput(e);
}

std::optional<Color4B> Harness::pixel(Vec2 design) {
  const int x = static_cast<int>(std::floor(design.x));
  // Design y grows upwards while rows count from the top: y 0.5 floors to 0 and gives
  // kDesignHeight - 1, the bottom row.
  const int row = static_cast<int>(kDesignHeight) - 1 - static_cast<int>(std::floor(design.y));
  return backend_->device().screenPixel(x, row);
}

void Harness::recordSounds(Audio& audio) {
  // The listener holds this harness, so the audio object must not report sounds after the harness
  // is gone.
  audio.setListener([this](const SoundEvent& e) { recorder_.noteSound(e); });
}

}  // namespace engine::testkit

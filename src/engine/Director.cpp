#include "engine/Director.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/Menu.h"
#include "engine/Recorder.h"
#include "engine/Utf8.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

bool isPlayerInput(InputEvent::Type type) {
  switch (type) {
    case InputEvent::Type::TouchBegan:
    case InputEvent::Type::TouchMoved:
    case InputEvent::Type::TouchEnded:
    case InputEvent::Type::TouchCancelled:
    case InputEvent::Type::BackKey:
    case InputEvent::Type::Key:
      return true;
    default:
      return false;
  }
}

// The one director alive in the process (see Director::current()).
Director* currentDirector = nullptr;

constexpr double kFadeEpsilon = 1e-6;

std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string defaultWritableDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return withSlash(xdg) + "tindarels/";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return withSlash(home) + ".local/share/tindarels/";
  }
  return "tindarels-data/";
}

}  // namespace

Director* Director::current() {
  return currentDirector;
}

Director::Director(std::unique_ptr<Backend> backend, DirectorSettings settings,
                   std::unique_ptr<Clock> clock)
    : settings_(std::move(settings)),
      backend_(std::move(backend)),
      clock_(clock ? std::move(clock) : std::make_unique<SystemClock>()),
      random_(settings_.randomSeed) {
  showsMessageBoxes_ = backend_->realTime();
  if (currentDirector) log("director: a second director replaces the first as the engine context");
  currentDirector = this;
  settings_.assetsDir = withSlash(settings_.assetsDir);
  writableDir_ =
      withSlash(settings_.writableDir.empty() ? defaultWritableDir() : settings_.writableDir);
  std::error_code ec;
  std::filesystem::create_directories(writableDir_, ec);
  if (ec)
    logWarning("director: cannot create the writable directory %s: %s", writableDir_.c_str(),
               ec.message().c_str());
  textures_ = std::make_unique<TextureCache>(backend_->device(), settings_.assetsDir);
  text_ = std::make_unique<TextSystem>(backend_->device(), *textures_, settings_.assetsDir,
                                       settings_.systemFontDir, settings_.textCacheCapacity);
  canvas_ = std::make_unique<Canvas>(backend_->device(), *textures_, *text_);
  input_.reserve(16);
  delivering_.reserve(16);
  scratch_.reserve(64);
}

Director::~Director() {
  focus_ = {};  // the nodes go now: none is told
  // Cleanups break the cycles of callbacks that hold their own nodes.
  if (pending_) pending_->scene->cleanup();
  pending_.reset();
  if (fade_) {
    fade_->incoming->cleanup();
    fade_.reset();
  }
  if (running_) {
    running_->cleanup();
    running_.reset();
  }
  touch_.reset();
  scratch_.clear();
  hooks_.clear();
  releasePool_.clear();  // last: the scenes and hooks going may have put nodes in it
  if (currentDirector == this) currentDirector = nullptr;
  canvas_.reset();
  text_.reset();
  textures_.reset();
  backend_.reset();
}

void Director::setRecorder(Recorder* recorder) {
  recorder_ = recorder;
  canvas_->setRecorder(recorder);
}

// --- scenes

void Director::runWithScene(std::shared_ptr<Scene> scene) {
  if (!scene) {
    logWarning("director: runWithScene without a scene ignored");
    return;
  }
  if (running_ || pending_) {
    replaceScene(std::move(scene));
    return;
  }
  running_ = std::move(scene);
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
  replaceScene(std::move(scene), 0.f);
}

void Director::replaceScene(std::shared_ptr<Scene> scene, float fadeSeconds) {
  if (!scene) {
    logWarning("director: replaceScene without a scene ignored");
    return;
  }
  if (!std::isfinite(fadeSeconds)) {
    // A fade that never ends would leave the game dark and deaf for good.
    logWarning("director: a fade of %f seconds is no fade; the scene is replaced at once",
               static_cast<double>(fadeSeconds));
    fadeSeconds = 0.f;
  }
  if (pending_) pending_->scene->cleanup();  // asked twice in a frame: the last one wins
  pending_ = Pending{std::move(scene), fadeSeconds};
}

Scene* Director::runningScene() const {
  return activeScene().get();
}

std::vector<Scene*> Director::liveScenes() const {
  std::vector<Scene*> scenes;
  if (running_) scenes.push_back(running_.get());
  if (fade_ && fade_->incoming) scenes.push_back(fade_->incoming.get());
  if (pending_ && pending_->scene) scenes.push_back(pending_->scene.get());
  return scenes;
}

std::shared_ptr<Scene> Director::activeScene() const {
  if (fade_ && fade_->elapsed >= fade_->duration * 0.5 - kFadeEpsilon) return fade_->incoming;
  return running_;
}

void Director::retire(std::shared_ptr<Scene> scene) {
  if (!scene) return;
  // Breaks the cycles of callbacks that hold their own nodes.
  scene->cleanup();
  scene.reset();
}

void Director::applyPending() {
  if (!pending_) return;
  Pending next = std::move(*pending_);
  pending_.reset();
  if (fade_) finishFade();  // a change during a fade completes that fade first
  if (next.scene == running_) {
    // Retiring it would stop every schedule and action of the scene on screen.
    logWarning("director: the scene on screen cannot replace itself; ignored");
    return;
  }
  cancelTouch();
  if (focusedTarget()) {
    TextInputTarget* target = focus_.target;
    dropTextFocus();
    target->textFocusLost();
  }
  if (!running_) {
    running_ = std::move(next.scene);
  } else if (next.fade <= 0.f) {
    std::shared_ptr<Scene> old = std::move(running_);
    running_ = std::move(next.scene);
    retire(std::move(old));
  } else {
    // 0.8f is 0.800000011920929 as a double: keep the duration the caller meant.
    const double seconds = std::round(static_cast<double>(next.fade) * 1e6) / 1e6;
    fade_ = Fade{std::move(next.scene), seconds, 0.0};
  }
}

void Director::finishFade() {
  if (!fade_) return;
  std::shared_ptr<Scene> old = std::move(running_);
  running_ = std::move(fade_->incoming);
  fade_.reset();
  retire(std::move(old));
}

// --- the loop

void Director::step(double dt) {
  backend_->pollEvents(input_);
  if (!animating_) {
    for (const InputEvent& e : input_) {
      if (e.type == InputEvent::Type::Quit) end();
      if (e.type == InputEvent::Type::EnterForeground && lifecycle_) lifecycle_(false);
    }
    input_.clear();
    return;
  }
  ++frames_;
  if (recorder_) recorder_->beginFrame(frames_);
  clock_->frameAdvanced(dt);
  applyPending();
  deliverInput();

  const std::size_t hookCount = hooks_.size();
  for (std::size_t i = 0; i < hookCount; ++i) {
    Hook* hook = hooks_[i].get();
    if (hook->id != 0 && hook->fn) hook->fn();
  }
  std::erase_if(hooks_, [](const auto& h) { return h->id == 0; });

  if (!paused_) update(dt);
  draw();
  backend_->present();
  scratch_.clear();
  releasePool_.clear();
  if (recorder_) recorder_->endFrame();
  flushLogIfDue();
}

void Director::update(double dt) {
  if (fade_) {
    fade_->elapsed += dt;
    if (fade_->elapsed >= fade_->duration - kFadeEpsilon) finishFade();
  }
  const std::shared_ptr<Scene> scene = activeScene();
  if (!scene) return;
  const float seconds = static_cast<float>(dt);
  scratch_.clear();
  scene->collect(scratch_, false);
  for (const NodePtr& node : scratch_) {
    if (node->root() == scene.get()) node->runSchedules(seconds);
  }
  // Again: schedules may have added nodes whose actions start now.
  scratch_.clear();
  scene->collect(scratch_, false);
  inActionStep_ = true;
  for (const NodePtr& node : scratch_) {
    if (node->root() == scene.get()) node->runActions(dt, frames_);
  }
  inActionStep_ = false;
  scratch_.clear();
}

void Director::draw() {
  RenderDevice& device = backend_->device();
  device.beginFrame();
  canvas_->beginFrame();
  if (const std::shared_ptr<Scene> scene = activeScene()) scene->visit(*canvas_, Affine{});
  if (fade_) {
    const double half = fade_->duration * 0.5;
    const double e = fade_->elapsed;
    const double dark = e < half ? e / half : 1.0 - (e - half) / half;
    const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(dark, 0.0, 1.0) * 255.0));
    const Vec2 screen[4] = {
        {0.f, 0.f}, {kDesignWidth, 0.f}, {kDesignWidth, kDesignHeight}, {0.f, kDesignHeight}};
    device.fillQuad(screen, {0, 0, 0, alpha});
  }
  if (messageBoxUp()) {
    canvas_->setModel(Affine{});
    drawMessageBox(*canvas_, *messageBoxes_.front());
  }
}

void Director::mainLoop(long maxFrames) {
  using Steady = std::chrono::steady_clock;
  const auto interval =
      std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kFrameInterval));
  auto next = Steady::now();
  for (long n = 0; !ending_ && (maxFrames < 0 || n < maxFrames); ++n) {
    step(kFrameInterval);
    if (!backend_->realTime()) continue;
    next += interval;
    const auto now = Steady::now();
    if (now < next) {
      std::this_thread::sleep_until(next);
    } else if (now - next > std::chrono::milliseconds(250)) {
      next = now;  // far behind (a stall): do not race to catch up
    }
  }
}

// --- hooks

int Director::addFrameHook(std::function<void()> hook) {
  const int id = nextHookId_++;
  hooks_.push_back(std::make_unique<Hook>(Hook{id, std::move(hook)}));
  return id;
}

void Director::removeFrameHook(int id) {
  for (auto& h : hooks_) {
    if (h->id == id) h->id = 0;  // erased after the hooks of this frame ran
  }
}

void Director::releaseAtFrameEnd(std::shared_ptr<void> object) {
  if (object) releasePool_.push_back(std::move(object));
}

// --- input

void Director::cancelTouch() {
  // A message box's touch outlives scene changes: it still dismisses the box.
  if (!touch_ || touch_->ignored || touch_->messageBox) return;
  const Touch t = touch_->touch;
  touch_->ignored = true;  // the rest of this touch goes to no one
  if (touch_->owned) {
    if (const NodePtr owner = touch_->claimer.lock())
      touch_->claimerInterface->claimedTouchCancelled(t);
  } else if (running_) {
    toLayers(*running_, InputEvent::Type::TouchCancelled, t);
  }
}

void Director::deliverInput() {
  // A box that came up since the last frame takes the screen from the touch
  // in progress.
  if (messageBoxUp() && touch_ && !touch_->messageBox) cancelTouch();
  // A focus holder hidden or gone since the last frame loses the focus.
  focusedTarget();
  delivering_.swap(input_);  // handlers may post more: those wait for the next frame
  for (const InputEvent& e : delivering_) {
    // A scene that asked for the next one takes no second touch or back key in
    // the same frame: a second tap must not override or add a change.
    if (pending_ && isPlayerInput(e.type)) continue;
    switch (e.type) {
      case InputEvent::Type::Quit:
        end();
        break;
      case InputEvent::Type::EnterBackground:
        // Leaving the screen takes the touch in progress away (its end may
        // never come), so no lost end holds up the touches after it.
        cancelTouch();
        touch_.reset();
        if (lifecycle_) lifecycle_(true);
        break;
      case InputEvent::Type::EnterForeground:
        if (lifecycle_) lifecycle_(false);
        break;
      case InputEvent::Type::Screenshot: {
        char name[64];
        std::snprintf(name, sizeof name, "screenshot-%06ld.png", frames_);
        const std::string path = writableDir_ + name;
        if (saveScreenshot(path)) log("screenshot: %s", path.c_str());
        break;
      }
      case InputEvent::Type::Text:
      case InputEvent::Type::TextBackspace:
      case InputEvent::Type::TextReturn:
        deliverText(e);
        break;
      case InputEvent::Type::BackKey: {
        if (messageBoxUp()) {
          messageBoxes_.dismiss();
          // A touch held on that box must not close the next one unseen.
          if (touch_ && touch_->messageBox) touch_->ignored = true;
          break;
        }
        if (fade_ || !running_) break;
        std::vector<NodePtr> layers;
        running_->collect(layers, false);
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
          if (auto* layer = dynamic_cast<Layer*>(it->get())) layer->onBackKey();
        }
        break;
      }
      case InputEvent::Type::Key:
        pressKey(e.key);
        break;
      default:
        deliverTouch(e);
        break;
    }
  }
  delivering_.clear();
}

void Director::pressKey(Key key) {
  // Not while a finger or the mouse is down (one touch at a time), nor while a message box or a
  // fade takes the touches.
  if (touch_ || messageBoxUp() || fade_ || !running_) return;
  std::optional<Vec2> centre;
  scratch_.clear();
  running_->collect(scratch_, true);
  for (auto it = scratch_.rbegin(); it != scratch_.rend() && !centre; ++it) {
    const auto* item = dynamic_cast<const MenuItemImage*>(it->get());
    if (!item || !item->answers(key) || !item->isEnabled()) continue;
    const auto* menu = dynamic_cast<const Menu*>(item->parent());
    if (!menu || !menu->isEnabled()) continue;
    const Size size = item->contentSize();
    centre = item->worldTransform().apply({size.width / 2, size.height / 2});
  }
  scratch_.clear();
  if (!centre) return;
  deliverTouch({InputEvent::Type::TouchBegan, 0, *centre});
  deliverTouch({InputEvent::Type::TouchEnded, 0, *centre});
}

void Director::toLayers(Scene& scene, InputEvent::Type type, const Touch& t) {
  std::vector<NodePtr>& nodes = scratch_;
  nodes.clear();
  scene.collect(nodes, true);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    auto* layer = dynamic_cast<Layer*>(it->get());
    if (!layer || !layer->isTouchEnabled()) continue;
    switch (type) {
      case InputEvent::Type::TouchBegan:
        layer->onTouchBegan(t);
        break;
      case InputEvent::Type::TouchMoved:
        layer->onTouchMoved(t);
        break;
      case InputEvent::Type::TouchEnded:
        layer->onTouchEnded(t);
        break;
      case InputEvent::Type::TouchCancelled:
        layer->onTouchCancelled(t);
        break;
      default:
        break;
    }
  }
  nodes.clear();
}

void Director::deliverTouch(const InputEvent& e) {
  using Type = InputEvent::Type;
  if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
    // Not a point at all: a touch does not begin or move there; an end
    // there ends the touch where it last was.
    logWarning("touch at a point that is not a number ignored");
    if (e.type == Type::TouchBegan || e.type == Type::TouchMoved || !touch_) return;
    InputEvent at = e;
    at.position = touch_->touch.location;
    deliverTouch(at);
    return;
  }
  if (e.type == Type::TouchBegan) {
    if (touch_ && touch_->touch.id != e.touchId) return;  // one touch at a time
    if (touch_) cancelTouch();                            // the same finger again: its end was lost
    touch_.emplace(ActiveTouch{});
    touch_->touch = {e.touchId, e.position, e.position, e.position};
    if (messageBoxUp()) {
      touch_->messageBox = true;
      return;
    }
    if (fade_ || !running_) {
      touch_->ignored = true;
      return;
    }
    const Touch t = touch_->touch;
    scratch_.clear();
    running_->collect(scratch_, true);
    NodePtr owner;
    TouchClaimer* claimer = nullptr;
    for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) {
      TouchClaimer* c = (*it)->touchClaimer();
      if (c && c->claimTouch(t)) {
        owner = *it;
        claimer = c;
        break;
      }
    }
    scratch_.clear();
    if (focusedTarget() && focus_.node.lock() != owner) {
      // A touch anywhere but on the focused edit box ends its editing.
      TextInputTarget* target = focus_.target;
      dropTextFocus();
      target->textFocusLost();
    }
    if (owner) {
      touch_->claimer = owner;
      touch_->claimerInterface = claimer;
      touch_->owned = true;
    } else {
      toLayers(*running_, Type::TouchBegan, t);
    }
    return;
  }

  if (!touch_ || touch_->touch.id != e.touchId) return;
  touch_->touch.previous = touch_->touch.location;
  touch_->touch.location = e.position;
  const ActiveTouch active = *touch_;
  if (e.type != Type::TouchMoved) touch_.reset();
  if (active.messageBox) {
    if (e.type == Type::TouchEnded && !active.ignored) messageBoxes_.dismiss();
    return;
  }
  if (active.ignored || fade_ || !running_) return;
  if (active.owned) {
    const NodePtr owner = active.claimer.lock();
    if (!owner) return;
    TouchClaimer* c = active.claimerInterface;
    if (owner->root() != running_.get()) {
      // The claimer left the scene: the touch is taken from it, once.
      if (touch_) touch_->ignored = true;
      c->claimedTouchCancelled(active.touch);
      return;
    }
    if (e.type == Type::TouchMoved)
      c->claimedTouchMoved(active.touch);
    else if (e.type == Type::TouchEnded)
      c->claimedTouchEnded(active.touch);
    else
      c->claimedTouchCancelled(active.touch);
    return;
  }
  toLayers(*running_, e.type, active.touch);
}

// --- keyboard focus

void Director::setTextFocus(const std::shared_ptr<Node>& node, TextInputTarget& target) {
  if (!node) return;
  TextInputTarget* previous = focusedTarget();
  if (previous == &target) return;
  focus_ = Focus{node, &target};
  backend_->setTextInputActive(true);
  if (previous) previous->textFocusLost();
}

void Director::clearTextFocus(const Node& node) {
  if (focus_.node.lock().get() == &node) dropTextFocus();
}

bool Director::hasTextFocus(const Node& node) const {
  return focus_.target && focus_.node.lock().get() == &node;
}

TextInputTarget* Director::focusedTarget() {
  if (!focus_.target) return nullptr;
  const NodePtr node = focus_.node.lock();
  if (!node) {
    dropTextFocus();
    return nullptr;
  }
  const std::shared_ptr<Scene> scene = activeScene();
  if (!scene || node->root() != scene.get() || !node->isVisibleInTree()) {
    TextInputTarget* target = focus_.target;
    dropTextFocus();
    target->textFocusLost();
    return nullptr;
  }
  return focus_.target;
}

void Director::dropTextFocus() {
  if (!focus_.target) return;
  focus_ = {};
  backend_->setTextInputActive(false);
}

void Director::deliverText(const InputEvent& e) {
  if (messageBoxUp() || fade_) return;  // nothing under a box or a fade takes keys
  TextInputTarget* target = focusedTarget();
  if (!target) return;
  // Holds the node while it handles the key (its delegate may remove it).
  const NodePtr holder = focus_.node.lock();
  switch (e.type) {
    case InputEvent::Type::Text: {
      std::string text = utf8::sanitize(e.text);
      std::erase_if(text, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
      });
      if (!text.empty()) target->insertText(text);
      break;
    }
    case InputEvent::Type::TextBackspace:
      target->deleteBackward();
      break;
    default:
      target->returnPressed();
      break;
  }
}

// --- message boxes

void Director::setShowsMessageBoxes(bool shown) {
  showsMessageBoxes_ = shown;
  if (!shown) messageBoxes_.clear();
}

}  // namespace engine

/*
 * Runs timed and instant changes on a node, one frame step at a time. Each step() receives the
 * frame's time in dt, leaves in it what it did not use, and returns true once finished. Sequence
 * hands that remainder to its next action and Spawn reports what its slowest child left, so
 * chained actions do not drift by partial frames. Actions keep their progress and never rewind, so
 * a finished one cannot be replayed.
 */
#include "engine/Action.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {
namespace {

// Time is summed in double; this absorbs the rounding of 1/60 steps so that a
// 0.2 s action ends on frame 12, not 13.
constexpr double kTimeEpsilon = 1e-6;

class Interval : public Action {
 public:
  explicit Interval(float seconds) : duration_(std::max(0.0, static_cast<double>(seconds))) {}

  bool step(Node& target, double& dt) final {
    // Starting waits for the first step, so an action late in a sequence sees the node as the
    // earlier ones left it.
    if (!started_) {
      started_ = true;
      start(target);
    }
    elapsed_ += dt;
    const bool done = elapsed_ >= duration_ - kTimeEpsilon;
    // The last update gets exactly 1, so the end value is reached even when the epsilon ends the
    // action slightly early or the step overshoots.
    const double progress = done || duration_ <= 0.0 ? 1.0 : elapsed_ / duration_;
    update(target, static_cast<float>(progress));
    // A 0.2 s action stepped by 0.25 s hands back 0.05 s. An early finish within the epsilon would
    // give a negative rest, hence the floor at 0.
    dt = done ? std::max(0.0, elapsed_ - duration_) : 0.0;
    return done;
  }

 protected:
  virtual void start(Node&) {}
  virtual void update(Node& target, float progress) = 0;

 private:
  double duration_;
  double elapsed_ = 0.0;
  bool started_ = false;
};

class MoveBy final : public Interval {
 public:
  MoveBy(float seconds, Vec2 delta) : Interval(seconds), delta_(delta) {}

 private:
  // Applied as increments, so that a move running beside another one adds up.
  void update(Node& target, float progress) override {
    // With a delta of 10, progress 0.25 and then 0.75 adds 2.5 and then 5.
    const Vec2 now = delta_ * progress;
    target.setPosition(target.position() + (now - applied_));
    applied_ = now;
  }
  Vec2 delta_;
  Vec2 applied_{};
};

class ScaleBy final : public Interval {
 public:
  ScaleBy(float seconds, float fx, float fy) : Interval(seconds), fx_(fx), fy_(fy) {}

 private:
  void start(Node& target) override {
    startX_ = target.scaleX();
    startY_ = target.scaleY();
  }
  void update(Node& target, float p) override {
    // Computed from the starting scale, not the current one, so steps do not compound: start 2,
    // factor 1.5, halfway gives 2.5.
    target.setScaleX(startX_ + (startX_ * fx_ - startX_) * p);
    target.setScaleY(startY_ + (startY_ * fy_ - startY_) * p);
  }
  float fx_, fy_;
  float startX_ = 1.f, startY_ = 1.f;
};

class Turn final : public Interval {
 public:
  Turn(float seconds, float from, float to) : Interval(seconds), from_(from), to_(to) {}

 private:
  void update(Node& target, float p) override { target.setTurn(from_ + (to_ - from_) * p); }
  float from_, to_;
};

class Delay final : public Interval {
 public:
  using Interval::Interval;

 private:
  void update(Node&, float) override {}
};

class Instant final : public Action {
 public:
  explicit Instant(std::function<void(Node&)> fn) : fn_(std::move(fn)) {}
  // Leaves dt untouched, so a sequence goes on to its next action within the same frame.
  bool step(Node& target, double&) override {
    if (fn_) fn_(target);
    return true;
  }

 private:
  std::function<void(Node&)> fn_;
};

class Sequence final : public Action {
 public:
  explicit Sequence(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}
  bool step(Node& target, double& dt) override {
    while (next_ < actions_.size()) {
      Action* current = actions_[next_].get();
      // A null entry counts as finished. An unfinished action ends the step here and is resumed on
      // the next frame.
      if (current && !current->step(target, dt)) return false;
      ++next_;
    }
    return true;
  }

 private:
  std::vector<ActionPtr> actions_;
  std::size_t next_ = 0;
};

class Spawn final : public Action {
 public:
  explicit Spawn(std::vector<ActionPtr> actions)
      : actions_(std::move(actions)), done_(actions_.size(), false) {}
  bool step(Node& target, double& dt) override {
    double used = 0.0;
    bool all = true;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
      if (done_[i] || !actions_[i]) continue;
      // Each child gets its own copy of the frame's time, since they run side by side.
      double left = dt;
      done_[i] = actions_[i]->step(target, left);
      used = std::max(used, dt - left);
      all = all && done_[i];
    }
    // Children of 0.1 s and 0.3 s in a first step of 0.5 s leave 0.4 and 0.2; the longest use is
    // 0.3, so 0.2 s is passed on.
    dt = all ? std::max(0.0, dt - used) : 0.0;
    return all;
  }

 private:
  std::vector<ActionPtr> actions_;
  std::vector<bool> done_;
};

}  // namespace

ActionPtr moveBy(float seconds, Vec2 delta) {
  return std::make_unique<MoveBy>(seconds, delta);
}
ActionPtr scaleBy(float seconds, float factor) {
  return std::make_unique<ScaleBy>(seconds, factor, factor);
}
ActionPtr scaleBy(float seconds, float fx, float fy) {
  return std::make_unique<ScaleBy>(seconds, fx, fy);
}
ActionPtr turn(float seconds, float from, float to) {
  return std::make_unique<Turn>(seconds, from, to);
}
ActionPtr delay(float seconds) {
  return std::make_unique<Delay>(seconds);
}
ActionPtr show() {
  return std::make_unique<Instant>([](Node& n) { n.setVisible(true); });
}
ActionPtr hide() {
  return std::make_unique<Instant>([](Node& n) { n.setVisible(false); });
}
ActionPtr call(std::function<void()> fn) {
  return std::make_unique<Instant>([fn = std::move(fn)](Node&) {
    // Tested here because the wrapping lambda is never empty, so the check in Instant cannot catch
    // an empty fn.
    if (fn) fn();
  });
}
ActionPtr callWithNode(std::function<void(Node&)> fn) {
  return std::make_unique<Instant>(std::move(fn));
}
ActionPtr sequence(std::vector<ActionPtr> actions) {
  return std::make_unique<Sequence>(std::move(actions));
}
ActionPtr spawn(std::vector<ActionPtr> actions) {
  return std::make_unique<Spawn>(std::move(actions));
}

}  // namespace engine

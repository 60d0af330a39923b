#pragma once
// The game's clock: seconds since 1970, read through Director::clock() in
// place of time(), so that a test or a scripted run can fix it.

#include <mutex>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
  // Called by the director once per frame with the frame's seconds.
  virtual void frameAdvanced(double) {}
};

// The wall clock.
class SystemClock final : public Clock {
 public:
  double now() const override;
};

// Starts at a fixed moment and moves only with the frames (1/60 s each at the
// usual rate), or when told to. It moves on the main thread only; now() may be
// read from any thread (a server in the same process keeps the game's time).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(double start = 1'700'000'000.0) : start_(start) {}
  double now() const override {
    std::lock_guard lock(mutex_);
    return start_ + elapsed_;
  }
  void frameAdvanced(double dt) override { advance(dt); }
  void advance(double seconds) {
    std::lock_guard lock(mutex_);
    elapsed_ += seconds;
  }
  void set(double seconds) {
    std::lock_guard lock(mutex_);
    start_ = seconds;
    elapsed_ = 0.0;
  }

 private:
  mutable std::mutex mutex_;
  // Kept apart: small steps summed onto 1.7e9 would lose their last digits.
  double start_;
  double elapsed_ = 0.0;
};

}  // namespace engine

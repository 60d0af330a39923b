#pragma once
// The game's clock: seconds since 1970, read through Director::clock() in
// place of time(), so that a test or a scripted run can fix it.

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
// usual rate), or when told to.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(double start = 1'700'000'000.0) : start_(start) {}
  double now() const override { return start_ + elapsed_; }
  void frameAdvanced(double dt) override { elapsed_ += dt; }
  void advance(double seconds) { elapsed_ += seconds; }
  void set(double seconds) {
    start_ = seconds;
    elapsed_ = 0.0;
  }

 private:
  // Kept apart: small steps summed onto 1.7e9 would lose their last digits.
  double start_;
  double elapsed_ = 0.0;
};

}  // namespace engine

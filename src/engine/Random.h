#pragma once
// The engine's own random numbers (particles), apart from the C library's
// 48-bit generator, so that the game's draws stay reproducible whatever the
// engine does.

#include <cstdint>

namespace engine {

// SplitMix64: small, fast, and the same sequence everywhere for a seed.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0x7d1a5eedULL) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  float unit() { return static_cast<float>(next() >> 40) * (1.f / 16777216.f); }
  // Uniform in [-1, 1).
  float signedUnit() { return unit() * 2.f - 1.f; }

 private:
  std::uint64_t state_;
};

}  // namespace engine

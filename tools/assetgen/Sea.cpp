// The animated sea behind the coin box: 243 frames of travelling waves whose
// phases advance with the frame number and come back round at frame 243, so
// the sequence loops without a jump.
#include <array>
#include <numbers>

#include "Painters.h"

namespace assetgen {
namespace {

constexpr int kFrames = 243;

struct Wave {
  float kx, ky;  // spatial frequency, radians per pixel
  int turns;     // whole phase turns over the loop (sign = direction)
  float amplitude;
  float offset;
};
constexpr std::array<Wave, 5> kWaves = {{
    {0.030f, 0.20f, 4, 0.45f, 0.0f},
    {-0.055f, 0.28f, 6, 0.28f, 1.3f},
    {0.090f, 0.14f, 3, 0.20f, 2.1f},
    {-0.020f, 0.41f, 9, 0.14f, 0.7f},
    {0.140f, 0.33f, 7, 0.09f, 4.0f},
}};

}  // namespace

void paintSea(Canvas& c, int frame) {
  constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
  const float t = static_cast<float>(frame % kFrames) / static_cast<float>(kFrames);
  const Rgba deep = rgb(0x07235a);
  const Rgba shallow = rgb(0x1d6fb4);
  const Rgba crest = rgb(0xbfe8ff);
  const Rgba light = lighter(shallow, 0.15f);
  const float h = static_cast<float>(c.height());
  for (int y = 0; y < c.height(); ++y) {
    // Far water at the top: smaller, denser waves and a darker tone.
    const float depth = static_cast<float>(y) / h;
    const float scale = 0.55f + 0.9f * depth;
    const Rgba water = mix(deep, shallow, 0.35f + 0.5f * depth);
    // Along a row each wave's phase grows by a constant step, so its sine is
    // carried by rotating (cos, sin) instead of calling sin per pixel.
    std::array<double, kWaves.size()> sine{}, cosine{}, stepSin{}, stepCos{};
    for (std::size_t j = 0; j < kWaves.size(); ++j) {
      const Wave& w = kWaves[j];
      const float left =
          -0.5f * static_cast<float>(c.width()) / scale;  // x measured from the centre
      const double start = w.kx * left + w.ky * static_cast<float>(y) / scale -
                           kTau * static_cast<float>(w.turns) * t + w.offset;
      const double step = w.kx / scale;
      sine[j] = std::sin(start);
      cosine[j] = std::cos(start);
      stepSin[j] = std::sin(step);
      stepCos[j] = std::cos(step);
    }
    for (int x = 0; x < c.width(); ++x) {
      float v = 0;
      for (std::size_t j = 0; j < kWaves.size(); ++j) {
        v += kWaves[j].amplitude * static_cast<float>(sine[j]);
        const double s = sine[j] * stepCos[j] + cosine[j] * stepSin[j];
        cosine[j] = cosine[j] * stepCos[j] - sine[j] * stepSin[j];
        sine[j] = s;
      }
      const float level = std::clamp(0.5f + 0.45f * v, 0.0f, 1.0f);
      const float foam = std::clamp((v - 0.62f) * 4.0f, 0.0f, 1.0f);
      c.put(x, y, mix(mix(water, light, level * 0.7f), crest, foam * 0.8f));
    }
  }
}

}  // namespace assetgen

#pragma once
// How every machine and bonus-game screen shows its coin drop box: pegs, coins in flight, the
// launcher, the scrolling landing strip and the rising award labels.
//
// The landing strip is one off-screen picture of the 20 cells (MultiplierStrip), composed once
// when the screen is built; each frame shows a 700-pixel window of it at the box's scroll.

#include <memory>

#include "engine/Types.h"

class CoinBox;

namespace engine {
class Canvas;
class RenderTexture;
class Texture;
}  // namespace engine

namespace machine {

// The 1600 x 166 picture of the landing strip: cell i shows "X%d.png" of (i mod 5) + 1.
class MultiplierStrip {
 public:
  static constexpr int kWidth = 1600;
  static constexpr int kHeight = 166;

  // Composes the picture (BonusSymbolInit). False, logged, when no off-screen picture can be
  // made; drawCoinBox then leaves the strip out.
  bool init();
  // Null before init or when it failed.
  const engine::Texture* texture() const;
  // The hidden picture node, for a screen that keeps it.
  const std::shared_ptr<engine::RenderTexture>& node() const { return strip_; }

 private:
  std::shared_ptr<engine::RenderTexture> strip_;
};

// The colour of an award label: 1 (135, 255, 135), 2 (255, 0, 128), 3 (255, 255, 0),
// 4 (0, 128, 192), 5 (255, 128, 255); any other value white.
engine::Color3B awardColour(int value);

// Draws the box and moves its award labels on: each active label of a non-zero award rises one
// pixel and shrinks by 0.01 per frame, and goes out once above 900. Labels of an award of 0
// draw nothing and stay as they are.
void drawCoinBox(engine::Canvas& canvas, CoinBox& box, const MultiplierStrip& strip);

}  // namespace machine

/*
 * Turns the state of a coin box into pictures, frame by frame. The landing strip is prepared
 * beforehand: init composes it off-screen, and drawCoinBox cuts a window out of that texture, or
 * leaves the strip out when there is none. Heights are subtracted from a base because the box
 * counts y downwards. Drawing also writes to the box, since the award labels are moved on here, so
 * a second call in the same frame would move them twice.
 */
#include "machine/CoinBoxView.h"

#include <algorithm>
#include <cstdio>

#include "coinbox/CoinBox.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/RenderTexture.h"
#include "engine/io/Log.h"

namespace machine {
namespace {

constexpr engine::Vec2 kLowerLeft = engine::kAnchorBottomLeft;

// Box coordinates (y down from the top of the box) to the screen.
constexpr float kPegBase = 1198.f;
constexpr float kPegShiftX = 8.f;
constexpr float kCoinBase = 1180.f;
constexpr float kLauncherBase = 1140.f;

constexpr engine::Vec2 kStripPlace{10.f, 755.f};
constexpr float kStripWindowWidth = 700.f;
constexpr float kStripWindowHeight = 83.f;
constexpr float kCellCentreY = 43.f;

constexpr int kLabelTopY = 900;
constexpr float kLabelShrink = 0.01f;
constexpr engine::TextBox kLabelBox{50.f, 0.f, engine::TextAlign::Right};

constexpr const char* kMultiplierPictures[5] = {"X1.png", "X2.png", "X3.png", "X4.png", "X5.png"};

}  // namespace

bool MultiplierStrip::init() {
  engine::Director* director = engine::Director::current();
  strip_ = director ? engine::RenderTexture::create(kWidth, kHeight) : nullptr;
  if (!strip_ || !strip_->begin(engine::kTransparent)) {
    engine::logWarning("coin box: no off-screen picture for the landing strip");
    // Dropping the picture makes texture() return null, which is how drawCoinBox learns that there
    // is no strip.
    strip_.reset();
    return false;
  }
  engine::Canvas& canvas = director->canvas();
  for (int cell = 0; cell < CoinBox::kStripCells; ++cell) {
    // Cell 7 takes X3.png, since 7 % 5 is 2 and the list starts at X1. The anchor puts x at the
    // cell's left edge, so cell 0 begins exactly at the picture's edge.
    canvas.sprite(kMultiplierPictures[cell % 5],
                  {static_cast<float>(CoinBox::kCellWidth * cell), kCellCentreY}, {0.f, 0.5f},
                  {.flipY = true});
  }
  strip_->end();
  strip_->setPosition(200, 700);
  // Hidden because drawCoinBox shows a part of the texture itself; the node must not appear whole
  // as well.
  strip_->setVisible(false);
  return true;
}

const engine::Texture* MultiplierStrip::texture() const {
  return strip_ ? strip_->texture().get() : nullptr;
}

engine::Color3B awardColour(int value) {
  switch (value) {
    case 1:
      return {135, 255, 135};
    case 2:
      return {255, 0, 128};
    case 3:
      return {255, 255, 0};
    case 4:
      return {0, 128, 192};
    case 5:
      return {255, 128, 255};
    default:
      return engine::kWhite;
  }
}

void drawCoinBox(engine::Canvas& canvas, CoinBox& box, const MultiplierStrip& strip) {
  for (const auto& row : box.pegs) {
    for (const CoinBox::Peg& peg : row) {
      canvas.sprite("main_point.png",
                    {static_cast<float>(peg.x) + kPegShiftX, kPegBase - static_cast<float>(peg.y)});
    }
  }
  for (const CoinBox::Coin& coin : box.boxCoins) {
    if (!coin.active) continue;
    canvas.sprite("main_coin.png",
                  {static_cast<float>(coin.x), kCoinBase - static_cast<float>(coin.y)}, kLowerLeft);
  }
  canvas.sprite(
      "main_coinbar.png",
      {static_cast<float>(box.launcherX), kLauncherBase - static_cast<float>(box.launcherY)},
      kLowerLeft);

  if (const engine::Texture* picture = strip.texture()) {
    // The box starts at a scroll of up to 1200 and brings it back into 0..800 at its first step;
    // the window never reaches past the picture meanwhile.
    const float scroll = std::clamp(static_cast<float>(box.stripScroll), 0.f,
                                    MultiplierStrip::kWidth - kStripWindowWidth);
    // A starting scroll of 1200 is held at 1600 - 700 = 900, the last full window.
    canvas.spriteRect(*picture, {scroll, 0.f, kStripWindowWidth, kStripWindowHeight}, kStripPlace,
                      kLowerLeft);
  }

  for (CoinBox::Label& label : box.awardLabels) {
    if (!label.active || label.value == 0) continue;
    label.y += 1;
    label.scale -= kLabelShrink;
    char text[16];
    std::snprintf(text, sizeof text, "%dx", label.value);
    canvas.bmLabel("arial.fnt", text, {static_cast<float>(label.x), static_cast<float>(label.y)},
                   engine::kAnchorCenter, awardColour(label.value), label.scale, kLabelBox);
    // Tested after drawing, so a label is still seen in its last frame: one starting at y 850 is
    // drawn 51 times, the last at 901, and has lost 0.51 of its scale by then.
    if (label.y > kLabelTopY) label.active = 0;
  }
}

}  // namespace machine

/*
 * Draws the thirteen stops of each strip picture off screen once, so that a spinning frame costs
 * at most one cut-out per reel instead of a sprite per symbol. ReelStrips::init fills the
 * pictures; drawSpin then turns each reel's position into a picture and an offset through
 * windowFor and copies that window to the screen. Until init has made a picture, the reels that
 * need it are left out.
 */
#include "machine/ReelView.h"

#include <cstdio>

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/RenderTexture.h"
#include "engine/io/Log.h"

namespace machine {
namespace {

constexpr float kSymbolWidth = 115.f;
constexpr float kReelPitch = 125.f;
constexpr engine::Vec2 kFirstReel{53.f, 165.f};
constexpr float kWindowHeight = 3.f * kStopPixels;
// Ten stops of 150 pixels, though a picture holds thirteen: the last three repeat the first three
// of the next picture, so a window never straddles two.
constexpr int kPicturePixels = 1500;  // positions covered by one strip picture

struct Window {
  int picture;
  int offset;
};

// The strip picture and offset that show position P (none for a negative position, nor for one
// past the strip, which the reels never reach).
bool windowFor(int position, Window& window) {
  if (position < 0) return false;
  // Position 1500 still reads picture 0 at offset 1500, rows 1500 to 1950; position 1501 reads
  // picture 1 at offset 1, which continues the same symbols one pixel on.
  if (position >= 3 * kPicturePixels + 1) {
    window = {3, position - 3 * kPicturePixels};
  } else if (position >= 2 * kPicturePixels + 1) {
    window = {2, position - 2 * kPicturePixels};
  } else if (position >= kPicturePixels + 1) {
    window = {1, position - kPicturePixels};
  } else {
    window = {0, position};
  }
  // Only picture 3 can fail here: its offset may reach 1550, so 6050 is the last position shown.
  return window.offset + static_cast<int>(kWindowHeight) <= ReelStrips::kHeight;
}

}  // namespace

void symbolPicture(const MachineInfo& machine, int symbol, char (&name)[24]) {
  std::snprintf(name, sizeof name, "symbol%d.png", machine.symbolPictureBase + symbol);
}

bool ReelStrips::init(const MachineInfo& machine) {
  engine::Director* director = engine::Director::current();
  bool whole = director != nullptr;
  for (int k = 0; k < kPictures && director; ++k) {
    auto strip = engine::RenderTexture::create(kWidth, kHeight);
    if (!strip || !strip->begin(engine::kTransparent)) {
      engine::logWarning("reels: no off-screen picture for strip %d", k);
      whole = false;
      continue;
    }
    engine::Canvas& canvas = director->canvas();
    for (int i = 0; i < kStopsPerPicture; ++i) {
      // The highest index is 10 * 3 + 12 = 42, so the table needs at least 43 rows.
      const auto& row = SymbolReelStrips[static_cast<std::size_t>(10 * k + i)];
      for (int reel = 0; reel < kReels; ++reel) {
        char name[24];
        symbolPicture(machine, row[static_cast<std::size_t>(reel)], name);
        canvas.sprite(name,
                      {kSymbolWidth * static_cast<float>(reel),
                       static_cast<float>(kStopPixels * i + kStopPixels / 2)},
                      {0.f, 0.5f}, {.flipY = true});
      }
    }
    strip->end();
    // Kept hidden; where they would show if made visible.
    strip->setPosition(k < 2 ? 200.f : 300.f, k < 2 ? 700.f : 600.f);
    strip->setScale(k < 2 ? 0.4f : 0.6f);
    strip->setVisible(false);
    strips_[static_cast<std::size_t>(k)] = std::move(strip);
  }
  return whole;
}

const engine::Texture* ReelStrips::texture(int picture) const {
  if (picture < 0 || picture >= kPictures) return nullptr;
  const auto& strip = strips_[static_cast<std::size_t>(picture)];
  return strip ? strip->texture().get() : nullptr;
}

void drawSpin(engine::Canvas& canvas, const ReelStrips& strips,
              const std::array<int, kReels>& positions) {
  for (int reel = 0; reel < kReels; ++reel) {
    Window window{};
    if (!windowFor(positions[static_cast<std::size_t>(reel)], window)) continue;
    const engine::Texture* picture = strips.texture(window.picture);
    if (!picture) continue;
    const float r = static_cast<float>(reel);
    canvas.spriteRect(
        *picture,
        {kSymbolWidth * r, static_cast<float>(window.offset), kSymbolWidth, kWindowHeight},
        {kFirstReel.x + kReelPitch * r, kFirstReel.y}, engine::kAnchorBottomLeft);
  }
}

}  // namespace machine

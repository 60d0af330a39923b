#pragma once
// How the five reels are shown: four pre-composed strip pictures, and each frame one window of
// three stops per reel cut out of them, scrolled smoothly by the reel's position.
//
// Strip picture k (575 x 2000) holds stops 10k .. 10k + 12 of all five reels, reel r in the
// column at x = 115 r, stop 10k + i at the rows 150 i .. 150 i + 150 from the top. A reel at
// position P shows the window (115 r, P - 1500 k, 115, 450) of picture k = 3, 2, 1 or 0 for P from
// 4501, 3001, 1501 or 0 on, so every position 0..6000 finds its three stops in one picture.

#include <array>
#include <memory>

#include "machine/logic/SlotTables.h"

namespace engine {
class Canvas;
class RenderTexture;
class Texture;
}  // namespace engine

namespace machine {

class ReelStrips {
 public:
  static constexpr int kPictures = 4;
  static constexpr int kWidth = 575;
  static constexpr int kHeight = 2000;
  static constexpr int kStopsPerPicture = 13;

  // Composes the four strip pictures with the symbols of `machine` (ReelStripInit). False,
  // logged, when an off-screen picture cannot be made; drawSpin then leaves those reels out.
  bool init(const MachineInfo& machine);
  // Null before init or when that picture failed.
  const engine::Texture* texture(int picture) const;
  const std::shared_ptr<engine::RenderTexture>& node(int picture) const {
    return strips_[static_cast<std::size_t>(picture)];
  }

 private:
  std::array<std::shared_ptr<engine::RenderTexture>, kPictures> strips_{};
};

// The picture name of symbol 1..13 of a machine: "symbol%d.png" of base + symbol.
void symbolPicture(const MachineInfo& machine, int symbol, char (&name)[24]);

// Draws reel r's window at (53 + 125 r, 165), lower left corner; a negative position draws
// nothing for that reel.
void drawSpin(engine::Canvas& canvas, const ReelStrips& strips,
              const std::array<int, kReels>& positions);

}  // namespace machine

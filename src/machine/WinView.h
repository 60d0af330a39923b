#pragma once
// The win presentation of the machine screens: pay-line polylines, star bursts, the coin shower,
// and the side lights (flashing while a stop is celebrated or shown, blue while idle).

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/Types.h"
#include "machine/logic/CoinShower.h"
#include "machine/logic/SlotTables.h"

namespace engine {
class Canvas;
class ParticleSystem;
struct ParticleConfig;
}  // namespace engine

namespace machine {

// Line n's polyline (1..25) in its ink, 6 pixels wide, over its casing and halo (PayLineInk.h);
// any other n draws nothing.
void drawPayLines(engine::Canvas& canvas, int line);
// Line n's ink (white for a line without a drawing): its amounts are printed in it too.
engine::Color3B payLineColour(int line);

// The star burst of one symbol of a winning line: 100 "ParticleStars.png" stars for 0.5 s, each
// living 3 s. `colour` 0..3 picks the start colour red, yellow, white or magenta (taken mod 4).
engine::ParticleConfig starBurstConfig(int colour);

// The star bursts a screen has shown. Each burst is a child of the screen at z-order 10 and runs
// by itself; a burst that has finished is taken out of the screen when the next one is added,
// so a machine left showing its wins for hours holds only the bursts still burning.
class StarBursts {
 public:
  // drawParticle: a new burst centred at `at` in `parent`.
  void add(engine::Node& parent, engine::Vec2 at, int colour);
  // Bursts still in the screen.
  int count() const { return static_cast<int>(bursts_.size()); }

 private:
  std::vector<std::weak_ptr<engine::ParticleSystem>> bursts_;
};

// The amounts of the line on show, printed above its star bursts: a child of the screen at
// z-order kZ, drawn with the screen's children after the screen's own drawing. In each frame it
// prints what the screen's drawing handed it in that frame, and nothing in a frame that handed
// it nothing.
class LineAmounts : public engine::Node {
 public:
  static constexpr int kZ = 11;  // above the bursts

  // `text` centred at each point of `at` (at most one per reel) in `colour`, "arial.fnt" in `box`.
  void show(std::string_view text, engine::Color3B colour, std::span<const engine::Vec2> at,
            const engine::TextBox& box);
  void draw(engine::Canvas& canvas) override;

 private:
  std::string text_;
  engine::Color3B colour_{};
  engine::TextBox box_{};
  std::array<engine::Vec2, kReels> at_{};
  std::size_t count_ = 0;
};

// One frame of the coin shower of a win: the first win / 3 coins (at most 50) fall and are
// drawn, "001.png" .. "012.png" at half size.
void drawCoinAnimation(engine::Canvas& canvas, CoinShower& shower, int win);

// The flashing side lights; `neonFrame` 0..39 picks the pattern and advances by one.
void drawLeon(engine::Canvas& canvas, int& neonFrame);
// The idle blue side lights.
void drawLeonBlue(engine::Canvas& canvas);

}  // namespace machine

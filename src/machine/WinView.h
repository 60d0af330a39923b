#pragma once
// The win presentation of the machine screens: pay-line polylines, star bursts, the coin shower,
// and the side lights (flashing while a stop is celebrated or shown, blue while idle).

#include <memory>
#include <vector>

#include "engine/Types.h"
#include "machine/logic/CoinShower.h"

namespace engine {
class Canvas;
class Node;
class ParticleSystem;
struct ParticleConfig;
}  // namespace engine

namespace machine {

// Line n's polyline (1..25) in its colour, 6 pixels wide; any other n draws nothing.
void drawPayLines(engine::Canvas& canvas, int line);
// Line n's colour (white for a line without a drawing).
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

// One frame of the coin shower of a win: the first win / 3 coins (at most 50) fall and are
// drawn, "001.png" .. "012.png" at half size.
void drawCoinAnimation(engine::Canvas& canvas, CoinShower& shower, int win);

// The flashing side lights; `neonFrame` 0..39 picks the pattern and advances by one.
void drawLeon(engine::Canvas& canvas, int& neonFrame);
// The idle blue side lights.
void drawLeonBlue(engine::Canvas& canvas);

}  // namespace machine

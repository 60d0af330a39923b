#pragma once
// The animated sea behind every machine and bonus-game screen.
//
// The sea is 243 large pictures "d0.jpg" .. "d242.jpg" shown one after the other, four a second.
// Only the picture on show is kept in memory: it stays in the texture cache while it is on show
// and is released when the next one is drawn, so the cache never holds more than one of them.

namespace engine {
class Canvas;
}

namespace machine {

// The last sea picture of the free-play machine and the bonus games; the battle machine wraps
// at a count of its own.
inline constexpr int kSeaLastPicture = 242;

// Advances `counter` by one picture when `advance` is set (after `lastPicture` it returns to 0),
// then draws that picture at (0, 730), lower left corner, scaled 2.25 x 2.6, releasing the
// texture of the sea picture drawn before when it was another. A counter outside 0..lastPicture
// (left by a screen that wraps later) starts over at 0. The machines pass the global `seaCount`,
// so their sea goes on from one machine screen to the next; a bonus game passes its own.
void drawSea(engine::Canvas& canvas, int& counter, bool advance, int lastPicture = kSeaLastPicture);

}  // namespace machine

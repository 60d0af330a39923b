#pragma once
// Where the machines' random numbers come from. The game draws from the C library's 48-bit
// generator, which each scene seeds with the time; a test hands in a scripted sequence. Every
// draw is taken in the order the rules give, so a fixed seed replays a session exactly.

#include <functional>

namespace machine {

using Draw = std::function<long()>;

// lrand48(): the game's source.
long drawLrand48();

// draw() mod n, never negative (a scripted source may hand in negative numbers). n > 0.
int drawBelow(const Draw& draw, int n);

}  // namespace machine

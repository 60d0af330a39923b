#pragma once
// The coin shower of a winning stop: 100 falling coins, refilled at every spin start.

#include <array>

#include "machine/logic/Random.h"

namespace machine {

struct CoinParticle {
  int x = 0;
  int y = 0;
  int picture = 0;  // coin picture 1..12 once falling ("00%d.png" / "0%d.png")
  int speed = 0;    // pixels per frame
};

inline constexpr int kCoinParticles = 100;
using CoinShower = std::array<CoinParticle, kCoinParticles>;

// The free-play machine's shower and the battle machine's own.
extern CoinShower CoinAnimation;
extern CoinShower CoinAnimationBattle;

// New coins: for each particle in turn x = draw mod 550 + 50, y = draw mod 200 + 500,
// picture = draw mod 12, speed = draw mod 3 + 3, drawn in that order.
void refillCoinShower(CoinShower& shower, const Draw& draw);

// How many coins a win shows: one per 3 gold, at most 50.
constexpr int coinShowerCount(int win) {
  return win <= 0 ? 0 : (win / 3 > 50 ? 50 : win / 3);
}

// One frame of the first `count` coins: each falls by its speed and leaves the screen for good
// (y = -110) once at or below 159; its picture cycles 1..12.
void stepCoinShower(CoinShower& shower, int count);

}  // namespace machine

/*
 * Holds the two coin arrays and moves them: a refill gives each coin fresh random values, and a
 * step advances just the first coins, leaving the others as drawn.
 */
#include "machine/logic/CoinShower.h"

#include <algorithm>

namespace machine {

CoinShower CoinAnimation{};
CoinShower CoinAnimationBattle{};

void refillCoinShower(CoinShower& shower, const Draw& draw) {
  for (CoinParticle& coin : shower) {
    coin.x = drawBelow(draw, 550) + 50;
    coin.y = drawBelow(draw, 200) + 500;
    coin.picture = drawBelow(draw, 12);
    coin.speed = drawBelow(draw, 3) + 3;
  }
}

void stepCoinShower(CoinShower& shower, int count) {
  const int n = std::clamp(count, 0, kCoinParticles);
  for (int i = 0; i < n; ++i) {
    CoinParticle& coin = shower[static_cast<std::size_t>(i)];
    coin.y -= coin.speed;
    // A coin parked at -110 passes this test again on each later step, so it stays parked until
    // the next refill.
    if (coin.y <= 159) coin.y = -110;
    // A refill draws 0..11, so the first step brings the picture into 1..12.
    coin.picture += 1;
    if (coin.picture > 12) coin.picture = 1;
  }
}

}  // namespace machine

#include "coinbox/CoinBox.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "records/Ledger.h"

std::uint8_t layerok2 = 0;

namespace {

// The scenes draw straight from the fields and keep the box inside their own
// zero-filled layer, so it stays plain data in this order.
static_assert(std::is_standard_layout_v<CoinBox>);
static_assert(!std::is_polymorphic_v<CoinBox>);
static_assert(offsetof(CoinBox, piValue) < offsetof(CoinBox, pegs));
static_assert(offsetof(CoinBox, pegs) < offsetof(CoinBox, boxCoins));
static_assert(offsetof(CoinBox, boxCoins) < offsetof(CoinBox, awardLabels));
static_assert(offsetof(CoinBox, awardLabels) < offsetof(CoinBox, nextLabel));
static_assert(offsetof(CoinBox, nextLabel) < offsetof(CoinBox, nextCoin));
static_assert(offsetof(CoinBox, nextCoin) < offsetof(CoinBox, launcherX));
static_assert(offsetof(CoinBox, launcherX) < offsetof(CoinBox, launcherY));
static_assert(offsetof(CoinBox, launcherY) < offsetof(CoinBox, launcherDir));
static_assert(offsetof(CoinBox, launcherDir) < offsetof(CoinBox, spins));
static_assert(offsetof(CoinBox, spins) < offsetof(CoinBox, boxFreeSpins));
static_assert(offsetof(CoinBox, boxFreeSpins) < offsetof(CoinBox, stripScroll));
static_assert(offsetof(CoinBox, stripScroll) < offsetof(CoinBox, coinStock));
static_assert(offsetof(CoinBox, coinStock) < offsetof(CoinBox, gravity));
static_assert(offsetof(CoinBox, gravity) < offsetof(CoinBox, launchTick));
static_assert(offsetof(CoinBox, launchTick) < offsetof(CoinBox, pegSpacing));
static_assert(offsetof(CoinBox, pegSpacing) < offsetof(CoinBox, rowSpacing));

constexpr int countCells(int award) {
  int n = 0;
  for (const int a : spinBonusRand) n += a == award ? 1 : 0;
  return n;
}
// Four 1s, four 2s, four 5s, the rest empty.
static_assert(countCells(0) == 8 && countCells(1) == 4 && countCells(2) == 4 && countCells(5) == 4);
static_assert(spinBonusRand[0] == 0 && spinBonusRand[3] == 5 && spinBonusRand[19] == 0);

constexpr int kPegTouchDistance = 21;
constexpr int kLabelSlotLast = CoinBox::kLabels - 1;
constexpr int kCoinSlotLast = CoinBox::kCoins - 1;

// An arc is never this far from its start inside the box; clamping here only
// keeps a degenerate arc (a speed worn down to nothing) from overflowing the
// integer coordinates. Such a coin simply drops onto the strip.
constexpr double kArcLimit = 1.0e6;

void makeDirPositive(int& dir) {
  if (dir < 1) dir = -dir;
}

void makeDirNegative(int& dir) {
  if (dir > 0) dir = -dir;
}

// Height of the coin above its arc start after t steps. The precision of each
// step is part of the game: the angle and the speed term are single
// precision, the rest double, and the height is truncated toward zero.
int arcHeight(const CoinBox::Coin& coin, float piValue, double gravity) {
  const float theta = static_cast<float>(coin.angle) * piValue / 180.0f;
  const float speedTerm = (coin.speed + coin.speed) * coin.speed;
  const double angle = theta;
  const double cosine = std::cos(angle);
  const double t = coin.t;
  double h =
      t * std::tan(angle) - t * gravity * t / (static_cast<double>(speedTerm) * cosine * cosine);
  if (!(h > -kArcLimit)) {  // also a NaN: the coin falls
    h = -kArcLimit;
  } else if (h > kArcLimit) {
    h = kArcLimit;
  }
  return static_cast<int>(h);
}

// The box's own single-precision speed is scaled in double and stored back.
float scaled(float speed, double factor) {
  return static_cast<float>(static_cast<double>(speed) * factor);
}

// A peg of the middle and bottom rows only steers a coin that comes down on
// it from above: off to the side the peg is on the far side of.
void steerFromAbove(CoinBox::Coin& coin, const CoinBox::Peg& peg) {
  if (coin.y >= peg.y) return;
  if (peg.x < coin.x) {
    makeDirPositive(coin.dir);
  } else if (peg.x > coin.x) {
    makeDirNegative(coin.dir);
  }
}

void restartArcAt(CoinBox::Coin& coin) {
  coin.x0 = coin.x;
  coin.y0 = coin.y;
  coin.t = 2;
}

void touchTopRow(CoinBox::Coin& coin, const CoinBox::Peg& peg) {
  if (peg.x < coin.x) {
    if (coin.y < peg.y) {
      makeDirPositive(coin.dir);
    } else if (coin.y > peg.y) {
      makeDirNegative(coin.dir);
    }
  } else if (peg.x > coin.x && coin.y != peg.y) {
    makeDirNegative(coin.dir);
  }
  restartArcAt(coin);
  coin.angle = 65;
  coin.speed = scaled(coin.speed, 0.9);
}

void touchMiddleRow(CoinBox::Coin& coin, const CoinBox::Peg& peg) {
  steerFromAbove(coin, peg);
  if (layerok2 == 0) {
    // The first middle-row contact of the process kicks the coin away from
    // the peg at a fixed speed.
    layerok2 = 1;
    coin.speed = 13.0f;
    coin.dir = coin.x < peg.x ? +1 : -1;
  }
  restartArcAt(coin);
  if (coin.speed < 5.0) coin.speed = 13.0f;
  coin.speed = scaled(coin.speed, 0.85);
}

void touchBottomRow(CoinBox::Coin& coin, const CoinBox::Peg& peg) {
  steerFromAbove(coin, peg);
  restartArcAt(coin);
  coin.speed = scaled(coin.speed, 0.85);
  if (coin.speed < 5.0) coin.speed = 10.0f;
}

bool touches(const CoinBox::Coin& coin, const CoinBox::Peg& peg) {
  // Whole-pixel points, so this is exactly "distance below 21".
  const long long dx = static_cast<long long>(coin.x) - peg.x;
  const long long dy = static_cast<long long>(coin.y) - peg.y;
  return dx * dx + dy * dy < kPegTouchDistance * kPegTouchDistance;
}

// Award of the cell under a coin that lands at box x. A landing beyond either
// end of the strip (possible after a wide bounce, or with a scroll a scene set
// beyond its range) has no cell and awards nothing, like an empty cell.
int awardAt(int x, int stripScroll) {
  const long long pos = static_cast<long long>(x) + stripScroll - CoinBox::kStripLeft;
  if (pos < 0 || pos >= CoinBox::kStripCells * CoinBox::kCellWidth) return 0;
  return spinBonusRand[static_cast<std::size_t>(pos / CoinBox::kCellWidth)];
}

int addSaturated(int value, int add) {
  return value > INT_MAX - add ? INT_MAX : value + add;
}

// The ring slots are public; one written out of range starts the ring over.
int ringSlot(int slot, int last) {
  return slot < 0 || slot > last ? 0 : slot;
}

int nextRingSlot(int slot, int last) {
  return slot >= last ? 0 : slot + 1;
}

}  // namespace

void CoinBox::Init() {
  for (int r = 0; r < kRows; ++r) {
    // The middle row sits half a step to the left so coins cannot fall
    // straight through.
    const int rowOffset = r == 1 ? 50 : 75;
    for (int j = 0; j < kPegsPerRow; ++j) {
      Peg& peg = pegs[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)];
      peg.x = j * pegSpacing + rowOffset;
      peg.y = 160 + r * rowSpacing;
    }
  }
  for (Coin& coin : boxCoins) {
    coin.x = -50;
    coin.y = 0;
    coin.active = 0;
    coin.dir = +1;
    coin.speed = 15.0f;
    coin.t = 0;
  }
}

void CoinBox::setCounter(int& counter, records::Account CoinBoxAccounts::*account, int value,
                         records::Cause cause) const {
  if (journal) {
    records::ledger::set(counter, journal->*account, value, cause);
  } else {
    counter = value;
  }
}

void CoinBox::CoinTimer() {
  // Launcher: it may overshoot the range by one move and turns on the spot.
  launcherX += 4 * launcherDir;
  if (launcherX < kLauncherMinX || launcherX > kLauncherMaxX) launcherDir = -launcherDir;

  // Flights. Every peg is checked against the same new point, so one step may
  // register several contacts, each applied in row order.
  for (Coin& coin : boxCoins) {
    if (coin.active == 0) continue;
    coin.t += 2;
    const int h = arcHeight(coin, piValue, gravity);
    coin.x = coin.x0 + coin.t * coin.dir;
    coin.y = coin.y0 - h;
    for (const Peg& peg : pegs[0]) {
      if (touches(coin, peg)) touchTopRow(coin, peg);
    }
    for (const Peg& peg : pegs[1]) {
      if (touches(coin, peg)) touchMiddleRow(coin, peg);
    }
    for (const Peg& peg : pegs[2]) {
      if (touches(coin, peg)) touchBottomRow(coin, peg);
    }
  }

  // Landings. Even a landing that awards nothing fills a label (with value 0),
  // so the label ring turns once per landed coin.
  for (Coin& coin : boxCoins) {
    if (coin.active == 0 || coin.y <= kLandingY) continue;
    coin.active = 0;
    const int award = awardAt(coin.x, stripScroll);
    setCounter(spins, &CoinBoxAccounts::spins, addSaturated(spins, award), records::Cause::CoinBox);
    nextLabel = ringSlot(nextLabel, kLabelSlotLast);
    Label& label = awardLabels[static_cast<std::size_t>(nextLabel)];
    label.x = coin.x;
    label.y = kLabelStartY;
    label.active = 1;
    label.value = award;
    label.scale = 1.5f;
    nextLabel = nextRingSlot(nextLabel, kLabelSlotLast);
  }

  // Launch. The tick saturates instead of overflowing in a box that never
  // launches; it only matters whether it has reached the interval.
  if (launchTick < INT_MAX) ++launchTick;
  if (launchTick >= kLaunchInterval && spins <= kMaxSpinsForLaunch &&
      static_cast<unsigned>(coinStock) >= static_cast<unsigned>(kCoinsPerLaunch)) {
    nextCoin = ringSlot(nextCoin, kCoinSlotLast);
    Coin& coin = boxCoins[static_cast<std::size_t>(nextCoin)];
    coin.active = 1;
    coin.t = 0;
    coin.x0 = launcherX + 50;
    coin.y0 = launcherY + 50;
    coin.angle = 75;
    coin.speed = 18.0f;  // dir stays as the coin's last flight left it
    nextCoin = nextRingSlot(nextCoin, kCoinSlotLast);
    launchTick = 0;
    // Unsigned like the comparison: a negative stock goes on down and wraps.
    setCounter(
        coinStock, &CoinBoxAccounts::coins,
        static_cast<int>(static_cast<unsigned>(coinStock) - static_cast<unsigned>(kCoinsPerLaunch)),
        records::Cause::CoinDrop);
  }

  // Strip: same as "+4, back to 0 past 800", without overflowing a scroll a
  // scene set out of range.
  stripScroll = stripScroll > kStripScrollMax - 4 ? 0 : stripScroll + 4;
}

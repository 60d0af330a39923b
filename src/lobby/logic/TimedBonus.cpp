/*
 * Turns the gap between two clock times into a countdown, a ready mark and a payout spread over
 * frames. atCreation and countdown set CollectBonusFlag, collect trades it for collectingBonus and
 * a full bonusPayout, and stepCollect drains that payout into the gold it is given.
 */
#include "lobby/logic/TimedBonus.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "records/Ledger.h"

namespace lobby {

SecondsLeft secondsUntil(double nextBonusTime, double now) {
  const double left = nextBonusTime - now;
  if (!std::isfinite(left)) return {0, true};
  constexpr double kMost = std::numeric_limits<int>::max();
  constexpr double kLeast = std::numeric_limits<int>::min();
  // The limits are compared as doubles before the cast, because converting an out-of-range double
  // to int is undefined.
  if (left >= kMost) return {std::numeric_limits<int>::max(), false};
  if (left <= kLeast) return {std::numeric_limits<int>::min(), false};
  return {static_cast<int>(left), false};  // truncates toward zero
}

CountdownLabels countdownLabels(int secondsLeft) {
  int hours = 0, minutes = 0, seconds = 0;
  if (secondsLeft > 0) {
    hours = secondsLeft / 3600;
    // 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 5 seconds: "01:", "02:", "05".
    minutes = secondsLeft / 60 - hours * 60;
    seconds = secondsLeft % 60;
  }
  char h[16], m[16], s[16];
  std::snprintf(h, sizeof h, "0%d:", hours);
  std::snprintf(m, sizeof m, minutes > 9 ? "%d:" : "0%d:", minutes);
  std::snprintf(s, sizeof s, seconds > 9 ? "%d" : "0%d", seconds);
  return {h, m, s};
}

bool TimedBonus::atCreation(double nextBonusTime, double now) {
  bonusSeconds = secondsUntil(nextBonusTime, now).seconds;
  if (bonusSeconds < 1) CollectBonusFlag = true;
  return CollectBonusFlag;
}

CountdownLabels TimedBonus::countdown(double nextBonusTime, double now) {
  bonusSeconds = secondsUntil(nextBonusTime, now).seconds;
  if (bonusSeconds <= 0) CollectBonusFlag = true;
  return countdownLabels(bonusSeconds);
}

void TimedBonus::pulseStar() {
  // The initial scale of 0 lies below kStarSmallest, so the first frame turns the star to growing.
  if (bonusStar > kStarLargest) {
    bonusStarGrowing = false;
  } else if (bonusStar < kStarSmallest) {
    bonusStarGrowing = true;
  }
  bonusStar += bonusStarGrowing ? kStarStep : -kStarStep;
  bonusPayout = kBonusGold;
}

bool TimedBonus::collect() {
  if (!CollectBonusFlag) return false;
  CollectBonusFlag = false;
  collectingBonus = true;
  // The star readies the payout every frame it is drawn; a touch that lands before the
  // star's first frame must pay the bonus too.
  bonusPayout = kBonusGold;
  return true;
}

float TimedBonus::stepCollect(std::int32_t& gold) {
  collectProgress += kCollectStep;
  // 1000 gold at 10 a frame takes 100 frames, while progress needs about 170 to pass kCollectEnd,
  // so the payout runs out before the animation ends.
  if (bonusPayout > 0) {
    records::ledger::change(gold, records::Account::Gold, kBonusGoldPerFrame,
                            records::Cause::Bonus);
    bonusPayout -= kBonusGoldPerFrame;
  }
  // Taken before the reset below, so the last frame keeps its full size.
  const float scale = collectProgress + 0.5f;
  if (collectProgress > kCollectEnd) {
    collectProgress = 0.f;
    collectingBonus = false;
  }
  return scale;
}

}  // namespace lobby

#pragma once
// The lobby's timed bonus: 1,000 free gold every four hours.
//
// The next-bonus time lives in the player record (seconds since 1970, a double), so the wait
// runs on while the game is closed. Each frame the lobby asks for the countdown, which also
// marks the bonus ready once the time has come; while it is ready a star pulses on the bonus
// bar; a touch on the bar collects it, and the collect animation then counts the gold in,
// 10 per frame, into the record in memory (the lobby's next save point writes it).
//
// Every value here is a plain number the scene draws; no rule reaches the screen or the file.

#include <cstdint>
#include <string>

namespace lobby {

inline constexpr double kBonusIntervalSeconds = 14400.0;  // four hours
inline constexpr int kBonusGold = 1000;
inline constexpr int kBonusGoldPerFrame = 10;
inline constexpr float kStarLargest = 1.2f;
inline constexpr float kStarSmallest = 0.2f;
inline constexpr float kStarStep = 0.05f;
inline constexpr float kCollectStep = 0.005f;
inline constexpr float kCollectEnd = 0.85f;

static_assert(kBonusGold % kBonusGoldPerFrame == 0, "the payout ends on an exact step");

// Seconds from `now` until `nextBonusTime`, truncated toward zero and held within int, so a
// far-future or far-past time counts as the largest or smallest wait instead of overflowing.
// A time that is not a finite number has no meaning: it counts as due now (0), and `damaged`
// tells the caller to log it.
struct SecondsLeft {
  int seconds;
  bool damaged;
};
SecondsLeft secondsUntil(double nextBonusTime, double now);

// The next-bonus time for a timer restarted at `now`.
constexpr double nextBonusTimeFrom(double now) {
  return now + kBonusIntervalSeconds;
}

// The countdown as the bonus bar shows it: "0%d:" hours, then minutes and seconds with a
// leading zero below 10 ("04:", "00:", "00"; "00:", "01:", "01").
struct CountdownLabels {
  std::string hours;
  std::string minutes;
  std::string seconds;
  friend bool operator==(const CountdownLabels&, const CountdownLabels&) = default;
};
// Zero or less shows all zeros.
CountdownLabels countdownLabels(int secondsLeft);

// The lobby's bonus state; the field names are the lobby's own.
struct TimedBonus {
  int bonusSeconds = 0;           // seconds left, recomputed every frame
  bool CollectBonusFlag = false;  // ready to collect: the star is shown
  float bonusStar = 0.f;          // the star's scale
  bool bonusStarGrowing = false;
  bool collectingBonus = false;  // the "Gold +1000" animation runs
  float collectProgress = 0.f;
  int bonusPayout = 0;  // gold still to be counted in

  // At lobby creation, for a record that was read. True when the bonus is due: it is then
  // ready at once, and the caller restarts the timer (so the next wait already runs while
  // this bonus waits to be collected).
  bool atCreation(double nextBonusTime, double now);

  // One frame of the countdown: recomputes bonusSeconds and marks the bonus ready when it is
  // 0 or less. Returns what the bar shows.
  CountdownLabels countdown(double nextBonusTime, double now);

  // One frame of the pulsing star (only while CollectBonusFlag is set): the scale swings
  // between kStarSmallest and kStarLargest, and the payout is readied.
  void pulseStar();

  // A touch on the bonus bar. Does nothing unless the bonus is ready; otherwise the
  // animation starts with the whole payout to count in, and the caller restarts the timer.
  // True when it was collected.
  bool collect();

  // One frame of the collect animation (only while collectingBonus is set): counts
  // kBonusGoldPerFrame into `gold` while payout is left, and ends the animation once its
  // progress passes kCollectEnd. Gold stops at the largest int32 rather than wrapping. Each step
  // is journaled in the ledger as a bonus.
  // Returns the scale of the "Gold +1000" text for this frame.
  float stepCollect(std::int32_t& gold);
};

}  // namespace lobby

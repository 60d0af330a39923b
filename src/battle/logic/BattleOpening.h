#pragma once
// Opening a battle on the game server, across the machine screens of one battle.
//
// The battle machine asks the server to open the battle when it is set up, and the identifier
// the server answers with names the battle in every later request. That reply may come after
// the machine has handed over to a bonus game; the machine screen that sent the request is then
// gone, and the one that comes back reads a battle record without it. So the process keeps the
// opening of the battle in hand here, and the machine on screen takes the identifier from it.
//
// A failed attempt is tried again after kRetrySeconds, at most kMostAttempts times in all. Once
// every attempt has failed the battle could never be opened: the machine gives the buy-in back.
// A battle is known by its player's ID and its end time, which the set-up fixes.

#include <cstdint>
#include <optional>
#include <string>

#include "records/Records.h"

namespace battle {

class BattleOpening {
 public:
  static constexpr int kMostAttempts = 3;
  static constexpr double kRetrySeconds = 5.0;

  // What the machine on screen does next for its battle.
  enum class Next {
    Nothing,  // not this battle, an attempt is on its way, opened, or waiting to try again
    Send,     // send an open-battle request now
    GiveUp,   // every attempt failed: the battle could never be opened
  };

  // A new battle was set up and paid: what was known of the last one is dropped.
  void begin(const records::_Battletag& battle);
  // Whether `battle` is the battle in hand.
  bool concerns(const records::_Battletag& battle) const;

  // An attempt for the battle in hand is on its way.
  void sent(double now);
  // The answer to an attempt for `battle`: its identifier, or nothing when the attempt failed.
  // An answer for a battle no longer in hand is ignored (logged).
  void answered(const records::_Battletag& battle, const std::optional<std::string>& identifier,
                double now);
  // The identifier, once the battle is open.
  const std::optional<std::string>& identifier() const { return identifier_; }

  Next next(const records::_Battletag& battle, double now) const;
  // The machine gave the buy-in back: nothing more is sent for this battle.
  void gaveUp() { gaveUp_ = true; }
  bool givenUp() const { return gaveUp_; }
  int attempts() const { return attempts_; }
  bool pending() const { return pending_; }

 private:
  bool inHand_ = false;
  std::string userID_;
  std::uint32_t endTime_ = 0;
  std::optional<std::string> identifier_;
  int attempts_ = 0;
  bool pending_ = false;
  bool gaveUp_ = false;
  double failedAt_ = 0;
};

}  // namespace battle

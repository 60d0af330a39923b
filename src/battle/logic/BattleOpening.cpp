/*
 * Tracks one battle's open request through a few flags: sending and answering change them and
 * `next` only reads them, so a caller that leaves out either report repeats or stalls the
 * attempts.
 */
#include "battle/logic/BattleOpening.h"

#include "engine/io/Log.h"
#include "records/FieldText.h"

namespace battle {

void BattleOpening::begin(const records::_Battletag& battle) {
  *this = BattleOpening{};
  inHand_ = true;
  userID_ = std::string(records::fieldText(battle.userID));
  endTime_ = battle.userStartTime;
}

bool BattleOpening::concerns(const records::_Battletag& battle) const {
  return inHand_ && battle.userStartTime == endTime_ &&
         records::fieldText(battle.userID) == userID_;
}

void BattleOpening::sent(double) {
  ++attempts_;
  pending_ = true;
}

void BattleOpening::answered(const records::_Battletag& battle,
                             const std::optional<std::string>& identifier, double now) {
  if (!concerns(battle)) {
    engine::logWarning("battle: an open-battle answer for a battle no longer played; ignored");
    return;
  }
  pending_ = false;
  if (identifier) {
    identifier_ = identifier;
    return;
  }
  // The wait counts from the failure, not the sending: an attempt failing at 100 s is due again at
  // 105 s.
  failedAt_ = now;
  engine::logWarning("battle: opening the battle on the server failed (attempt %d of %d)",
                     attempts_, kMostAttempts);
}

BattleOpening::Next BattleOpening::next(const records::_Battletag& battle, double now) const {
  if (!concerns(battle) || identifier_ || pending_ || gaveUp_) return Next::Nothing;
  if (attempts_ == 0) return Next::Send;
  // Tested after `pending_`, so the third attempt still gets its answer, and before the wait, so
  // its failure gives up without another 5 s.
  if (attempts_ >= kMostAttempts) return Next::GiveUp;
  return now - failedAt_ >= kRetrySeconds ? Next::Send : Next::Nothing;
}

}  // namespace battle

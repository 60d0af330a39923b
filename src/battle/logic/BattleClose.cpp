/*
 * Status 3 is set before the score test, so a scoreless battle is closed too, without a history
 * entry.
 */
#include "battle/logic/BattleClose.h"

#include "records/History.h"

namespace battle {

bool closeBattle(records::_Battletag& battle, records::_rankingResult& history) {
  battle.status = 3;
  if (battle.gold <= 0) return false;
  records::addToHistory(history, records::historyEntryOf(battle));
  return true;
}

}  // namespace battle

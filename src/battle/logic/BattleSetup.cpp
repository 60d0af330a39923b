/*
 * Builds a cleared battle record from a set-up row, the player's ID and the clock, bringing the
 * end time into the unsigned field's range first.
 */
#include "battle/logic/BattleSetup.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace battle {

std::uint32_t recordTime(double seconds) {
  if (std::isnan(seconds) || seconds <= 0) return 0;
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  // Casting a double beyond the target's range is undefined, so the upper end is caught before the
  // cast.
  if (seconds >= kMax) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(seconds);
}

records::_Battletag newBattleRecord(const BattleSetup& setup, const records::_filetag& myInfo,
                                    double now) {
  records::_Battletag battle{};
  battle.lineCount = setup.lineCount;
  battle.maxPlayers = setup.maxPlayers;
  battle.SymbolType = setup.symbolType;
  battle.Bet = kBattleStartBet;
  battle.userStartTime = recordTime(now + kBattleSeconds);
  battle.status = 1;
  // The copy takes as many bytes as the battle's field holds, so the source must not be smaller.
  static_assert(sizeof battle.userID <= sizeof myInfo.userID);
  std::memcpy(battle.userID, myInfo.userID, sizeof battle.userID);
  return battle;
}

}  // namespace battle

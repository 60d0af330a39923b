#pragma once
// A battle the game ended in, as the battle lobby finds it in the battle record.
//
// The end of the game keeps a battle in play: the machine writes it into the battle record as a
// hand-over to a bonus game does (`Battle` = 1, `status` = 2, score, credits, coins, free spins,
// end time, buy-in, and the identifier if the server had opened it), and a battle bonus game ended
// by the end of the game writes the record back in the same state. A machine playing the battle
// keeps the same state on file too, a few seconds behind its play, so a game that stops without an
// end leaves it there as well. The set-up is on file in that state before its buy-in leaves the
// player's file, with status 1 while the server has not named the battle (the next machine opens
// it again). Nothing else leaves that state on file when the battle lobby is entered: the machine
// leaves for the lobby only by a close (status 3) or a refund, and an unpaid set-up has no buy-in.
// Such a battle is the player's (the buy-in was paid) and must be resumed while its time runs, or
// closed once it is over.

#include <cstdint>

#include "records/Records.h"

namespace battle {

enum class KeptBattle {
  None,      // no battle kept: a start sets up a new one
  Running,   // kept, its time still runs: a start resumes it
  TimeOver,  // kept, its time is over: it is closed
};

// Which of these `battle` is at `now` (seconds since 1970).
KeptBattle keptBattle(const records::_Battletag& battle, double now);

// Whether `battle` and `other` are the same battle: same player, same end time (the set-up fixes
// both) and same identifier.
bool sameBattle(const records::_Battletag& battle, const records::_Battletag& other);

// The history side of closing a kept battle, which may have to be tried again (the server may not
// answer the close): a battle that scored becomes the history's newest entry, as the machine's
// close makes it, unless the history holds it already. Returns whether the history changed.
bool addKeptBattleOnce(const records::_Battletag& battle, records::_rankingResult& history);

// The record once the server has taken the close: status 3, no longer kept.
void markKeptBattleClosed(records::_Battletag& battle);

}  // namespace battle

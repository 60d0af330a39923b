#pragma once
// The battle history: the last 20 finished battles in a ring inside RankingInfoResult.
//
// `count` names the newest entry. Adding a battle moves it on by one, from 20 back to 1, and
// overwrites that entry, so the oldest battle is the one replaced. Entry 0 is never written.

#include "records/Records.h"

namespace records {

// The history entry of a finished battle: a cleared RankingInfo carrying the battle record's
// userID, uniqueID, SymbolType, maxPlayers, userStartTime and buyIn. The standing rows stay empty
// until the server's final standing fills them.
RankingInfo historyEntryOf(const _Battletag& battle);

// Writes `entry` as the newest battle and returns the index it went to (1..20). A damaged `count`
// (outside 0..20, from a foreign or broken file) is brought into range first and logged, so no
// value of it indexes past the ring.
int addToHistory(_rankingResult& history, const RankingInfo& entry);

}  // namespace records

#pragma once
// The player record of a first start, made in memory when the lobby finds no record file.
//
// The lobby saves it at once, before anything else can write the player file (a purchase waits
// for the file to exist), so the identifier and the starting totals are never lost.

#include <string>

#include "records/Records.h"

namespace lobby {

inline constexpr int kStartGold = 5000;
inline constexpr int kStartCoin = 500;
inline constexpr long kUserIdEpoch = 1000000000L;

// The player's identifier: the seconds since 1970 minus 1000000000, then the first random
// draw mod 10, then the second one mod 10 ("%ld%d%d"), so 1700000000 with draws 12 and 7
// gives "70000000027".
std::string userIdText(long secondsSince1970, long firstDraw, long secondDraw);

// A new identifier (userIdText) in the record.
void setUserId(records::_filetag& info, long secondsSince1970, long firstDraw, long secondDraw);

// How often a first start tries a new identifier when the game server answers that the one it
// sent belongs to another player's key (another game took it first): each try is drawn at a
// later second than the refused one, so even every ID of one second taken does not refuse it.
inline constexpr int kFirstStartIdTries = 10;

// Starting totals (5,000 gold, 500 coins), every switch on (effects, music, notifications)
// and a new identifier, over a cleared record. The draws are taken in the order given. The
// starting totals are journaled in the ledger as the start.
void setUpFirstStart(records::_filetag& info, long secondsSince1970, long firstDraw,
                     long secondDraw);

}  // namespace lobby

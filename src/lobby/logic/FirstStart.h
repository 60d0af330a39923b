#pragma once
// The player record of a first start, made in memory when the lobby finds no record file.
//
// It reaches the file only at the lobby's next save point; until then a crash simply makes the
// next start a first start again.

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

// Starting totals (5,000 gold, 500 coins), every switch on (effects, music, notifications)
// and a new identifier, over a cleared record. The draws are taken in the order given.
void setUpFirstStart(records::_filetag& info, long secondsSince1970, long firstDraw,
                     long secondDraw);

}  // namespace lobby

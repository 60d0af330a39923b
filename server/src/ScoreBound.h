#pragma once
// The highest battle score play can have reached a given time after the seat was taken: what a
// score report may claim. A score rises only by spin wins, treasure prizes and the card game's
// count-up, and falls only by a lost double-up, so it is never negative, and it climbs no faster
// than the machine's largest win per spin at the fastest spin rate (or the count-up's fastest
// rate, should that be faster). On top of that, a win gambled on a suit and counted in at once
// (the game ending in the middle of its count-up) may quadruple the score in an instant.
//
// Everything comes from the game's own tables: the largest line win of each machine (the PAR
// sheets, ReturnToPlayer.h), the bet table, the treasure prizes, the reels' movement and the
// count-up's steps. The bound is far above any play a person has: it is there to refuse scores
// no play can reach (first place at once), not to judge luck.

#include <cstdint>

namespace gameserver {

// The most a battle on machine `symbolType` (1..4; another value: 0) can score in `seconds` of
// play from its seat's taking (0 for a time before it).
std::int64_t reachableBattleScore(int symbolType, std::int64_t seconds);

// `score` is one play can have reached then: not negative, not above reachableBattleScore.
bool plausibleBattleScore(std::int64_t score, int symbolType, std::int64_t seconds);

}  // namespace gameserver

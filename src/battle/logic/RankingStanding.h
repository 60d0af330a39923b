#pragma once
// What the ranking screen reads out of one battle of the history: the rows of its standing, the
// player's place, when it started, whether its result is final and what it pays.
//
// Every value comes from a file or a server reply and is distrusted: a damaged count, place,
// buy-in or text never indexes past a table or overflows a sum.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/Records.h"

namespace battle::ranking {

// A battle runs for this long; its history entry keeps the moment it ends.
inline constexpr std::uint32_t kBattleSeconds = 1200;
// The standing is final this long after the start (the battle's end plus ten minutes).
inline constexpr std::uint32_t kFinalAfterSeconds = 1800;

// The prize in per cent of the pot for a battle of `maxPlayers` and a 0-based place; 0 for every
// other combination.
int prizeShare(int maxPlayers, int place);

// playerCount x buyIn x share / 100, in whole gold. A negative count, buy-in or place pays 0; a
// count past the record's ten rows counts ten; a sum past int32 is held at its largest value.
std::int32_t prizeOf(const records::RankingInfo& entry);

// Gold after a prize, held within int32.
std::int32_t addPrize(std::int32_t gold, std::int32_t prize);

// "1st", "2nd", "3rd", then "4th" ... for a 0-based row.
std::string placeText(int row);

// The user ID up to its seventh character, then "***".
std::string maskedId(std::string_view userID);

// The start of the battle, local time, "%d:%d:%d %s %d, %d" (hour, minute, second, month name,
// day, year). An entry number below 1 names no battle: "00:00:00 0000 ".
std::string startText(int entry, std::uint32_t userStartTime);

// True once kFinalAfterSeconds have passed since the start (userStartTime - 1200), in whole
// seconds. A clock before the start (set back) or not a number is never past it.
bool resultIsFinal(double now, std::uint32_t userStartTime);

// How a standing row is drawn.
enum class RowKind {
  Empty,    // no user ID: nothing drawn
  Me,       // the first row of the local player
  MeAgain,  // a further row with the local player's ID
  Other,
};

struct StandingRow {
  RowKind kind = RowKind::Empty;
  std::string place;  // "1st" ...
  std::string name;   // "Me", the masked ID, or the row's name (the masked ID when it has none)
  std::string score;  // with thousands separators
};

struct Standing {
  std::array<StandingRow, 10> rows;
  int myRow = -1;  // the last row with the local player's ID; -1 when none has it
};

Standing standingOf(const records::RankingInfo& entry);

// The place drawn at the top: myRank + 1, or myRank itself while no standing has arrived.
int shownPlace(const records::RankingInfo& entry);

}  // namespace battle::ranking

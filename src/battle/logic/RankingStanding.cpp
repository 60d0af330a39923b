/*
 * Computes what the ranking screen shows and pays from one history entry, without keeping state
 * between calls. Prizes come from a percentage table applied to the pot in 64-bit arithmetic and
 * are then capped to int32. The standing is built in one pass over the entry's rows, which labels
 * each row, groups its score and picks out the local player by ID. Times are derived from the
 * battle's end, since that is the moment the entry holds.
 */
#include "battle/logic/RankingStanding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "records/Amounts.h"
#include "records/Bounds.h"
#include "records/FieldText.h"

namespace battle::ranking {

namespace {

struct ShareRow {
  int maxPlayers;
  std::array<int, 5> shares;
};
constexpr ShareRow kShares[] = {
    {2, {70, 10, 0, 0, 0}},
    {5, {50, 20, 10, 0, 0}},
    {10, {40, 20, 15, 10, 5}},
};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kNoStart = "00:00:00 0000 ";

}  // namespace

// Matches the battle's size, not the number of players who joined; a size other than 2, 5 or 10
// falls through the loop and pays nothing.
int prizeShare(int maxPlayers, int place) {
  if (place < 0 || place >= 5) return 0;
  for (const ShareRow& row : kShares) {
    if (row.maxPlayers == maxPlayers) return row.shares[static_cast<std::size_t>(place)];
  }
  return 0;
}

std::int32_t prizeOf(const records::RankingInfo& entry) {
  if (entry.playerCount <= 0 || entry.buyIn <= 0) return 0;
  const std::int64_t players = records::boundPlayerCount(entry.playerCount).value;
  // Ten players at the largest int32 buy-in still fit in 64 bits, also after multiplying by the
  // share. Example: 5 players at 10,000 make a pot of 50,000, and place 0 of a 5-player battle
  // takes 50 %, which is 25,000.
  const std::int64_t pot = players * entry.buyIn;
  const std::int64_t prize = pot * prizeShare(entry.maxPlayers, entry.myRank) / 100;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(prize, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t addPrize(std::int32_t gold, std::int32_t prize) {
  // A negative prize counts as 0, so this can never lower the gold; the sum is widened first so
  // the cap sees its true value.
  const std::int64_t sum = static_cast<std::int64_t>(gold) + std::max<std::int32_t>(prize, 0);
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

std::string placeText(int row) {
  const char* suffix = row == 0 ? "st" : row == 1 ? "nd" : row == 2 ? "rd" : "th";
  // Widened before adding 1, so the largest int does not overflow.
  return std::to_string(static_cast<long long>(row) + 1) + suffix;
}

std::string maskedId(std::string_view userID) {
  if (userID.size() <= 7) return std::string(userID);
  return std::string(userID.substr(0, 7)) + "***";
}

std::string startText(int entry, std::uint32_t userStartTime) {
  if (entry < 1) return kNoStart;
  const auto start = static_cast<std::time_t>(userStartTime - kBattleSeconds);
  std::tm local{};
  if (!localtime_r(&start, &local) || local.tm_mon < 0 || local.tm_mon > 11) return kNoStart;
  char text[64];
  std::snprintf(text, sizeof text, "%d:%d:%d %s %d, %d", local.tm_hour, local.tm_min, local.tm_sec,
                kMonths[local.tm_mon], local.tm_mday, local.tm_year + 1900);
  return text;
}

bool resultIsFinal(double now, std::uint32_t userStartTime) {
  // Counted with signs: a clock before the battle's start (set back) is not past it.
  if (!std::isfinite(now)) return false;
  // Computed in double so that early times go negative instead of wrapping. Example: an end time
  // of 10,000 gives a start of 8,800, and the result is final from 10,600 on.
  const double start = static_cast<double>(userStartTime) - kBattleSeconds;
  return std::floor(now) - start >= kFinalAfterSeconds;
}

Standing standingOf(const records::RankingInfo& entry) {
  Standing standing;
  const std::string_view me = records::fieldText(entry.userID);
  bool meSeen = false;
  for (int r = 0; r < records::kStandingRows; ++r) {
    const records::RankingPlayer& player = entry.Player[r];
    const std::string_view id = records::fieldText(player.userID);
    // A row without an ID stays Empty but keeps its position, so the rows after it keep their own
    // place numbers.
    if (id.empty()) continue;
    StandingRow& row = standing.rows[static_cast<std::size_t>(r)];
    row.place = placeText(r);
    row.score = records::add_comma(records::fieldText(player.score));
    if (id == me) {
      standing.myRow = r;
      // Only the first match is named "Me"; a repeat shows the masked ID, yet myRow still moves on
      // to it.
      row.kind = meSeen ? RowKind::MeAgain : RowKind::Me;
      row.name = meSeen ? maskedId(id) : std::string("Me");
      meSeen = true;
    } else {
      row.kind = RowKind::Other;
      const std::string_view name = records::fieldText(player.userName);
      row.name = name.empty() ? maskedId(id) : std::string(name);
    }
  }
  return standing;
}

int shownPlace(const records::RankingInfo& entry) {
  // The largest int32 is returned as it is, because adding 1 to it would overflow.
  if (entry.playerCount == 0 || entry.myRank == std::numeric_limits<std::int32_t>::max()) {
    return entry.myRank;
  }
  return entry.myRank + 1;
}

}  // namespace battle::ranking

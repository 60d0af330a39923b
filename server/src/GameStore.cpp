/*
 * Supplies the clock, ranking, identifiers and join window as functions that keep no state.
 */
#include "GameStore.h"

#include <algorithm>
#include <chrono>

namespace gameserver {

std::int64_t systemSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Standing rankSeats(const std::vector<SeatRow>& seats, std::int64_t now) {
  Standing standing;
  standing.reserve(seats.size());
  for (const SeatRow& seat : seats) {
    std::int64_t score = seat.score;
    if (seat.simulated) {
      score = SimulatedPlay(seat.botSeed, seat.symbolType).scoreAfter(now - seat.seatedAt);
    }
    standing.push_back({seat.userId, seat.userName, score});
  }
  // The sort is stable, so scores 50, 80, 50 come out as 80, then the two 50s in seating order.
  std::stable_sort(standing.begin(), standing.end(),
                   [](const StandingRow& a, const StandingRow& b) { return a.score > b.score; });
  return standing;
}

std::string newUniqueId(std::mt19937_64& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  // One 64-bit draw covers exactly 16 digits of 4 bits, lowest first: a draw ending in 0x2f gives
  // an identifier starting "f2".
  std::uint64_t bits = random();
  std::string id(GameStore::kUniqueIdLength, '0');
  for (char& c : id) {
    c = kHex[bits & 0xF];
    bits >>= 4;
  }
  return id;
}

std::int64_t joinWindowSeconds(const BotSettings& bots) {
  return bots.enabled ? bots.joinSeconds : kJoinWindowSeconds;
}

BotSettings checkedBotSettings(BotSettings bots) {
  // A setting of 900 becomes 600, so no join window outlasts the one kCensusSeconds is built on.
  bots.joinSeconds = std::clamp<std::int64_t>(bots.joinSeconds, 0, kJoinWindowSeconds);
  return bots;
}

}  // namespace gameserver

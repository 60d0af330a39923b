#pragma once
// How the battle machine sets up battle number 1..12 (the battle lobby's g_IndexCount): the
// buy-in it charges and the battle record it starts from.
//
// A battle always starts on bet grade 9, 1200 s of wall-clock time from the set-up and a coin
// stock of its own of 500; the player's coins and spin credits are not used.

#include <array>
#include <cstdint>
#include <optional>

#include "records/Records.h"

namespace battle {

inline constexpr int kBattleCount = 12;
inline constexpr int kBattleSeconds = 1200;
inline constexpr int kBattleCoinStock = 500;
inline constexpr int kBattleStartBet = 9;

struct BattleSetup {
  std::int32_t buyIn;
  int maxPlayers;  // 2, 5 or 10
  int symbolType;  // the machine 1..4
  int lineCount;   // the machine's most lines
};

inline constexpr std::array<BattleSetup, kBattleCount> kBattleSetups{{
    {1'000, 2, 1, 9},
    {5'000, 2, 2, 15},
    {10'000, 2, 3, 20},
    {30'000, 2, 4, 25},
    {5'000, 5, 1, 9},
    {10'000, 5, 2, 15},
    {30'000, 5, 3, 20},
    {50'000, 5, 4, 25},
    {10'000, 10, 1, 9},
    {30'000, 10, 2, 15},
    {50'000, 10, 3, 20},
    {100'000, 10, 4, 25},
}};

// The set-up of battle `number`; nothing outside 1..12 (the machine re-entered from a bonus game).
constexpr std::optional<BattleSetup> battleSetup(int number) {
  if (number < 1 || number > kBattleCount) return std::nullopt;
  return kBattleSetups[static_cast<std::size_t>(number - 1)];
}

// A cleared battle record holding the set-up: lines, players and machine from the table, bet
// grade 9, the end time `now` + 1200 s (as the record's unsigned seconds), status 1 (open the
// battle on the server) and the player's ID (its first 20 bytes).
records::_Battletag newBattleRecord(const BattleSetup& setup, const records::_filetag& myInfo,
                                    double now);

// A time in seconds since 1970 as the record's unsigned field: truncated, with times before 1970,
// past the field's range or not numbers brought to its ends (0 for not a number).
std::uint32_t recordTime(double seconds);

namespace detail {
constexpr bool setupsAreConsistent() {
  constexpr int kMostLines[] = {9, 15, 20, 25};
  for (int i = 0; i < kBattleCount; ++i) {
    const BattleSetup& s = kBattleSetups[static_cast<std::size_t>(i)];
    if (s.symbolType != i % 4 + 1 || s.lineCount != kMostLines[i % 4]) return false;
    if (s.maxPlayers != (i < 4 ? 2 : i < 8 ? 5 : 10) || s.buyIn <= 0) return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::setupsAreConsistent());

}  // namespace battle

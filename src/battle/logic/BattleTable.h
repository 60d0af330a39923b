#pragma once
// The twelve battles the battle lobby offers, top of the list first.
//
// Row i starts battle number i + 1 (g_IndexCount). The buy-ins and prizes here are what the
// list shows; the battle machine charges its own buy-in for the number, and the ranking screen
// pays a share of the pot it computes itself (battle::prizeOf), so a shown prize may differ from
// the paid one.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace battle {

inline constexpr int kBattleRowCount = 12;
inline constexpr int kMaxPrizePlaces = 5;

struct BattleRow {
  int players;     // 2, 5 or 10
  int symbolType;  // the machine theme 1..4
  std::int32_t buyIn;
  std::int32_t totalPrize;
  int places;                                        // prize places shown: 2, 3 or 5
  std::array<std::int32_t, kMaxPrizePlaces> prizes;  // 0 past `places`
};

inline constexpr std::array<BattleRow, kBattleRowCount> kBattleTable{{
    {2, 1, 1'000, 1'600, 2, {1'400, 200}},
    {2, 2, 5'000, 8'000, 2, {7'000, 1'000}},
    {2, 3, 10'000, 16'000, 2, {14'000, 2'000}},
    {2, 4, 30'000, 48'000, 2, {42'000, 6'000}},
    {5, 1, 5'000, 20'000, 3, {12'000, 5'000, 2'500}},
    {5, 2, 10'000, 40'000, 3, {25'000, 10'000, 5'000}},
    {5, 3, 30'000, 120'000, 3, {75'000, 30'000, 15'000}},
    {5, 4, 50'000, 200'000, 3, {125'000, 50'000, 25'000}},
    {10, 1, 10'000, 90'000, 5, {40'000, 20'000, 15'000, 10'000, 5'000}},
    {10, 2, 30'000, 270'000, 5, {120'000, 60'000, 45'000, 30'000, 15'000}},
    {10, 3, 50'000, 450'000, 5, {200'000, 100'000, 75'000, 50'000, 25'000}},
    {10, 4, 100'000, 900'000, 5, {400'000, 200'000, 150'000, 100'000, 50'000}},
}};

// The theme picture of a machine 1..4; nullptr for any other value (a damaged record's).
constexpr const char* themePicture(int symbolType) {
  constexpr const char* kPictures[] = {"battle_marbletem.png", "battle_jewelry.png",
                                       "battle_roman.png", "battle_poker.png"};
  if (symbolType < 1 || symbolType > 4) return nullptr;
  return kPictures[symbolType - 1];
}

inline constexpr std::array<std::string_view, kMaxPrizePlaces> kPlaceNames{"1st", "2nd", "3rd",
                                                                           "4th", "5th"};

// The row of list index `index`; nothing outside 0..11.
constexpr std::optional<BattleRow> battleRow(int index) {
  if (index < 0 || index >= kBattleRowCount) return std::nullopt;
  return kBattleTable[static_cast<std::size_t>(index)];
}

// The battle number a start button in list row `index` hands to the battle machine; nothing
// for a row that is not in the list.
constexpr std::optional<int> battleNumberOfRow(int index) {
  if (index < 0 || index >= kBattleRowCount) return std::nullopt;
  return index + 1;
}

namespace detail {
constexpr bool tableIsConsistent() {
  for (int i = 0; i < kBattleRowCount; ++i) {
    const BattleRow& row = kBattleTable[static_cast<std::size_t>(i)];
    if (row.symbolType != i % 4 + 1) return false;
    const int players = i < 4 ? 2 : i < 8 ? 5 : 10;
    const int places = i < 4 ? 2 : i < 8 ? 3 : 5;
    if (row.players != players || row.places != places) return false;
    // The shown total is the pot less the house's cut: 80 % of the buy-ins of 2 or 5 players,
    // 90 % of 10.
    const std::int64_t pot = static_cast<std::int64_t>(row.buyIn) * row.players;
    if (row.totalPrize != (row.players == 10 ? pot * 9 / 10 : pot * 8 / 10)) return false;
    for (int p = 0; p < kMaxPrizePlaces; ++p) {
      const bool shown = p < row.places;
      if ((row.prizes[static_cast<std::size_t>(p)] > 0) != shown) return false;
    }
  }
  return true;
}
}  // namespace detail
static_assert(detail::tableIsConsistent());

}  // namespace battle

#pragma once
// Bounds for record values that index tables.
//
// A record file may be foreign, truncated or damaged, and its bytes are used as they are. Any
// value that will index a table goes through one of these first. Each returns the value brought
// into range and whether it had to change, so the caller can log the correction once:
//
//   if (const auto bet = records::boundBetIndex(MyInfo.betIndex); bet.changed) {
//     engine::log("betIndex %d out of range, using %d", MyInfo.betIndex, bet.value);
//     MyInfo.betIndex = bet.value;
//   }

#include <algorithm>
#include <type_traits>

#include "records/Records.h"

namespace records {

inline constexpr int kBetLevels = 10;         // betIndex / Bet 0..9 index the bet-per-line tables
inline constexpr int kMachines = 4;           // SymbolType 1..4
inline constexpr int kHistoryNewestMax = 20;  // RankingInfoResult.count 0..20
inline constexpr int kHistoryEntries = kHistoryNewestMax + 1;  // Rank[0..20], entry 0 unused
inline constexpr int kStandingRows = 10;                       // RankingInfo.Player[0..9]

static_assert(std::extent_v<decltype(_rankingResult::Rank)> == kHistoryEntries);
static_assert(std::extent_v<decltype(RankingInfo::Player)> == kStandingRows);

struct Bounded {
  int value;
  bool changed;
  friend constexpr bool operator==(const Bounded&, const Bounded&) = default;
};

// `value` clamped to lo..hi (hi below lo counts as lo).
constexpr Bounded boundTo(int value, int lo, int hi) {
  const int bounded = std::clamp(value, lo, std::max(lo, hi));
  return {bounded, bounded != value};
}

constexpr Bounded boundBetIndex(int betIndex) {
  return boundTo(betIndex, 0, kBetLevels - 1);
}

// Lines played: 1 up to the machine's most lines.
constexpr Bounded boundLineCount(int lineCount, int maxLines) {
  return boundTo(lineCount, 1, maxLines);
}

// Where a machine number outside 1..4 has a meaning of its own (no pay table, no logo), test it;
// where a machine must be chosen, bound it.
constexpr bool isMachineNumber(int symbolType) {
  return symbolType >= 1 && symbolType <= kMachines;
}
constexpr Bounded boundMachineNumber(int symbolType) {
  return boundTo(symbolType, 1, kMachines);
}

// The history's newest entry: a damaged count never indexes past Rank[20].
constexpr Bounded boundHistoryCount(int count) {
  return boundTo(count, 0, kHistoryNewestMax);
}
constexpr bool isHistoryIndex(int k) {
  return k >= 0 && k < kHistoryEntries;
}

// Rows of a standing (playerCount 0..10) and a place in it (myRank 0..9).
constexpr Bounded boundPlayerCount(int playerCount) {
  return boundTo(playerCount, 0, kStandingRows);
}
constexpr Bounded boundStandingRow(int row) {
  return boundTo(row, 0, kStandingRows - 1);
}

}  // namespace records

#pragma once
// Record files a session starts from: a registered player with gold to spend, and a battle and
// history in place, so no run is a first start.

#include <cstring>
#include <filesystem>
#include <vector>

#include "GameProcess.h"
#include "records/Records.h"

namespace reliability {

inline constexpr char kSeedUserId[] = "70000000012";

inline records::_filetag seedPlayer() {
  records::_filetag info{};
  std::strcpy(info.userID, kSeedUserId);
  std::strcpy(info.userName, "Keeper");
  info.gold = 100000;
  info.coin = 5000;
  info.spinCount = 50;
  info.lineCount = 9;
  info.betIndex = 0;
  info.SymbolType = 1;
  info.notifyOn = 1;
  info.registered = 1;
  info.nextBonusTime = 1700014400.0;
  return info;
}

template <class Record>
std::vector<unsigned char> bytesOf(const Record& record) {
  std::vector<unsigned char> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

inline void writeSeeds(const std::filesystem::path& dataDir) {
  records::_Battletag battle{};
  std::strcpy(battle.userID, kSeedUserId);
  std::strcpy(battle.uniqueID, "b0000042");
  battle.gold = 1234;
  battle.maxPlayers = 5;
  battle.SymbolType = 2;
  records::_rankingResult history{};
  history.count = 1;
  std::strcpy(history.Rank[1].userID, kSeedUserId);
  history.Rank[1].maxPlayers = 2;
  writeBytes(dataDir / "Tindarels.dat", bytesOf(seedPlayer()));
  writeBytes(dataDir / "TindarelBattle.dat", bytesOf(battle));
  writeBytes(dataDir / "TindarelRankingInfoResult.dat", bytesOf(history));
}

}  // namespace reliability

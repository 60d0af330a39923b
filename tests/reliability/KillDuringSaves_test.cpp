// The real game, saving as fast as it can (exchanges, switches, purchases, spins), killed with
// SIGKILL at random moments. After every kill each record file must be a whole version (the old
// one or one the game was saving), and the next start must read it rather than start afresh.
// After every kill a start that ends cleanly balances the books: the record files equal the sums
// of the journal (its correction lines included), every line continues its account's chain, and
// no line is torn.
//
// TINDARELS_KILLS sets the number of kills (default 50); TINDARELS_KILL_SEED the random seed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "GameProcess.h"
#include "SaveScript.h"
#include "Seeds.h"
#include "records/Ledger.h"
#include "records/Records.h"

namespace reliability {
namespace {

long fromEnvironment(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// Every gold value the run put into a player save ("saveMyInfo.gold=N" comes before the bytes).
std::set<std::int32_t> savedGolds(const std::string& log) {
  std::set<std::int32_t> golds;
  const std::string key = "saveMyInfo.gold=";
  for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    golds.insert(
        static_cast<std::int32_t>(std::strtol(log.c_str() + at + key.size(), nullptr, 10)));
  }
  return golds;
}

// The gold of the first read of the player file in a run, if the run got that far.
std::optional<std::int32_t> firstReadGold(const std::string& log) {
  const std::string key = "read MyInfo.gold=";
  const std::size_t at = log.find(key);
  if (at == std::string::npos) return std::nullopt;
  return static_cast<std::int32_t>(std::strtol(log.c_str() + at + key.size(), nullptr, 10));
}

template <class Record>
Record recordIn(const fs::path& file) {
  Record record{};
  const std::vector<unsigned char> bytes = readBytes(file);
  if (bytes.size() == sizeof record) std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

// Empty when the record files equal what the journal in `data` adds up to; else what differs.
std::string unbalancedBooks(const fs::path& data) {
  std::size_t skippedOld = 0, skippedNew = 0;
  auto journal = records::readLedger((data / "ledger.1.log").string(), &skippedOld);
  const auto current = records::readLedger((data / "ledger.log").string(), &skippedNew);
  journal.insert(journal.end(), current.begin(), current.end());
  std::string out;
  if (skippedOld + skippedNew > 0) out += "torn or foreign journal lines\n";
  if (const records::LedgerEntry* e = records::firstChainBreak(journal)) {
    out += "chain broken at " + e->time + " " + std::string(records::nameOf(e->account)) + "\n";
  }
  // The rotated part does not begin the journal: its first line's before is where it starts.
  std::map<records::Account, std::int64_t> balance;
  for (const auto& e : journal) balance.try_emplace(e.account, e.before);
  for (const auto& [account, change] : records::ledgerTotals(journal)) balance[account] += change;
  const auto player = recordIn<records::_filetag>(data / "Tindarels.dat");
  const auto battle = recordIn<records::_Battletag>(data / "TindarelBattle.dat");
  const std::pair<records::Account, std::int64_t> files[] = {
      {records::Account::Gold, player.gold},
      {records::Account::Coins, player.coin},
      {records::Account::SpinCredits, player.spinCount},
      {records::Account::FreeSpins, player.freeSpins},
      {records::Account::WinGold, player.WinGold},
      {records::Account::BattleScore, battle.gold},
      {records::Account::BattleCoins, battle.battleCoin},
      {records::Account::BattleSpinCredits, battle.battleSpins},
      {records::Account::BattleFreeSpins, battle.freeSpins},
      {records::Account::BattleWinGold, battle.battleWinGold},
  };
  for (const auto& [account, onFile] : files) {
    if (balance[account] != onFile) {
      out += std::string(records::nameOf(account)) + ": journal " +
             std::to_string(balance[account]) + ", file " + std::to_string(onFile) + "\n";
    }
  }
  return out;
}

TEST(KillDuringSavesTest, EveryRecordFileIsWholeAfterEachKillAndTheNextStartReadsIt) {
  const long kills = fromEnvironment("TINDARELS_KILLS", 50);
  const auto seed = static_cast<std::uint32_t>(fromEnvironment("TINDARELS_KILL_SEED", 20261224));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfterMs(0, 1500);

  const TestFolder folder;
  const fs::path data = folder / "data";
  fs::create_directories(data);
  writeSeeds(data);
  writeBytes(folder / "session.txt", saveScript());
  const fs::path logPath = folder / "run.log";
  const std::vector<std::string> args = {"--script", (folder / "session.txt").string(), "--log",
                                         logPath.string()};

  std::int32_t fileGold = seedPlayer().gold;
  long killsDuringSaves = 0, readsChecked = 0, killsInsideASave = 0;
  // The window between a temporary file and its rename is short, and where a kill lands is
  // chance: until one has landed there, the run goes on, up to three times as long.
  long ran = 0;
  for (long kill = 0; kill < kills || (killsInsideASave == 0 && kill < 3 * kills); ++kill) {
    ran = kill + 1;
    SCOPED_TRACE("kill " + std::to_string(kill) + " of seed " + std::to_string(seed));
    fs::remove(logPath);
    {
      GameProcess game(data, args, folder / "stderr.txt");
      ASSERT_TRUE(game.started());
      // Most kills come while the session saves, whatever the speed of the build; some during
      // the start itself.
      if (random() % 8 != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readText(logPath).find("saveMyInfo.gold=") == std::string::npos) {
          ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the session never saved";
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      if (kill % 4 == 3) {
        // Every fourth kill aims at a save under way: as soon as a temporary file shows.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(data / "Tindarels.dat.tmp") &&
               std::chrono::steady_clock::now() < deadline) {
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
      }
      game.kill();
      game.wait();
    }
    const std::string log = readText(logPath);
    // A temporary file left behind: the kill came between its creation and its rename.
    // (Removed here so that the next count is the next run's own.)
    if (fs::remove(data / "Tindarels.dat.tmp")) ++killsInsideASave;
    if (const std::optional<std::int32_t> read = firstReadGold(log)) {
      ASSERT_EQ(*read, fileGold) << "the start read the file the previous kill left";
      ASSERT_EQ(log.find("can not open file"), std::string::npos) << "no start is a first start";
      ++readsChecked;
    }

    std::set<std::int32_t> versions = savedGolds(log);
    if (!versions.empty()) ++killsDuringSaves;
    versions.insert(fileGold);
    const std::vector<unsigned char> player = readBytes(data / "Tindarels.dat");
    ASSERT_EQ(player.size(), sizeof(records::_filetag));
    records::_filetag info{};
    std::memcpy(&info, player.data(), sizeof info);
    ASSERT_STREQ(info.userID, kSeedUserId);
    ASSERT_TRUE(versions.contains(info.gold)) << "gold " << info.gold << " was never saved";
    ASSERT_EQ(fs::file_size(data / "TindarelBattle.dat"), sizeof(records::_Battletag));
    ASSERT_EQ(fs::file_size(data / "TindarelRankingInfoResult.dat"),
              sizeof(records::_rankingResult));

    // A start that ends cleanly: it brings the journal to the files and credits what the store
    // still holds; then the books balance.
    ASSERT_EQ(runGame(data, {"--frames", "2", "--log", (folder / "check.log").string()},
                      folder / "stderr.txt"),
              0);
    ASSERT_EQ(unbalancedBooks(data), "");
    fileGold = recordIn<records::_filetag>(data / "Tindarels.dat").gold;
  }

  // A last start runs on and reads what the last kill left.
  fs::remove(logPath);
  ASSERT_EQ(runGame(data, {"--frames", "20", "--log", logPath.string()}, folder / "stderr.txt"), 0);
  EXPECT_EQ(firstReadGold(readText(logPath)), fileGold);
  std::printf("%ld kills: %ld in a run that had saved, %ld inside a save; %ld starts checked\n",
              ran, killsDuringSaves, killsInsideASave, readsChecked);
  EXPECT_GT(killsDuringSaves, ran / 2) << "most kills land while the game saves";
  EXPECT_GT(killsInsideASave, 0) << "some kill landed between a temporary file and its rename";
  EXPECT_GT(readsChecked, ran / 2) << "most starts were checked against the file left";
}

}  // namespace
}  // namespace reliability

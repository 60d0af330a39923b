// The start's reconciliation: where a record file and the journal's balance part, one correction
// line brings the journal to the file and says why; where they agree, nothing is written.

#include "app/GameLedger.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/io/Log.h"
#include "records/FileOperation.h"

namespace app {
namespace {

using records::Account;
using records::Cause;

class GameLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogToStderr(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "ledger_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  records::FileOperation files() const { return records::FileOperation(dir_); }
  std::vector<records::LedgerEntry> journal() const {
    return records::readLedger(dir_ + "ledger.log");
  }

  std::string dir_;
};

TEST_F(GameLedgerTest, EachFigureWhereTheFileAndTheJournalPartGetsOneCorrectionThatSaysWhy) {
  {  // A game that journaled play and ended before saving it.
    GameLedger game(dir_, 1700000000.0);
    std::int32_t gold = 0;
    std::int32_t coins = 0;
    records::ledger::set(gold, Account::Gold, 5000, Cause::Start);
    records::ledger::set(coins, Account::Coins, 500, Cause::Start);
    records::ledger::change(coins, Account::Coins, -10, Cause::CoinDrop);
  }
  records::_filetag player{};
  player.gold = 5000;    // as journaled
  player.coin = 500;     // the coin drop was never saved
  player.spinCount = 7;  // credits the journal never saw
  ASSERT_TRUE(files().saveFile(player));
  records::_Battletag battle{};
  battle.gold = 300;
  ASSERT_TRUE(files().saveBattleFile(battle));

  {
    GameLedger game(dir_, 1700000100.0);
    game.reconcile(dir_);
  }
  const auto entries = journal();
  ASSERT_EQ(entries.size(), 6u);
  struct Expected {
    Account account;
    std::int64_t before, after;
    const char* detail;
  };
  const Expected expected[] = {
      {Account::Coins, 490, 500, "file 500, journal 490: lost at an unclean end"},
      {Account::SpinCredits, 0, 7, "file 7, not in the journal: recovered from the file"},
      {Account::BattleScore, 0, 300, "file 300, not in the journal: recovered from the file"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const records::LedgerEntry& e = entries[3 + i];
    EXPECT_EQ(e.cause, Cause::Correction);
    EXPECT_EQ(e.account, expected[i].account);
    EXPECT_EQ(e.before, expected[i].before);
    EXPECT_EQ(e.after, expected[i].after);
    EXPECT_EQ(e.detail, expected[i].detail);
  }
  EXPECT_EQ(records::firstChainBreak(entries), nullptr);

  {  // Agreeing now: a second start writes nothing; a player file gone counts as all zero.
    GameLedger game(dir_, 1700000200.0);
    game.reconcile(dir_);
  }
  EXPECT_EQ(journal().size(), 6u);
  std::filesystem::remove(dir_ + std::string(records::FileOperation::kPlayerFileName));
  {
    GameLedger game(dir_, 1700000300.0);
    game.reconcile(dir_);
  }
  const auto totals = records::ledgerTotals(journal());
  EXPECT_EQ(totals.at(Account::Gold), 0);
  EXPECT_EQ(totals.at(Account::Coins), 0);
  EXPECT_EQ(totals.at(Account::SpinCredits), 0);
  EXPECT_EQ(totals.at(Account::BattleScore), 300);
}

}  // namespace
}  // namespace app

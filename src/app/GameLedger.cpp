/*
 * Ties the journal to the record files at a start. Both records are read from the data folder, and
 * each figure in them is compared with the journal's balance for its account; a difference becomes
 * one correction line and a warning. The record files are only read here, so the journal is the
 * side that changes.
 */
#include "app/GameLedger.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "engine/io/Log.h"
#include "records/FileOperation.h"

namespace app {

namespace {

using records::Account;

// An account without a journal line counts as 0, so a figure of 0 on file then needs no
// correction.
void reconcileFigure(records::Ledger& ledger, Account account, std::int32_t onFile) {
  const std::optional<std::int64_t> journaled = ledger.balance(account);
  if (journaled.value_or(0) == onFile) return;
  char detail[96];
  if (journaled) {
    // At most 70 characters with both numbers at their longest, so the buffer holds it whole.
    std::snprintf(detail, sizeof detail, "file %" PRId32 ", journal %" PRId64 ": lost at an unclean end",
                  onFile, *journaled);
  } else {
    std::snprintf(detail, sizeof detail,
                  "file %" PRId32 ", not in the journal: recovered from the file", onFile);
  }
  engine::logWarning("ledger: %s %s", std::string(records::nameOf(account)).c_str(), detail);
  ledger.append(records::Cause::Correction, account, journaled.value_or(0), onFile, detail);
}

void reconcileRecord(records::Ledger& ledger, records::ReadResult read,
                     std::initializer_list<std::pair<Account, std::int32_t>> figures) {
  if (read == records::ReadResult::Failed) return;  // the file stays for a later start to read
  for (const auto& [account, value] : figures) {
    // With no record read, a journal balance of 50 is corrected to 0.
    reconcileFigure(ledger, account, read == records::ReadResult::Read ? value : 0);
  }
}

std::string journalPath(const std::string& dataDir) {
  if (!dataDir.empty() && dataDir.back() == '/') return dataDir + "ledger.log";
  return dataDir + "/ledger.log";
}

}  // namespace

// The time source holds its own share of the atomic, so it needs no pointer back to this object.
// The member time_ must stay declared before scope_, whose initializer copies it.
GameLedger::GameLedger(const std::string& dataDir, double now)
    : time_(std::make_shared<std::atomic<double>>(now)),
      scope_(records::LedgerOptions{
          journalPath(dataDir), 8u << 20,
          [time = time_] { return time->load(std::memory_order_relaxed); }}) {}

// Runs before scope_ is destroyed, while the ledger still exists.
GameLedger::~GameLedger() { scope_.ledger().sync(); }

void GameLedger::reconcile(const std::string& dataDir) {
  const records::FileOperation files(dataDir);
  records::_filetag player{};
  const records::ReadResult playerRead = files.read(player);
  // The list copies the figures, so the read must be finished first.
  reconcileRecord(ledger(), playerRead,
                  {{Account::Gold, player.gold},
                   {Account::Coins, player.coin},
                   {Account::SpinCredits, player.spinCount},
                   {Account::FreeSpins, player.freeSpins},
                   {Account::WinGold, player.WinGold}});
  records::_Battletag battle{};
  const records::ReadResult battleRead = files.read(battle);
  reconcileRecord(ledger(), battleRead,
                  {{Account::BattleScore, battle.gold},
                   {Account::BattleCoins, battle.battleCoin},
                   {Account::BattleSpinCredits, battle.battleSpins},
                   {Account::BattleFreeSpins, battle.freeSpins},
                   {Account::BattleWinGold, battle.battleWinGold}});
  ledger().flush();
}

}  // namespace app

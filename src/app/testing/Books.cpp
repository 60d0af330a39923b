/*
 * Compares a player record with the ledger: for five accounts it adds the journaled total to the
 * starting figure and reports a line where the sum differs from the ending figure.
 */
#include "app/testing/Books.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace app::testing {

std::string unbalancedBooks(const records::_filetag& start, const records::_filetag& end,
                            const records::Ledger& ledger) {
  using records::Account;
  const auto totals = records::ledgerTotals(records::readLedgerWithRotated(ledger));
  // Pairs an account with its record field; an account without a row here is not compared.
  const std::pair<Account, std::int32_t records::_filetag::*> figures[] = {
      {Account::Gold, &records::_filetag::gold},
      {Account::Coins, &records::_filetag::coin},
      {Account::SpinCredits, &records::_filetag::spinCount},
      {Account::FreeSpins, &records::_filetag::freeSpins},
      {Account::WinGold, &records::_filetag::WinGold},
  };
  std::string out;
  for (const auto& [account, field] : figures) {
    const auto it = totals.find(account);
    // An account with no journal entries counts as 0, so its figure must not have changed.
    const std::int64_t journaled = it == totals.end() ? 0 : it->second;
    // Widened to 64 bits before adding: 500 at the start and -200 journaled expect 300.
    const std::int64_t expected = std::int64_t{start.*field} + journaled;
    if (expected == end.*field) continue;
    char line[160];
    std::snprintf(line, sizeof line, "%.*s: start %d + journaled %lld = %lld, file holds %d\n",
                  static_cast<int>(records::nameOf(account).size()),
                  records::nameOf(account).data(), start.*field, static_cast<long long>(journaled),
                  static_cast<long long>(expected), end.*field);
    out += line;
  }
  return out;
}

}  // namespace app::testing

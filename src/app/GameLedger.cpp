/*
 * Keeps the ledger file open for the owner's lifetime and syncs it on destruction.
 */
#include "app/GameLedger.h"

namespace app {

namespace {

std::string journalPath(const std::string& dataDir) {
  if (!dataDir.empty() && dataDir.back() == '/') return dataDir + "ledger.log";
  return dataDir + "/ledger.log";
}

}  // namespace

// The clock lambda shares ownership of the atomic, so it stays valid for whoever holds it.
GameLedger::GameLedger(const std::string& dataDir, double now)
    : time_(std::make_shared<std::atomic<double>>(now)),
      scope_(records::LedgerOptions{
          journalPath(dataDir), 8u << 20,
          [time = time_] { return time->load(std::memory_order_relaxed); }}) {}

GameLedger::~GameLedger() { scope_.ledger().sync(); }

}  // namespace app

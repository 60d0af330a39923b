#pragma once
// The running game's journal of owned figures (see records/Ledger.h), installed for the game's
// lifetime: DATA_DIR/ledger.log, stamped with the game's clock.
//
// The purchase completion journals from the store's thread, which must not read the game's clock
// while the main thread moves it; the time is therefore handed over through an atomic that the
// frame loop sets (`tick`) and any thread reads.

#include <atomic>
#include <memory>
#include <string>

#include "records/Ledger.h"

namespace app {

class GameLedger {
 public:
  // `dataDir` is the data folder (with or without a trailing separator); `now` the game's clock
  // at start.
  GameLedger(const std::string& dataDir, double now);
  ~GameLedger();
  GameLedger(const GameLedger&) = delete;
  GameLedger& operator=(const GameLedger&) = delete;

  // The game's clock as of this frame.
  void tick(double now) { time_->store(now, std::memory_order_relaxed); }
  records::Ledger& ledger() { return scope_.ledger(); }

 private:
  std::shared_ptr<std::atomic<double>> time_;
  records::LedgerScope scope_;
};

}  // namespace app

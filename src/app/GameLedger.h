#pragma once
// The running game's journal of owned figures (see records/Ledger.h), installed for the game's
// lifetime: DATA_DIR/ledger.log, stamped with the game's clock.
//
// The journal is written ahead of the record files, so at a start it may hold play that the last
// game never saved (it was killed, crashed or lost power within its last seconds). Before any
// scene runs, `reconcile` brings the journal to the files: for each figure where the record file
// and the journal's balance part, one `correction` line from the journal's balance to the file's,
// whose detail says what was found and why:
//
//   correction player.coins 11410 11400 -10 file 11400, journal 11410: lost at an unclean end
//   correction player.gold 0 100000 +100000 file 100000, not in the journal: recovered from the file
//
// "lost at an unclean end": the journal holds changes the file never received; the file's figure
// stands. "recovered from the file": the file holds a figure the journal has no line for (a
// journal begun beside older files, or removed); the journal takes it from the file. Either way
// the books balance again and the difference is on record, never silent.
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

  // Brings the journal to the record files in `dataDir` (see above). A file that is missing counts
  // as all zero; one that cannot be read is left out.
  void reconcile(const std::string& dataDir);

  // The game's clock as of this frame.
  void tick(double now) { time_->store(now, std::memory_order_relaxed); }
  records::Ledger& ledger() { return scope_.ledger(); }

 private:
  std::shared_ptr<std::atomic<double>> time_;
  records::LedgerScope scope_;
};

}  // namespace app

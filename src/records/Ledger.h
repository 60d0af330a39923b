#pragma once
// The books of everything a player owns: gold, coins, spin credits, free spins and the battle's
// own figures. Every change of one of them goes through `ledger::change`, which applies it to the
// field, names its cause, and appends one line to an append-only journal in the data folder
// ("ledger.log"). When gold "vanished", the journal says where it went; a test can add up the
// journal and compare it with the record files.
//
// One line per change, fields separated by single spaces, so a person can read it and a program
// can split it:
//
//   2026-12-24T18:00:00Z CasinoSlot win player.gold 1000 1550 +550 line 7
//   time                 scene      cause account  before after change detail...
//
// The time is the game's clock (UTC); the scene is the one running when the change was made; the
// detail is optional free text (control characters escaped). The change is what the field really
// moved by: a change that would leave the field's range is held at its end and journaled as made.
//
// "before" and "after" are the books' running balance of the account, not the moving copy's: each
// line's "before" is the previous line's "after" for its account, across restarts too (the journal
// learns its balances from its own file when it opens). A figure that several holders move at
// once (a purchase credited to the file while a scene plays on its own copy) thus reads as one
// unbroken chain. An account the journal has never seen starts from the field's value.
//
// A change is journaled once, where it is made: the purchase completion that credits the file
// journals the pack; a scene that later takes the file's gain into its own copy of the record
// does not journal it again (that is a read, not a change).
//
// The journal is written ahead of the record files: a record is saved only after the lines of the
// changes it holds (FileOperation flushes the journal first), so after any end of the game the
// files hold no change the journal lacks, and what the journal holds beyond the files is play the
// end lost (the next start journals that difference as a `correction`).
//
// A line is written whole or not at all: each is one write(2) to a file opened with O_APPEND, and
// a short write (a full disk) is cut back off the file. A line that cannot be written waits in
// memory, in order, and goes out before any later line once the journal can be written again, so
// the books balance after the disk recovers. A line left cut short by a power loss is recognised
// by its missing newline, skipped by `readLedger`, and cut off when the journal next opens. The
// journal is synced at most once a second and at `flush()`. Past `rotateBytes` the file is renamed
// to "ledger.1.log" (replacing an older one) and a new one is begun, so the journal never grows
// without bound.
//
// Safe from any thread (the purchase completion runs on the store's thread).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// Why a figure moved.
enum class Cause : std::uint8_t {
  Start,      // the first start's record (starting gold and coins)
  Stake,      // a spin paid
  Win,        // a spin's win
  Bonus,      // the lobby's timed bonus
  Exchange,   // gold and coins exchanged in the options popup
  Purchase,   // a store pack credited
  BuyIn,      // a battle's buy-in
  Prize,      // a battle's prize
  DoubleUp,   // the card game's result
  Treasure,   // the treasure game's result
  Refund,     // a charge given back (a battle that could not be opened)
  CoinDrop,   // coins launched into the coin box
  CoinBox,    // spin credits won in the coin box
  FreeSpin,   // free spins awarded or played
  Correction, // a damaged value brought back into its range, or the journal brought to the files
};

// Which figure moved. `player.*` are fields of the player record, `battle.*` of the battle record.
enum class Account : std::uint8_t {
  Gold,               // player.gold
  Coins,              // player.coins
  SpinCredits,        // player.spins
  FreeSpins,          // player.freeSpins
  WinGold,            // player.winGold: a win held as the card game's stake
  BattleScore,        // battle.score
  BattleCoins,        // battle.coins
  BattleSpinCredits,  // battle.spins
  BattleFreeSpins,    // battle.freeSpins
  BattleWinGold,      // battle.winGold
};

std::string_view nameOf(Cause cause);
std::string_view nameOf(Account account);
std::optional<Cause> causeNamed(std::string_view name);
std::optional<Account> accountNamed(std::string_view name);

struct LedgerOptions {
  std::string path;                       // the journal file, usually DATA_DIR/ledger.log
  std::uint64_t rotateBytes = 8u << 20;   // size past which the journal is rotated
  std::function<double()> clock;          // seconds since 1970; null: the system clock
};

class Ledger {
 public:
  explicit Ledger(LedgerOptions options);
  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // The scene named in the lines that follow.
  void setScene(std::string_view scene);
  // Journals a change of `after - before`, on the account's running balance (`before` only names
  // the balance of an account the journal has not seen). A line that cannot be written now waits
  // for the next write that works (logged once per outage); the game goes on.
  void append(Cause cause, Account account, std::int64_t before, std::int64_t after,
              std::string_view detail = {});
  // Writes every waiting line and forces the journal to disk. False while lines still wait (the
  // journal cannot be written).
  bool flush();
  // As flush(), for the game's end.
  void sync() { flush(); }

  // The account's running balance: the last line's "after", or nothing for an account the journal
  // has never seen.
  std::optional<std::int64_t> balance(Account account) const;
  // Lines journaled but not yet in the file.
  std::size_t unwritten() const;

  const std::string& path() const;
  std::string rotatedPath() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The process's journal while a LedgerScope lives (the running game installs one). Without one,
// changes are still applied, just not journaled (pure logic tests).
class LedgerScope {
 public:
  explicit LedgerScope(LedgerOptions options);
  ~LedgerScope();
  LedgerScope(const LedgerScope&) = delete;
  LedgerScope& operator=(const LedgerScope&) = delete;
  Ledger& ledger() { return *ledger_; }

 private:
  std::unique_ptr<Ledger> ledger_;
  Ledger* previous_;
};

// The installed journal, or null.
Ledger* installedLedger();

namespace ledger {

// The one way a owned figure changes: adds `amount` (negative takes away) to `field`, held within
// the field's range, journals the change actually made, and returns it. A change of 0 is not
// journaled.
std::int64_t change(std::int32_t& field, Account account, std::int64_t amount, Cause cause,
                    std::string_view detail = {});
// Sets `field` to `value` (held within range) and journals the difference, for places where the
// rule is "becomes" rather than "moves by" (a first start, a damaged value corrected).
std::int64_t set(std::int32_t& field, Account account, std::int64_t value, Cause cause,
                 std::string_view detail = {});
// The scene named in the lines that follow (the scene flow calls it on every change of scene).
void setScene(std::string_view scene);

}  // namespace ledger

// One journal line read back.
struct LedgerEntry {
  std::string time;
  std::string scene;
  Cause cause = Cause::Start;
  Account account = Account::Gold;
  std::int64_t before = 0;
  std::int64_t after = 0;
  std::string detail;
};

// Reads a journal file; lines that do not parse (a torn last line, a foreign line) are skipped
// and counted in `skipped` when given. A missing file reads as empty.
std::vector<LedgerEntry> readLedger(const std::string& path, std::size_t* skipped = nullptr);
// As readLedger, from journal text.
std::vector<LedgerEntry> parseLedgerText(std::string_view text, std::size_t* skipped = nullptr);
// The rotated part (if any) followed by the current part.
std::vector<LedgerEntry> readLedgerWithRotated(const Ledger& ledger, std::size_t* skipped = nullptr);
// Net change per account over the entries.
std::map<Account, std::int64_t> ledgerTotals(const std::vector<LedgerEntry>& entries);
// The first entry whose "before" is not the previous "after" of its account, or null when every
// account's lines form one chain.
const LedgerEntry* firstChainBreak(const std::vector<LedgerEntry>& entries);

}  // namespace records

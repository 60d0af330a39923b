/*
 * Exercises the money journal from outside: changes made through the free functions
 * `ledger::change` and `ledger::set` move a caller's integer and add a line to the journal of the
 * live `LedgerScope`, and `readLedger` then parses the file for comparison. The scope is what
 * connects the two, so every test but the last holds one while it makes changes. The scratch
 * directory is declared before the scope, so it is destroyed after it and the journal's folder
 * outlives the journal. Where a test tampers with the file, an inner block ends the scope first.
 */
#include "records/Ledger.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "records/TestFiles.h"

namespace records {
namespace {

using testing::ScratchDirectory;

// The clock is fixed so that whole lines, timestamp included, can be compared as text. The default
// limit of 8 MiB (8 << 20 bytes) is far above what these tests write, so only a test that passes a
// small limit sees rotation.
LedgerOptions optionsIn(const ScratchDirectory& dir, std::uint64_t rotateBytes = 8u << 20) {
  return {dir.file("ledger.log").string(), rotateBytes, [] { return 1766599200.0; }};
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LedgerTest, AChangeMovesTheFieldAndWritesOneReadableLine) {
  ScratchDirectory dir;
  LedgerScope scope(optionsIn(dir));
  ledger::setScene("CasinoSlot");
  std::int32_t gold = 1000;
  EXPECT_EQ(ledger::change(gold, Account::Gold, 550, Cause::Win, "line 7"), 550);
  EXPECT_EQ(gold, 1550);
  EXPECT_EQ(ledger::change(gold, Account::Gold, 0, Cause::Win), 0);  // no line
  EXPECT_EQ(fileText(dir.file("ledger.log")),
            "2025-12-24T18:00:00Z CasinoSlot win player.gold 1000 1550 +550 line 7\n");
}

TEST(LedgerTest, ChangesThatWouldLeaveTheRangeAreHeldAndJournaledAsMade) {
  ScratchDirectory dir;
  LedgerScope scope(optionsIn(dir));
  struct Case {
    std::int32_t start;
    std::int64_t amount;
    std::int32_t expected;
  };
  // The first two rows cross the 32-bit range by a little. The last two use amounts so large that
  // 7 + max or -7 + min would overflow even 64-bit arithmetic, so the limit has to be applied
  // without first forming that sum.
  const Case cases[] = {
      {std::numeric_limits<std::int32_t>::max() - 5, 100, std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::int32_t>::min() + 1, -100, std::numeric_limits<std::int32_t>::min()},
      {7, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max()},
      {-7, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min()},
  };
  std::int64_t expectedSum = 0;
  for (const auto& c : cases) {
    std::int32_t field = c.start;
    const auto made = ledger::change(field, Account::Coins, c.amount, Cause::Correction);
    EXPECT_EQ(field, c.expected);
    EXPECT_EQ(made, std::int64_t{c.expected} - c.start);
    expectedSum += made;
  }
  // The journal must hold the amounts made, not those asked for: 5 - 1 + 2147483640 - 2147483641 =
  // 3.
  EXPECT_EQ(ledgerTotals(readLedger(scope.ledger().path()))[Account::Coins], expectedSum);
}

TEST(LedgerTest, ReadingBackSumsEachAccountAndSkipsTornOrForeignLines) {
  ScratchDirectory dir;
  {
    LedgerScope scope(optionsIn(dir));
    ledger::setScene("HelloWorld");
    std::int32_t gold = 0;
    std::int32_t coins = 0;
    ledger::set(gold, Account::Gold, 5000, Cause::Start);
    ledger::set(coins, Account::Coins, 500, Cause::Start);
    ledger::change(gold, Account::Gold, -300, Cause::Exchange);
    ledger::change(coins, Account::Coins, 30, Cause::Exchange, "rate 10");
  }
  {
    std::ofstream out(dir.file("ledger.log"), std::ios::app | std::ios::binary);
    out << "not a ledger line\n";
    out << "2025-12-24T18:00:00Z X win player.gold 1 2 +5\n";  // change does not match
    out << "2025-12-24T18:00:00Z X win player.gold 1 9";       // torn: no newline
  }
  // Counts the three lines appended by hand: one without the format, one whose +5 disagrees with 1
  // to 2, and one with no newline. None of them may reach the totals, so gold stays 5000 - 300 =
  // 4700 and coins 500 + 30 = 530.
  std::size_t skipped = 0;
  const auto entries = readLedger(dir.file("ledger.log").string(), &skipped);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(skipped, 3u);
  EXPECT_EQ(entries[3].detail, "rate 10");
  EXPECT_EQ(entries[0].scene, "HelloWorld");
  const auto totals = ledgerTotals(entries);
  EXPECT_EQ(totals.at(Account::Gold), 4700);
  EXPECT_EQ(totals.at(Account::Coins), 530);
  EXPECT_TRUE(readLedger(dir.file("missing.log").string()).empty());
}

TEST(LedgerTest, DetailsAndSceneNamesCannotBreakALineOrReachATerminal) {
  ScratchDirectory dir;
  LedgerScope scope(optionsIn(dir));
  ledger::setScene("Evil Scene\n");
  std::int32_t gold = 0;
  ledger::change(gold, Account::Gold, 1, Cause::Purchase, "pack\n2\x1b[31m");
  const auto entries = readLedger(scope.ledger().path());
  ASSERT_EQ(entries.size(), 1u);
  // A space separates the fields of a line, so one inside a scene name is escaped as well as the
  // newline. Reading back leaves the escapes as text and does not decode them.
  EXPECT_EQ(entries[0].scene, "Evil\\x20Scene\\x0a");
  EXPECT_EQ(entries[0].detail, "pack\\x0a2\\x1b[31m");
}

TEST(LedgerTest, RotationKeepsOnePreviousFileAndNoChangeIsLost) {
  ScratchDirectory dir;
  LedgerScope scope(optionsIn(dir, 400));
  std::int32_t gold = 0;
  for (int i = 0; i < 20; ++i) ledger::change(gold, Account::Gold, 10, Cause::Win);
  EXPECT_TRUE(std::filesystem::exists(dir.file("ledger.1.log")));
  EXPECT_LE(std::filesystem::file_size(dir.file("ledger.log")), 400u);
  // The journal keeps at most the two newest parts; what they hold adds up to the field's moves.
  const auto entries = readLedgerWithRotated(scope.ledger());
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().after, 200);
  // Compared with the span of the surviving lines and not with 200, since rotation may have
  // dropped the oldest ones. If the first line left started at 60, the total would have to be 140.
  EXPECT_EQ(ledgerTotals(entries)[Account::Gold], entries.back().after - entries.front().before);
}

TEST(LedgerTest, ConcurrentChangesEachWriteOneWholeLine) {
  ScratchDirectory dir;
  LedgerScope scope(optionsIn(dir));
  constexpr int kThreads = 4;
  constexpr int kChanges = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      // Each thread moves its own integer, so the journal is the only thing the threads share.
      std::int32_t field = 0;
      for (int i = 0; i < kChanges; ++i) ledger::change(field, Account::SpinCredits, 1, Cause::CoinBox);
    });
  }
  for (auto& t : threads) t.join();
  std::size_t skipped = 0;
  const auto entries = readLedger(scope.ledger().path(), &skipped);
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(entries.size(), std::size_t{kThreads * kChanges});
}

// A disk that takes no more than `bytes` of any file of this process (a full disk, as write(2)
// meets it: a short write, then EFBIG), while the object lives.
class FileSizeLimit {
 public:
  // The default action of SIGXFSZ ends the process, so it is ignored before the limit drops; a
  // write past the limit then fails with EFBIG. Only the soft limit is lowered, which lets the
  // destructor raise it again without privileges.
  explicit FileSizeLimit(std::uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in reverse order, so the signal is still ignored for as long as the low limit holds.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousSignal_)(int) = SIG_DFL;
};

TEST(LedgerTest, AFullDiskTearsNoLineAndTheLinesThatWaitedFollowInOrderOnceThereIsRoom) {
  ScratchDirectory dir;
  LedgerScope scope(optionsIn(dir));
  std::int32_t gold = 0;
  ledger::change(gold, Account::Gold, 100, Cause::Win);
  const auto size = std::filesystem::file_size(dir.file("ledger.log"));
  {
    const FileSizeLimit full(size + 30);  // room for half a line
    // The amounts -1 to -5 all differ, so entry i must show a change of exactly -i, and a swapped
    // or lost line would be noticed.
    for (int i = 1; i <= 5; ++i) ledger::change(gold, Account::Gold, -i, Cause::Stake);
    // The 30 bytes that fitted must be gone again, otherwise the next line written would be joined
    // to a fragment.
    EXPECT_EQ(std::filesystem::file_size(dir.file("ledger.log")), size) << "short write kept";
    EXPECT_EQ(scope.ledger().unwritten(), 5u);
    EXPECT_FALSE(scope.ledger().flush());
  }
  // The limit was lifted at the end of the block, so the five waiting lines can now be written.
  // Gold ends at 100 - 15 = 85, in the field and in the journal.
  EXPECT_TRUE(scope.ledger().flush());
  std::size_t skipped = 0;
  const auto entries = readLedger(scope.ledger().path(), &skipped);
  EXPECT_EQ(skipped, 0u);
  ASSERT_EQ(entries.size(), 6u);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].after - entries[i].before, -static_cast<std::int64_t>(i)) << "in order";
  }
  EXPECT_EQ(firstChainBreak(entries), nullptr);
  EXPECT_EQ(ledgerTotals(entries)[Account::Gold], gold);
}

TEST(LedgerTest, TheChainRunsOnAcrossHoldersOfOneFigureAndAcrossRestarts) {
  ScratchDirectory dir;
  {
    LedgerScope scope(optionsIn(dir));
    std::int32_t scene = 0;
    ledger::set(scene, Account::Gold, 1000, Cause::Start);
    // A second copy of the same account that has missed the stake of 100. Its purchase moves it
    // from 1000 to 1500, while the journal records 900 to 1400.
    std::int32_t file = 1000;  // the record file, credited by the store while the scene plays
    ledger::change(scene, Account::Gold, -100, Cause::Stake);
    ledger::change(file, Account::Gold, 500, Cause::Purchase, "pack 0");
    ledger::change(scene, Account::Gold, -100, Cause::Stake);
  }
  {
    std::ofstream out(dir.file("ledger.log"), std::ios::app | std::ios::binary);
    out << "2025-12-24T18:00:00Z X win player.gold 1";  // torn by a power loss
  }
  {
    LedgerScope scope(optionsIn(dir));
    // The new ledger takes its balance from the lines on disk: 1000 - 100 + 500 - 100 = 1300. An
    // account with no line has no balance, which is distinct from a balance of 0.
    EXPECT_EQ(scope.ledger().balance(Account::Gold), 1300);
    EXPECT_EQ(scope.ledger().balance(Account::Coins), std::nullopt);
    std::int32_t gold = 1300;
    ledger::change(gold, Account::Gold, 7, Cause::Win);
  }
  std::size_t skipped = 0;
  const auto entries = readLedger(dir.file("ledger.log").string(), &skipped);
  EXPECT_EQ(skipped, 0u) << "the torn line was cut off";
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[2].before, 900);  // the purchase on the books' balance, not the file's
  EXPECT_EQ(entries[2].after, 1400);
  EXPECT_EQ(entries[4].after, 1307);
  EXPECT_EQ(firstChainBreak(entries), nullptr);
}

TEST(LedgerTest, WithoutAnInstalledJournalChangesStillApply) {
  // Stops here if a scope from an earlier test in this process were still installed, as the checks
  // below would then prove nothing.
  ASSERT_EQ(installedLedger(), nullptr);
  std::int32_t freeSpins = 3;
  EXPECT_EQ(ledger::change(freeSpins, Account::FreeSpins, -1, Cause::FreeSpin), -1);
  EXPECT_EQ(freeSpins, 2);
}

}  // namespace
}  // namespace records

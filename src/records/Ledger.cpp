/*
 * Journals changes to the player's and the battle's amounts as lines of text, and reads them back.
 * ledger::set and ledger::change alter a 32-bit field and pass the difference to the installed
 * ledger, where append makes a line that continues the account's running balance and queues it.
 * The queue is written in order, so a line that fails holds back those behind it until a later
 * attempt succeeds. One mutex guards a ledger's state, another the installed pointer. Parsing
 * serves callers and also restores the balances at the first open.
 */
#include "records/Ledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <limits>
#include <mutex>

#include "engine/io/Log.h"

namespace records {

namespace {

// Indexed by enumerator value, so the order must follow Cause; the assertion checks only the
// count. The journal stores these words: after a change to one, parseLedger skips lines that hold
// the old word.
constexpr std::array<std::string_view, 15> kCauseNames = {
    "start",     "stake",    "win",    "bonus",     "exchange", "purchase",  "buy-in",    "prize",
    "double-up", "treasure", "refund", "coin-drop", "coin-box", "free-spin", "correction"};
static_assert(kCauseNames.size() == static_cast<std::size_t>(Cause::Correction) + 1);

constexpr std::array<std::string_view, 10> kAccountNames = {
    "player.gold",  "player.coins", "player.spins", "player.freeSpins", "player.winGold",
    "battle.score", "battle.coins", "battle.spins", "battle.freeSpins", "battle.winGold"};
static_assert(kAccountNames.size() == static_cast<std::size_t>(Account::BattleWinGold) + 1);

// Journal text to entries; see readLedger.
std::vector<LedgerEntry> parseLedger(std::string_view all, std::size_t* skipped);

Ledger* g_installed = nullptr;
std::mutex g_installMutex;

// Scene names and details go into one space-separated line: spaces stay (the detail is the rest
// of the line), but nothing may start a new line or reach a terminal as a control sequence.
void appendEscaped(std::string& out, std::string_view text, bool spacesAllowed) {
  // As unsigned char, bytes from 0x80 up pass the 0x20 test, so UTF-8 stays as it is. The
  // backslash is escaped too, which keeps escapes unambiguous. With spaces refused, "a b" becomes
  // "a\x20b".
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || (!spacesAllowed && c == ' ') || c == '\\') {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string isoTime(double seconds) {
  // Converting NaN or an infinity to time_t is undefined, so such a reading becomes
  // 1970-01-01T00:00:00Z.
  if (!std::isfinite(seconds)) seconds = 0;
  const auto whole = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  gmtime_r(&whole, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

double systemClock() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::int64_t heldWithin(std::int64_t value) {
  return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}

bool parseInt(std::string_view text, std::int64_t& out) {
  if (text.empty()) return false;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return false;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    // Tested before multiplying, since signed overflow is undefined. After 922337203685477580 a
    // digit 7 still fits and gives the int64 maximum; an 8 is refused.
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return false;
    value = value * 10 + (c - '0');
  }
  out = negative ? -value : value;
  return true;
}

}  // namespace

std::string_view nameOf(Cause cause) {
  return kCauseNames[static_cast<std::size_t>(cause)];
}
std::string_view nameOf(Account account) {
  return kAccountNames[static_cast<std::size_t>(account)];
}

std::optional<Cause> causeNamed(std::string_view name) {
  for (std::size_t i = 0; i < kCauseNames.size(); ++i)
    if (kCauseNames[i] == name) return static_cast<Cause>(i);
  return std::nullopt;
}

std::optional<Account> accountNamed(std::string_view name) {
  for (std::size_t i = 0; i < kAccountNames.size(); ++i)
    if (kAccountNames[i] == name) return static_cast<Account>(i);
  return std::nullopt;
}

struct Ledger::State {
  // Lines kept in memory while the journal cannot be written; past this many the newest are
  // dropped (logged), and the next start's reconciliation journals what they held.
  static constexpr std::size_t kMaxUnwritten = 100'000;

  LedgerOptions options;
  mutable std::mutex mutex;
  int fd = -1;
  // Length of the open file as counted here. Rotation is decided by it and a short write is cut
  // back to it, so nothing else may append to the journal meanwhile.
  std::uint64_t size = 0;
  std::string scene = "-";
  double lastSync = 0;
  bool failureLogged = false;
  bool balancesLoaded = false;
  std::array<std::optional<std::int64_t>, kAccountNames.size()> balances{};
  std::deque<std::string> unwritten;
  std::size_t dropped = 0;

  bool open() {
    fd = ::open(options.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      fd = -1;
      return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    // Only the first successful open reads old lines; when rotation reopens, the balances in
    // memory are already current.
    if (!balancesLoaded) loadBalances();
    return true;
  }

  // The running balances as the journal's own lines left them; a torn last line is cut off so
  // that the next line starts on a line of its own.
  void loadBalances() {
    balancesLoaded = true;
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    // For "a\nbc" the newline is at 1, so whole is 2 and two bytes are torn. Without a newline,
    // whole is 0.
    const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    if (whole < got && ::ftruncate(fd, static_cast<off_t>(whole)) == 0) {
      engine::logWarning("ledger: %zu bytes of a torn last line cut off %s", got - whole,
                         options.path.c_str());
      size = whole;
    }
    // Walks backwards, so an account's last line gives its balance. A balance already known stays:
    // it came from a newer line, or from an append made before the journal could be opened.
    const auto learn = [this](const std::vector<LedgerEntry>& entries) {
      for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        auto& known = balances[static_cast<std::size_t>(e->account)];
        if (!known) known = e->after;
      }
    };
    learn(parseLedger(text.substr(0, whole), nullptr));
    // Accounts the current part has not seen yet may have lines in the rotated one.
    learn(readLedger(rotatedPathOf(options.path)));
  }

  void close() {
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    fd = -1;
  }

  // Logs once until writeUnwritten clears the flag. It reads errno, so call it before anything
  // else can change that.
  void failed(const char* what) {
    if (failureLogged) return;
    failureLogged = true;
    engine::logError("ledger: cannot %s %s: %s; its lines wait to be written", what,
                     options.path.c_str(), std::strerror(errno));
  }

  // The rename replaces the previous rotated part, so at most two parts exist. If it fails, open
  // finds the same file and lines go on into it.
  void rotate() {
    close();
    const std::string rotated = rotatedPathOf(options.path);
    if (std::rename(options.path.c_str(), rotated.c_str()) != 0) failed("rotate");
    if (!open()) failed("open");
  }

  // One line, whole or not at all: a short write is cut back off the file.
  bool writeLine(const std::string& line) {
    if (fd < 0 && !open()) {
      failed("open");
      return false;
    }
    // With a limit of 1000, a size of 950 and a line of 80, rotation comes first. The test for
    // size > 0 lets a line longer than the limit into an empty file instead of rotating an empty
    // part over the old one.
    if (size > 0 && size + line.size() > options.rotateBytes) rotate();
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, line.data(), line.size());
    if (written == static_cast<ssize_t>(line.size())) {
      size += line.size();
      return true;
    }
    // A short write sets no errno, so it is reported as a full disk. The value is kept aside
    // because ftruncate and the log call may change errno before failed reads it.
    const int error = written < 0 ? errno : ENOSPC;
    if (written > 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      engine::logError("ledger: cannot cut a short write back off %s: %s", options.path.c_str(),
                       std::strerror(errno));
    }
    errno = error;
    failed("write");
    return false;
  }

  // Writes the waiting lines in order; true when none waits.
  bool writeUnwritten() {
    const std::size_t waiting = unwritten.size();
    while (!unwritten.empty()) {
      // A line leaves the queue only once it is written, so a failure keeps it in front and the
      // order intact.
      if (!writeLine(unwritten.front())) return false;
      unwritten.pop_front();
    }
    if (failureLogged && waiting > 0) {
      engine::logWarning("ledger: %s can be written again; the waiting lines are in it",
                         options.path.c_str());
    }
    failureLogged = false;
    if (dropped > 0) {
      engine::logError("ledger: %zu lines could not be kept while %s could not be written",
                       dropped, options.path.c_str());
      dropped = 0;
    }
    return true;
  }

  // "dir/ledger.log" gives "dir/ledger.1.log". A dot before the last slash belongs to a directory,
  // so "a.b/ledger" gives "a.b/ledger.1".
  static std::string rotatedPathOf(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".1";
    return path.substr(0, dot) + ".1" + path.substr(dot);
  }

  double now() const { return options.clock ? options.clock() : systemClock(); }
};

Ledger::Ledger(LedgerOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  if (!state_->open()) state_->failed("open");
}

Ledger::~Ledger() {
  flush();
  state_->close();
}

void Ledger::setScene(std::string_view scene) {
  std::string name;
  appendEscaped(name, scene.empty() ? std::string_view("-") : scene, false);
  std::lock_guard lock(state_->mutex);
  state_->scene = std::move(name);
}

void Ledger::append(Cause cause, Account account, std::int64_t before, std::int64_t after,
                    std::string_view detail) {
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  auto& balance = s.balances[static_cast<std::size_t>(account)];
  // Once the account has a balance, the caller's values give only the size of the change. With a
  // balance of 100, a change from 80 to 90 is written as "100 110 +10", so the line starts where
  // the account's previous one ended.
  const std::int64_t from = balance.value_or(before);
  const std::int64_t to = from + (after - before);
  balance = to;
  std::string line = isoTime(s.now());
  line += ' ';
  line += s.scene;
  line += ' ';
  line += nameOf(cause);
  line += ' ';
  line += nameOf(account);
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, " %" PRId64 " %" PRId64 " %+" PRId64, from, to, to - from);
  line += numbers;
  if (!detail.empty()) {
    line += ' ';
    appendEscaped(line, detail, true);
  }
  line += '\n';

  if (s.unwritten.size() >= State::kMaxUnwritten) {
    ++s.dropped;
    return;
  }
  s.unwritten.push_back(std::move(line));
  if (!s.writeUnwritten()) return;
  const double wall = systemClock();
  // Syncing at most about once a second spares a burst of changes a disk wait each. flush syncs
  // regardless of the interval, and record saves call it first.
  if (wall - s.lastSync >= 1.0) {
    ::fdatasync(s.fd);
    s.lastSync = wall;
  }
}

bool Ledger::flush() {
  std::lock_guard lock(state_->mutex);
  if (!state_->writeUnwritten()) return false;
  if (state_->fd >= 0) ::fdatasync(state_->fd);
  state_->lastSync = systemClock();
  return true;
}

std::optional<std::int64_t> Ledger::balance(Account account) const {
  std::lock_guard lock(state_->mutex);
  return state_->balances[static_cast<std::size_t>(account)];
}

std::size_t Ledger::unwritten() const {
  std::lock_guard lock(state_->mutex);
  return state_->unwritten.size();
}

const std::string& Ledger::path() const {
  return state_->options.path;
}
std::string Ledger::rotatedPath() const {
  return State::rotatedPathOf(state_->options.path);
}

LedgerScope::LedgerScope(LedgerOptions options)
    : ledger_(std::make_unique<Ledger>(std::move(options))) {
  std::lock_guard lock(g_installMutex);
  // Remembered so that scopes can nest. They must end in reverse order, or g_installed would be
  // left pointing at a destroyed ledger.
  previous_ = g_installed;
  g_installed = ledger_.get();
}

LedgerScope::~LedgerScope() {
  // The body runs before the ledger_ member is destroyed, so the pointer is replaced while its
  // ledger still exists.
  std::lock_guard lock(g_installMutex);
  g_installed = previous_;
}

Ledger* installedLedger() {
  std::lock_guard lock(g_installMutex);
  return g_installed;
}

namespace ledger {

std::int64_t set(std::int32_t& field, Account account, std::int64_t value, Cause cause,
                 std::string_view detail) {
  const std::int64_t before = field;
  // Setting 3,000,000,000 on a field of 5 stores 2,147,483,647 and returns 2,147,483,642, the
  // change really made. Without an installed ledger the field still changes.
  const std::int64_t after = heldWithin(value);
  field = static_cast<std::int32_t>(after);
  if (after != before) {
    if (Ledger* journal = installedLedger()) journal->append(cause, account, before, after, detail);
  }
  return after - before;
}

std::int64_t change(std::int32_t& field, Account account, std::int64_t amount, Cause cause,
                    std::string_view detail) {
  // Held within int64 first: a damaged field plus a huge amount must not overflow.
  const std::int64_t before = field;
  // Each limit is tested by a subtraction that cannot itself overflow. set then narrows the target
  // to int32: 2,147,483,000 plus 1,000 ends at 2,147,483,647 and returns 647.
  const std::int64_t target = amount > 0
                                  ? (before > std::numeric_limits<std::int64_t>::max() - amount
                                         ? std::numeric_limits<std::int64_t>::max()
                                         : before + amount)
                                  : (before < std::numeric_limits<std::int64_t>::min() - amount
                                         ? std::numeric_limits<std::int64_t>::min()
                                         : before + amount);
  return set(field, account, target, cause, detail);
}

void setScene(std::string_view scene) {
  if (Ledger* journal = installedLedger()) journal->setScene(scene);
}

}  // namespace ledger

namespace {

// Keeps the lines that pass its checks and counts the others. Scene and detail stay in their
// escaped form.
std::vector<LedgerEntry> parseLedger(std::string_view all, std::size_t* skipped) {
  std::vector<LedgerEntry> entries;
  std::size_t bad = 0;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\n', start);
    if (end == std::string::npos) {  // a torn last line
      ++bad;
      break;
    }
    const std::string_view line(all.data() + start, end - start);
    start = end + 1;
    // time scene cause account before after change [detail...]
    std::array<std::string_view, 7> fields;
    std::size_t pos = 0;
    bool ok = true;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const std::size_t space = line.find(' ', pos);
      const bool last = f + 1 == fields.size();
      // Only the seventh field may end the line. If a space follows it, pos stands just past that
      // space and the rest, spaces included, is the detail.
      if (space == std::string_view::npos) {
        if (!last) {
          ok = false;
          break;
        }
        fields[f] = line.substr(pos);
        pos = line.size();
      } else {
        fields[f] = line.substr(pos, space - pos);
        pos = space + 1;
      }
    }
    LedgerEntry entry;
    std::int64_t delta = 0;
    const auto cause = ok ? causeNamed(fields[2]) : std::nullopt;
    const auto account = ok ? accountNamed(fields[3]) : std::nullopt;
    // The stored change doubles as a check: "100 110 +10" is kept, while "100 110 +1" is counted
    // as bad.
    if (!ok || !cause || !account || !parseInt(fields[4], entry.before) ||
        !parseInt(fields[5], entry.after) || !parseInt(fields[6], delta) ||
        entry.after - entry.before != delta) {
      ++bad;
      continue;
    }
    entry.time = std::string(fields[0]);
    entry.scene = std::string(fields[1]);
    entry.cause = *cause;
    entry.account = *account;
    if (pos < line.size()) entry.detail = std::string(line.substr(pos));
    entries.push_back(std::move(entry));
  }
  if (skipped) *skipped = bad;
  return entries;
}

}  // namespace

std::vector<LedgerEntry> parseLedgerText(std::string_view text, std::size_t* skipped) {
  return parseLedger(text, skipped);
}

std::vector<LedgerEntry> readLedger(const std::string& path, std::size_t* skipped) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A missing file
  // reads as empty and gives no entries.
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parseLedger(all, skipped);
}

std::vector<LedgerEntry> readLedgerWithRotated(const Ledger& ledger, std::size_t* skipped) {
  std::size_t badOld = 0;
  std::size_t badNew = 0;
  // The rotated part holds the older lines and must come first, because firstChainBreak relies on
  // the order. Lines still queued in memory are not included.
  auto entries = readLedger(ledger.rotatedPath(), &badOld);
  auto current = readLedger(ledger.path(), &badNew);
  entries.insert(entries.end(), std::make_move_iterator(current.begin()),
                 std::make_move_iterator(current.end()));
  if (skipped) *skipped = badOld + badNew;
  return entries;
}

std::map<Account, std::int64_t> ledgerTotals(const std::vector<LedgerEntry>& entries) {
  std::map<Account, std::int64_t> totals;
  // Sums changes, not balances: 100 to 110 and then 110 to 90 totals -10. An account without
  // entries has no key.
  for (const auto& e : entries) totals[e.account] += e.after - e.before;
  return totals;
}

const LedgerEntry* firstChainBreak(const std::vector<LedgerEntry>& entries) {
  std::map<Account, std::int64_t> last;
  for (const auto& e : entries) {
    const auto seen = last.find(e.account);
    // An account's first entry has nothing to be compared with. If 100 to 110 is followed by 105
    // to 120, the second is returned, as a pointer into the caller's vector.
    if (seen != last.end() && seen->second != e.before) return &e;
    last[e.account] = e.after;
  }
  return nullptr;
}

}  // namespace records

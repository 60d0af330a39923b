/*
 * Turns printf-style calls into single lines, with the text of their arguments escaped, and hands
 * them to stderr, a log file and registered sinks. One process-wide state holds these destinations
 * and the mutex that guards them. A call first compares its level with an atomic threshold; a line
 * that passes is formatted on the caller's stack without the lock, then delivered under it. Text
 * for stderr and the file waits in buffers until a flush, while sinks are called at once. Each
 * change of destinations recomputes the threshold under the same lock. The capture is an ordinary
 * sink that stores what it is given.
 */
#include "engine/io/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>

namespace engine {
namespace {

// Bytes of text in one line. The buffers in Line and format() are one byte larger, 4096, which
// gives snprintf room for its terminating NUL.
constexpr std::size_t kMaxLine = 4095;
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr auto kFlushInterval = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;

// A level above every line's: nobody wants any.
constexpr int kNobody = static_cast<int>(LogLevel::Error) + 1;

constexpr int rank(LogLevel level) {
  return static_cast<int>(level);
}

struct Sinks {
  Sinks() {
    pending.reserve(kBufferSize);
    std::atexit([] { flushLog(); });
  }
  std::mutex mutex;
  std::map<int, LogSink> sinks;
  int nextId = 1;
  // The defaults below have to agree with the initial value of lowestWanted, since rewant() first
  // runs when a destination changes.
  bool toStderr = true;
  LogLevel stderrLevel = LogLevel::Warning;
  LogLevel fileLevel = LogLevel::Info;
  std::string pending;  // for stderr
  // Null while no log file is open. LogFile opens and closes it; the code here only writes to it
  // and flushes it.
  std::FILE* file = nullptr;
  Clock::time_point lastFlush = Clock::now();
  // Set when a line goes into pending or the file's buffer, so that flushLogIfDue() leaves an idle
  // log alone.
  bool unflushed = false;
  // The lowest level any destination takes: read without the lock before a line is formatted,
  // kept by rewant() under it.
  std::atomic<int> lowestWanted{rank(LogLevel::Warning)};
  std::atomic<std::uint64_t> formatted{0};

  // Under the lock, after any change of the destinations.
  void rewant() {
    // With stderr at Warning (2), a file at Info (1) and no sink, the result is 1: info lines pass
    // and trace (0) does not. Any sink brings it down to trace, as sinks have no level of their
    // own. With no destination it stays 4, above Error (3), and logWanted() refuses everything.
    int lowest = kNobody;
    if (!sinks.empty()) lowest = rank(LogLevel::Trace);
    if (toStderr) lowest = std::min(lowest, rank(stderrLevel));
    if (file) lowest = std::min(lowest, rank(fileLevel));
    lowestWanted.store(lowest, std::memory_order_relaxed);
  }
};

// Never destroyed: lines logged while the process ends (the HTTP worker,
// destructors of other statics) and the flush at exit find it whole.
Sinks& sinks() {
  static Sinks* s = new Sinks;
  return *s;
}

// Under the lock.
void flushLocked(Sinks& s) {
  // Pending text goes out whatever toStderr says now: it was accepted when the line was written.
  if (!s.pending.empty()) {
    std::fwrite(s.pending.data(), 1, s.pending.size(), stderr);
    std::fflush(stderr);
    s.pending.clear();
  }
  if (s.file) std::fflush(s.file);
  s.lastFlush = Clock::now();
  s.unflushed = false;
}

// A line being built, cut at kMaxLine bytes.
struct Line {
  // Holds no terminating NUL, so the text is to be read through view(), which is valid only while
  // the Line lives.
  char text[kMaxLine + 1];
  std::size_t size = 0;

  void put(char c) {
    if (size < kMaxLine) text[size++] = c;
  }
  void put(std::string_view s) {
    for (const char c : s) put(c);
  }
  void hex(const char* prefix, unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    put(prefix);
    // Takes the highest digit first: with 4 digits the shifts are 12, 8, 4 and 0, so 0x85 gives
    // "0085".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) put(kDigits[(value >> shift) & 0xF]);
  }
  std::string_view view() const { return {text, size}; }
};

// The length of the well-formed UTF-8 sequence at s[i], and its code point;
// 0 when the bytes there are not one.
std::size_t utf8At(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t n = 0;
  std::uint32_t min = 0;
  // C0 and C1 could only begin overlong forms, and F5 upward would exceed 0x10FFFF, so none of
  // them counts as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0, below the 0x800 that three bytes need), values
  // past the Unicode range, and surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Printable ASCII, tabs and well-formed UTF-8 are copied; the rest becomes visible text. A
// backslash is copied too, so the output cannot be turned back into the input for certain.
void putEscaped(Line& line, std::string_view s) {
  for (std::size_t i = 0; i < s.size() && line.size < kMaxLine;) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
      line.put(static_cast<char>(c));
      ++i;
    } else if (c == '\n') {
      line.put("\\n");
      ++i;
    } else if (c == '\r') {
      line.put("\\r");
      ++i;
    } else if (c < 0x80) {
      line.hex("\\x", c, 2);
      ++i;
    } else {
      std::uint32_t cp = 0;
      const std::size_t n = utf8At(s, i, cp);
      if (n == 0) {
        // Only the one bad byte is consumed, so decoding resumes at the next byte and a good
        // sequence right after it is kept.
        line.hex("\\x", c, 2);
        ++i;
      } else if (cp <= 0x9F) {  // the C1 controls
        line.hex("\\u", cp, 4);
        i += n;
      } else {
        line.put(s.substr(i, n));
        i += n;
      }
    }
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// printf, with each conversion's output escaped and the format's own text
// kept. Every conversion of the C library's printf is read (with its
// argument) so that the ones after it get theirs; %n writes nothing.
void format(Line& line, const char* fmt, va_list args) {
  char spec[32];
  char piece[kMaxLine + 1];
  for (const char* p = fmt; *p != '\0';) {
    if (*p != '%') {
      line.put(*p++);
      continue;
    }
    if (p[1] == '%') {
      line.put('%');
      p += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion
    std::size_t n = 0;
    // The conversion is copied into spec piece by piece, then given to snprintf alone with its own
    // argument.
    spec[n++] = *p++;
    auto take = [&](char c) {
      if (n < sizeof spec - 2) spec[n++] = c;
    };
    while (*p && std::string_view("-+ #0'").find(*p) != std::string_view::npos) take(*p++);
    int stars[2] = {0, 0};
    int starCount = 0;
    auto number = [&] {
      if (*p == '*') {
        // A '*' takes its int from the arguments here, before the value, because that is the order
        // the caller passed them in.
        stars[starCount++] = va_arg(args, int);
        take(*p++);
      } else {
        while (*p >= '0' && *p <= '9') take(*p++);
      }
    };
    number();
    if (*p == '.') {
      take(*p++);
      number();
    }
    // The last element stays zero, so the string_view made from it below ends after "l" or "ll".
    char length[3] = {0, 0, 0};
    if (*p == 'h' || *p == 'l') {
      length[0] = *p;
      take(*p++);
      if (*p == length[0]) {
        length[1] = *p;
        take(*p++);
      }
    } else if (*p == 'j' || *p == 'z' || *p == 't' || *p == 'L') {
      length[0] = *p;
      take(*p++);
    }
    const char conversion = *p;
    // A format that ends inside a conversion ends the line there, without the partial conversion:
    // "50%" logs "50".
    if (conversion == '\0') break;
    ++p;
    take(conversion);
    spec[n] = '\0';
    const std::string_view len(length);
    int written = 0;
    auto print = [&](auto value) {
      // The star values go back to snprintf ahead of the value, as the '*' marks in spec expect
      // them.
      if (starCount == 2) {
        written = std::snprintf(piece, sizeof piece, spec, stars[0], stars[1], value);
      } else if (starCount == 1) {
        written = std::snprintf(piece, sizeof piece, spec, stars[0], value);
      } else {
        written = std::snprintf(piece, sizeof piece, spec, value);
      }
    };
    switch (conversion) {
      case 'd':
      case 'i':
        // "h" and "hh" fall to the last branch: variadic arguments narrower than int arrive as
        // int, and spec still carries the length for snprintf.
        if (len == "l")
          print(va_arg(args, long));
        else if (len == "ll")
          print(va_arg(args, long long));
        else if (len == "j")
          print(va_arg(args, std::intmax_t));
        else if (len == "z")
          print(va_arg(args, std::ptrdiff_t));
        else if (len == "t")
          print(va_arg(args, std::ptrdiff_t));
        else
          print(va_arg(args, int));
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        if (len == "l")
          print(va_arg(args, unsigned long));
        else if (len == "ll")
          print(va_arg(args, unsigned long long));
        else if (len == "j")
          print(va_arg(args, std::uintmax_t));
        else if (len == "z")
          print(va_arg(args, std::size_t));
        else if (len == "t")
          print(va_arg(args, std::size_t));
        else
          print(va_arg(args, unsigned));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (len == "L")
          print(va_arg(args, long double));
        else
          print(va_arg(args, double));
        break;
      case 'c':
        if (len == "l")
          print(static_cast<wint_t>(va_arg(args, wint_t)));
        else
          print(va_arg(args, int));
        break;
      case 's':
        if (len == "l")
          print(va_arg(args, const wchar_t*));
        else
          print(va_arg(args, const char*));
        break;
      case 'p':
        print(va_arg(args, void*));
        break;
      case 'n':
        (void)va_arg(args, void*);
        continue;
      default:  // not a conversion: shown as written
        line.put(std::string_view(spec, n));
        continue;
    }
    // snprintf returns the length it wanted, not what it stored: a 5000-byte string returns 5000
    // while piece holds 4095, hence the min. A negative result, an error, adds nothing.
    if (written > 0) {
      putEscaped(line,
                 std::string_view(piece, std::min<std::size_t>(static_cast<std::size_t>(written),
                                                               sizeof piece - 1)));
    }
  }
}
#pragma GCC diagnostic pop

void write(LogLevel level, const char* fmt, va_list args) {
  Sinks& s = sinks();
  Line line;
  format(line, fmt, args);
  s.formatted.fetch_add(1, std::memory_order_relaxed);
  const std::string_view text = line.view();
  std::lock_guard lock(s.mutex);
  // Levels are compared again for each destination: the threshold only told that at least one of
  // them wanted the line.
  if (s.toStderr && level >= s.stderrLevel) {
    s.pending.append(text);
    s.pending.push_back('\n');
    s.unflushed = true;
  }
  if (s.file && level >= s.fileLevel) {
    std::fwrite(text.data(), 1, text.size(), s.file);
    std::fputc('\n', s.file);
    s.unflushed = true;
  }
  // The text lies on this call's stack, so a sink that keeps it has to copy it.
  for (auto& [id, sink] : s.sinks) sink(level, text);
  // Pending holds at most 32768 bytes before a line adds up to 4096, so it stays within the 65536
  // reserved. After a quiet second the next line is flushed at once.
  if (level >= LogLevel::Warning || s.pending.size() > kBufferSize / 2 ||
      Clock::now() - s.lastFlush >= kFlushInterval) {
    flushLocked(s);
  }
}

}  // namespace

// Relaxed order is enough, as no other data is read on the strength of this value. A call racing
// with a change may see the old threshold, but write() decides again under the lock.
bool logWanted(LogLevel level) {
  return rank(level) >= sinks().lowestWanted.load(std::memory_order_relaxed);
}

std::uint64_t logLinesFormatted() {
  return sinks().formatted.load(std::memory_order_relaxed);
}

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Trace:
      return "trace";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "info";
}

std::optional<LogLevel> logLevelByName(std::string_view name) {
  for (const LogLevel level :
       {LogLevel::Trace, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
    // The match is exact and case-sensitive: "Warning" gives nullopt.
    if (name == logLevelName(level)) return level;
  }
  return std::nullopt;
}

// The level is checked before the arguments are read: a line nobody takes is never formatted.
#define ENGINE_LOG_AT(level)       \
  do {                             \
    if (!logWanted(level)) return; \
    va_list args;                  \
    va_start(args, format);        \
    write(level, format, args);    \
    va_end(args);                  \
  } while (false)

// The macro's return leaves this function, and its va_start needs the parameter to be called
// `format`.
void logTrace(const char* format, ...) {
  ENGINE_LOG_AT(LogLevel::Trace);
}
void log(const char* format, ...) {
  ENGINE_LOG_AT(LogLevel::Info);
}
void logWarning(const char* format, ...) {
  ENGINE_LOG_AT(LogLevel::Warning);
}
void logError(const char* format, ...) {
  ENGINE_LOG_AT(LogLevel::Error);
}

#undef ENGINE_LOG_AT

void flushLog() {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  flushLocked(s);
}

void flushLogIfDue() {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  // Both conditions are read under the lock, since any logging thread may change them.
  if (s.unflushed && Clock::now() - s.lastFlush >= kFlushInterval) flushLocked(s);
}

std::string escapeForLog(std::string_view text) {
  Line line;
  putEscaped(line, text);
  return std::string(line.view());
}

std::string escapeForTerminal(std::string_view text) {
  // Escaped in pieces that stay below a log line's limit even when every byte becomes four
  // ("\xff"), each cut after a whole UTF-8 sequence; line feeds and tabs are copied between them.
  constexpr std::size_t kPiece = 512;
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (text.front() == '\n' || text.front() == '\t') {
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    // At least 1 here, because the first byte is neither a line feed nor a tab, so each round
    // makes progress.
    std::size_t cut = std::min(text.find_first_of("\n\t"), text.size());
    if (cut > kPiece) {
      cut = kPiece;
      // A sequence has at most three continuation bytes, so a piece grows to 515 bytes at most, or
      // 2060 once escaped, well under the 4095 limit.
      for (int more = 0;
           more < 3 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
           ++more) {
        ++cut;
      }
    }
    out += escapeForLog(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  return out;
}

int addLogSink(LogSink sink) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  // Ids count up and are not handed out again after a removal, so an old id does not hit a newer
  // sink.
  const int id = s.nextId++;
  s.sinks.emplace(id, std::move(sink));
  s.rewant();
  return id;
}

// Sinks run under this same lock, so once this returns the sink is not running and will not be
// called again. An unknown id changes nothing.
void removeLogSink(int id) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
  s.rewant();
}

void setLogToStderr(bool on) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  // Writes out the lines accepted so far now, instead of at some later flush after the output was
  // turned off.
  if (!on) flushLocked(s);
  s.toStderr = on;
  s.rewant();
}

void setStderrLogLevel(LogLevel lowest) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.stderrLevel = lowest;
  s.rewant();
}

void setFileLogLevel(LogLevel lowest) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.fileLevel = lowest;
  s.rewant();
}

LogFile::LogFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) {
    // Logged before the lock is taken: write() locks the same mutex, which is not recursive.
    logWarning("game: cannot open the log file %s", path.c_str());
    return;
  }
  // Has to come before any other operation on the stream, so it is done before other threads can
  // reach the file.
  std::setvbuf(file, nullptr, _IOFBF, kBufferSize);
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = file;
  s.rewant();
  open_ = true;
}

LogFile::~LogFile() {
  // An object whose file failed to open leaves the current destination untouched.
  if (!open_) return;
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  flushLocked(s);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.rewant();
}

// Lines and levels grow and are cleared together, so an index into one fits the other. The sink
// shares ownership of this state with the capture.
struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<LogLevel> levels;  // of each line
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  // The sink runs with the log's lock held and then takes the state's. The methods below take only
  // the state's lock and do not log under it, so the two are not taken in the opposite order.
  id_ = addLogSink([state = state_](LogLevel level, std::string_view line) {
    std::lock_guard lock(state->mutex);
    state->lines.emplace_back(line);
    state->levels.push_back(level);
  });
}

LogCapture::~LogCapture() {
  removeLogSink(id_);
}

// Returns a copy, so the caller can go through it while other threads keep logging.
std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

bool LogCapture::contains(std::string_view line) const {
  std::lock_guard lock(state_->mutex);
  // Compares whole lines, unlike count(), which looks for a fragment.
  return std::find(state_->lines.begin(), state_->lines.end(), line) != state_->lines.end();
}

std::optional<LogLevel> LogCapture::levelOf(std::string_view line) const {
  std::lock_guard lock(state_->mutex);
  const auto it = std::find(state_->lines.begin(), state_->lines.end(), line);
  if (it == state_->lines.end()) return std::nullopt;
  return state_->levels[static_cast<std::size_t>(it - state_->lines.begin())];
}

// A line holding the fragment twice counts once, and an empty fragment matches every line.
int LogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(
      std::count_if(state_->lines.begin(), state_->lines.end(),
                    [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

void LogCapture::clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
  state_->levels.clear();
}

}  // namespace engine

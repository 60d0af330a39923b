#pragma once
// The platform log: printf-style lines, one per call, at one of four levels.
//
// Levels: trace (a line per frame, touch or reply dump: what a developer
// follows a run by), info (what the game did: a scene built, a record read, a
// spin paid), warning (a fault the game got over: a file it cannot read or
// save, a refused or malformed reply, a server out of reach), error (a fault
// that ends or disables something the player wanted).
//
// Where a line goes: to stderr from warnings up (setStderrLogLevel), to the
// log file once one is open from info up (setFileLogLevel), and to every sink
// (a test's capture) whatever its level. A line's text is the same in every
// destination, with no level marker added, so that a line is found by its
// text alone. A line no destination takes is not formatted at all, so a trace
// line costs a call and a load while nobody follows trace.
//
// stderr and the file are buffered: written out when a warning or an error is
// logged, when the buffer fills, at least once a second (the director asks
// every frame; so does the next line), and at exit. Sinks get each line at
// once, under one lock, so lines from the HTTP worker and the main thread
// never interleave; for the same reason a sink must not write to the log
// itself, nor add or remove sinks. A line is cut at 4095 bytes.
//
// What a line's arguments bring in (a server's reply, a file name, a typed
// name) is escaped: control characters become text ("\x1b", "\n"), and so do
// the C1 controls and bytes that are not UTF-8, so that no outside text can
// move the cursor or recolour a terminal showing the log, or forge a line of
// its own. The format's own text, its newlines included, is kept as written.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

#if defined(__GNUC__)
#define ENGINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ENGINE_PRINTF(fmt, args)
#endif

enum class LogLevel : std::uint8_t { Trace, Info, Warning, Error };

// "trace", "info", "warning", "error".
const char* logLevelName(LogLevel level);
std::optional<LogLevel> logLevelByName(std::string_view name);

// A line per frame, per touch or per reply dump.
void logTrace(const char* format, ...) ENGINE_PRINTF(1, 2);
// What the game did.
void log(const char* format, ...) ENGINE_PRINTF(1, 2);
// A fault someone may need to read at once: written out before the call
// returns, with everything logged before it. So is an error.
void logWarning(const char* format, ...) ENGINE_PRINTF(1, 2);
void logError(const char* format, ...) ENGINE_PRINTF(1, 2);

// Whether a line of `level` would go anywhere now: a sink, stderr or the file.
bool logWanted(LogLevel level);
// Lines formatted so far in this process; a bench or a test reads it to see
// that lines nobody takes cost no formatting.
std::uint64_t logLinesFormatted();

// Writes out what is buffered.
void flushLog();
// Writes out what is buffered if the last write was a second ago or more.
// Cheap; the director calls it every frame.
void flushLogIfDue();

using LogSink = std::function<void(LogLevel level, std::string_view line)>;

// Adds a sink and returns its id, for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);

// Turns the stderr output on or off (an in-process test run keeps it quiet).
void setLogToStderr(bool on);
// The lowest level stderr shows; Warning unless set (the game's --verbose: Trace).
void setStderrLogLevel(LogLevel lowest);
// The lowest level the log file takes; Info unless set.
void setFileLogLevel(LogLevel lowest);

// Appends every line to a file while it lives (one at a time: a second one
// takes over from the first). A file that cannot be opened is logged.
class LogFile {
 public:
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  bool isOpen() const { return open_; }

 private:
  bool open_ = false;
};

// The text with its control characters escaped, as the log writes outside text.
std::string escapeForLog(std::string_view text);
// The same for several lines of outside text printed as they came (a reply dumped to the
// terminal): line feeds and tabs stay, every other control character is escaped.
std::string escapeForTerminal(std::string_view text);

// Keeps every line written while it lives; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines so far, of every level, oldest first.
  std::vector<std::string> lines() const;
  bool contains(std::string_view line) const;
  // The level of the first line that is exactly `line`; none if no line is.
  std::optional<LogLevel> levelOf(std::string_view line) const;
  // Number of lines that contain the fragment.
  int count(std::string_view fragment) const;
  void clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  int id_;
};

}  // namespace engine

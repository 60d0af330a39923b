#pragma once
// The platform log: printf-style lines, one per call, to every attached sink.
//
// Lines go to stderr by default, and to the log file once one is open. Both
// are buffered: written out when a warning is logged, when the buffer fills,
// at least once a second (the director asks every frame; so does the next
// line), and at exit. Sinks (a test's capture) get each line at once, under
// one lock, so lines from the HTTP worker and the main thread never
// interleave; for the same reason a sink must not write to the log itself,
// nor add or remove sinks. A line is cut at 4095 bytes.
//
// What a line's arguments bring in (a server's reply, a file name, a typed
// name) is escaped: control characters become text ("\x1b", "\n"), and so do
// the C1 controls and bytes that are not UTF-8, so that no outside text can
// move the cursor or recolour a terminal showing the log, or forge a line of
// its own. The format's own text, its newlines included, is kept as written.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

#if defined(__GNUC__)
#define ENGINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ENGINE_PRINTF(fmt, args)
#endif

void log(const char* format, ...) ENGINE_PRINTF(1, 2);
// As log, for a fault someone may need to read at once: written out before
// the call returns, with everything logged before it.
void logWarning(const char* format, ...) ENGINE_PRINTF(1, 2);

// Writes out what is buffered.
void flushLog();
// Writes out what is buffered if the last write was a second ago or more.
// Cheap; the director calls it every frame.
void flushLogIfDue();

using LogSink = std::function<void(std::string_view line)>;

// Adds a sink and returns its id, for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);

// Turns the default stderr output on or off (a headless test run keeps it quiet).
void setLogToStderr(bool on);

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

  // Lines so far, oldest first.
  std::vector<std::string> lines() const;
  bool contains(std::string_view line) const;
  // Number of lines that contain the fragment.
  int count(std::string_view fragment) const;
  void clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  int id_;
};

}  // namespace engine

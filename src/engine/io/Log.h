#pragma once
// The platform log: printf-style lines, one per call, to every attached sink.
//
// Lines go to stderr by default. A sink may be attached (a log file, a test's
// capture); sinks are called under one lock, so lines from the HTTP worker and
// the main thread never interleave. For the same reason a sink must not write
// to the log itself, nor add or remove sinks. A line is cut at 4095 bytes.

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

using LogSink = std::function<void(std::string_view line)>;

// Adds a sink and returns its id, for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);

// Turns the default stderr output on or off (a headless test run keeps it quiet).
void setLogToStderr(bool on);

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

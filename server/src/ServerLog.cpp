/*
 * Formats a line in the caller's thread, then hands it to the sink or standard error under one
 * mutex, so lines never mix.
 */
#include "ServerLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace gameserver {
namespace {

std::atomic<bool> enabled{true};
std::mutex mutex;
std::function<void(const std::string&)> sink;

}  // namespace

void setLogEnabled(bool on) {
  enabled = on;
}

void setLogSink(std::function<void(const std::string& line)> newSink) {
  std::lock_guard lock(mutex);
  sink = std::move(newSink);
}

void logLine(const char* format, ...) {
  if (!enabled) return;
  // A longer text is cut to 1023 bytes. The sink must not log itself: the mutex is not recursive.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard lock(mutex);
  if (sink) {
    sink(line);
  } else {
    std::fprintf(stderr, "tindarels-server: %s\n", line);
  }
}

}  // namespace gameserver

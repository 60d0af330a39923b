#include "ServerLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace gameserver {
namespace {

std::atomic<bool> enabled{true};
std::mutex mutex;
std::function<void(LogKind, const std::string&)> sink;

__attribute__((format(printf, 2, 0))) void write(LogKind kind, const char* format, va_list args) {
  if (!enabled) return;
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  std::lock_guard lock(mutex);
  if (sink) {
    sink(kind, line);
  } else {
    std::fprintf(stderr, "tindarels-server: %s\n", line);
  }
}

}  // namespace

void setLogEnabled(bool on) {
  enabled = on;
}

void setLogSink(std::function<void(LogKind kind, const std::string& line)> newSink) {
  std::lock_guard lock(mutex);
  sink = std::move(newSink);
}

#define GAMESERVER_LOG_AS(kind) \
  do {                          \
    va_list args;               \
    va_start(args, format);     \
    write(kind, format, args);  \
    va_end(args);               \
  } while (false)

void logLine(const char* format, ...) {
  GAMESERVER_LOG_AS(LogKind::Event);
}
void logRequest(const char* format, ...) {
  GAMESERVER_LOG_AS(LogKind::Request);
}
void logFault(const char* format, ...) {
  GAMESERVER_LOG_AS(LogKind::Fault);
}

#undef GAMESERVER_LOG_AS

}  // namespace gameserver

#include "ServerLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace gameserver {
namespace {

std::atomic<bool> enabled{true};
std::mutex mutex;

}  // namespace

void setLogEnabled(bool on) {
  enabled = on;
}

void logLine(const char* format, ...) {
  if (!enabled) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "tindarels-server: %s\n", line);
}

}  // namespace gameserver

#pragma once
// The server's log: one line per call on standard error, so a run in a terminal shows what
// happened. Safe from any thread.

#include <functional>
#include <string>

namespace gameserver {

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Off for tests that expect noisy input.
void setLogEnabled(bool enabled);

// Where lines go instead of standard error (a host's own log, a test's capture); an empty
// function goes back to standard error. Called under the log's lock, one line at a time.
void setLogSink(std::function<void(const std::string& line)> sink);

}  // namespace gameserver

#pragma once
// The server's log: one line per call on standard error, so a run in a terminal shows what
// happened. Safe from any thread.

namespace gameserver {

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Off for tests that expect noisy input.
void setLogEnabled(bool enabled);

}  // namespace gameserver

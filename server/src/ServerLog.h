#pragma once
// The server's log: one line per call on standard error, so a run in a terminal shows what
// happened. Safe from any thread.
//
// Each line is of a kind, so that a host with levels of its own (the game, which runs this
// server inside itself) can keep a line per request out of a player's terminal and still show
// the faults. Standard error shows every kind the same way.

#include <functional>
#include <string>

namespace gameserver {

enum class LogKind {
  Request,  // one line per answered request
  Event,    // what the server did: a seat taken, a key bound, the database moved
  Fault,    // what an operator must look at: a database error, a file it cannot read
};

// An event.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logRequest(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Off for tests that expect noisy input.
void setLogEnabled(bool enabled);

// Where lines go instead of standard error (a host's own log, a test's capture); an empty
// function goes back to standard error. Called under the log's lock, one line at a time.
void setLogSink(std::function<void(LogKind kind, const std::string& line)> sink);

}  // namespace gameserver

#pragma once
// The server's log: one line per call on standard error (or in a log file), so a run in a
// terminal shows what happened. Safe from any thread.
//
// Each line is of a kind, so that a host with levels of its own (the game, which runs this
// server inside itself) can keep a line per request out of a player's terminal and still show
// the faults. Standard error and the log file show every kind the same way, each line after the
// time it was written (UTC, milliseconds).
//
// The access log is a line per answered request (logAccess): the client's address, method,
// endpoint, status, duration, body bytes and the user ID the request names, as it was sent. The
// query is never written, so no player key reaches the log. In the JSON format every line, the
// access lines and the others, is one JSON object of its own.

#include <cstdint>
#include <functional>
#include <string>

namespace gameserver {

enum class LogKind {
  Request,  // one line per answered request
  Event,    // what the server did: a seat taken, a key bound, the database moved
  Fault,    // what an operator must look at: a database error, a file it cannot read
};

enum class LogFormat {
  Text,  // "2027-01-03T22:08:32.120Z tindarels-server: ..."
  Json,  // {"time":"2027-01-03T22:08:32.120Z","kind":"event","message":"..."}
};

// An event.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logRequest(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One answered request. Outside texts (the path, the user ID) are written with their control
// characters replaced, so no request can write a line of its own.
struct AccessRecord {
  std::string client;  // the peer's address
  std::string method;
  std::string endpoint;  // the path, without the query
  int status = 0;
  double milliseconds = 0;
  std::uint64_t bytes = 0;  // of the answer's body
  std::string userId;       // empty when the request names none
};
void logAccess(const AccessRecord& record);
// The access line as the text format writes it after the time and "tindarels-server: ":
// "GET /Tindarels/userInfo.php -> 200 0.412 ms 27 bytes from 127.0.0.1 userID 70000000012".
std::string accessLine(const AccessRecord& record);

// An outside text as it may go into a line: at most 200 bytes, control characters (a decoded
// "%0A") replaced by '?'.
std::string loggable(const std::string& text);

// Off for tests that expect noisy input.
void setLogEnabled(bool enabled);
void setLogFormat(LogFormat format);

// Lines go to `path` (appended, created when missing) instead of standard error. False, with
// standard error kept, when the file cannot be opened.
bool openLogFile(const std::string& path);
// Back to standard error.
void closeLogFile();
// Opens the log file again by its name (after a rotation moved it away); false, and the lines
// kept going to the file already open, when it cannot be opened. True without a log file.
bool reopenLogFile();

// Where lines go instead of standard error or the file (a host's own log, a test's capture); an
// empty function goes back to them. Called under the log's lock, one line at a time, with the
// line's text alone (no time, the text format).
void setLogSink(std::function<void(LogKind kind, const std::string& line)> sink);

}  // namespace gameserver

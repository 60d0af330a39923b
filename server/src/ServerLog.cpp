/*
 * Turns log calls into single lines and sends each to one place: the sink if set, else the open
 * file, else standard error. The printf-style calls format through writeMessage() and the access
 * log through accessLine(); both end in write(), which holds the mutex while it picks the target
 * and prints, so lines never mix. The mutex also guards the sink, the file and its path, while the
 * on/off switch and the format are atomics read without it.
 */
#include "ServerLog.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>

namespace gameserver {
namespace {

std::atomic<bool> enabled{true};
std::atomic<LogFormat> lineFormat{LogFormat::Text};
std::mutex mutex;
std::function<void(LogKind, const std::string&)> sink;
std::FILE* file = nullptr;  // null: standard error
std::string filePath;

const char* kindName(LogKind kind) {
  switch (kind) {
    case LogKind::Request:
      return "request";
    case LogKind::Event:
      return "event";
    case LogKind::Fault:
      return "fault";
  }
  return "event";
}

// "2027-01-03T22:08:32.120Z"
std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The count since the epoch modulo 1000 leaves the part of a second: 1500120 ms gives 120,
  // printed as ".120Z" over the NUL that strftime left.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[48];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
  return text;
}

std::string jsonText(const nlohmann::ordered_json& object) {
  // Indent -1 keeps the object on one line. Bytes that are not UTF-8, such as a character
  // loggable() cut at its 200th byte, are replaced; the default handler would throw.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `text` is the line in the text format; `json` its fields for the JSON format (without the
// time and the kind), built only when that format is on.
void write(LogKind kind, const std::string& text,
           const std::function<nlohmann::ordered_json()>& json) {
  // Held through the sink call too, and not recursive: a sink that logs or changes the log's
  // target would block on itself.
  std::lock_guard lock(mutex);
  if (sink) {
    sink(kind, text);
    return;
  }
  std::FILE* out = file ? file : stderr;
  if (lineFormat == LogFormat::Json) {
    nlohmann::ordered_json line = {{"time", utcNow()}, {"kind", kindName(kind)}};
    // Added after time and kind, which stay in front because ordered_json keeps insertion order.
    line.update(json());
    std::fprintf(out, "%s\n", jsonText(line).c_str());
  } else {
    std::fprintf(out, "%s tindarels-server: %s\n", utcNow().c_str(), text.c_str());
  }
  // Flushed per line, so a log file is current even if the process dies right after.
  std::fflush(out);
}

__attribute__((format(printf, 2, 0))) void writeMessage(LogKind kind, const char* format,
                                                        va_list args) {
  if (!enabled) return;
  // A longer message is cut to 1023 bytes; vsnprintf still ends it with a NUL.
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  const std::string text = line;
  write(kind, text, [&] { return nlohmann::ordered_json{{"message", text}}; });
}

}  // namespace

std::string loggable(const std::string& text) {
  std::string out = text.substr(0, 200);
  for (char& c : out) {
    // The cast matters where char is signed: without it the bytes of UTF-8 letters (0x80 and up)
    // would be negative, count as below 0x20 and turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

std::string accessLine(const AccessRecord& r) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " -> %d %.3f ms %llu bytes", r.status, r.milliseconds,
                static_cast<unsigned long long>(r.bytes));
  std::string line =
      loggable(r.method) + " " + loggable(r.endpoint) + numbers + " from " + loggable(r.client);
  if (!r.userId.empty()) line += " userID " + loggable(r.userId);
  return line;
}

void logAccess(const AccessRecord& r) {
  if (!enabled) return;
  write(LogKind::Request, accessLine(r), [&] {
    nlohmann::ordered_json fields = {{"client", loggable(r.client)},
                                     {"method", loggable(r.method)},
                                     {"endpoint", loggable(r.endpoint)},
                                     {"status", r.status},
                                     {"ms", std::round(r.milliseconds * 1000) / 1000},
                                     {"bytes", r.bytes}};
    if (!r.userId.empty()) fields["userID"] = loggable(r.userId);
    return fields;
  });
}

void setLogEnabled(bool on) {
  enabled = on;
}

void setLogFormat(LogFormat format) {
  lineFormat = format;
}

bool openLogFile(const std::string& path) {
  // Opened before the lock and before the old file is closed, so a failure leaves the current
  // target as it was. "a" keeps the lines already there, "e" keeps the descriptor out of programs
  // the process starts.
  std::FILE* opened = std::fopen(path.c_str(), "ae");
  if (opened == nullptr) return false;
  std::lock_guard lock(mutex);
  if (file) std::fclose(file);
  file = opened;
  filePath = path;
  return true;
}

void closeLogFile() {
  std::lock_guard lock(mutex);
  if (file) std::fclose(file);
  file = nullptr;
  filePath.clear();
}

bool reopenLogFile() {
  std::string path;
  {
    // The lock covers only the copy of the path, since openLogFile() takes the same mutex itself.
    std::lock_guard lock(mutex);
    if (!file) return true;
    path = filePath;
  }
  return openLogFile(path);
}

void setLogSink(std::function<void(LogKind kind, const std::string& line)> newSink) {
  std::lock_guard lock(mutex);
  sink = std::move(newSink);
}

// A macro because va_start must run in the variadic function itself; it relies on that function's
// last named parameter being called `format`.
#define GAMESERVER_LOG_AS(kind)       \
  do {                                \
    va_list args;                     \
    va_start(args, format);           \
    writeMessage(kind, format, args); \
    va_end(args);                     \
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

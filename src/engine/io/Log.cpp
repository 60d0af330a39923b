#include "engine/io/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct Sinks {
  std::mutex mutex;
  std::map<int, LogSink> sinks;
  int nextId = 1;
  bool toStderr = true;
};

Sinks& sinks() {
  static Sinks s;
  return s;
}

}  // namespace

void log(const char* format, ...) {
  char line[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  const std::string_view text(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  if (s.toStderr) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  for (auto& [id, sink] : s.sinks) sink(text);
}

int addLogSink(LogSink sink) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  const int id = s.nextId++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void removeLogSink(int id) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

void setLogToStderr(bool on) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  id_ = addLogSink([state = state_](std::string_view line) {
    std::lock_guard lock(state->mutex);
    state->lines.emplace_back(line);
  });
}

LogCapture::~LogCapture() { removeLogSink(id_); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

bool LogCapture::contains(std::string_view line) const {
  std::lock_guard lock(state_->mutex);
  return std::find(state_->lines.begin(), state_->lines.end(), line) != state_->lines.end();
}

int LogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(std::count_if(state_->lines.begin(), state_->lines.end(),
                                        [&](const std::string& l) {
                                          return l.find(fragment) != std::string::npos;
                                        }));
}

void LogCapture::clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

}  // namespace engine

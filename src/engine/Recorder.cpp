/*
 * Collects what each frame drew, logged and played, and answers queries about it. Draws and sounds
 * gather in the current record until endFrame adds the log lines and moves the record into a
 * bounded history. The record queries scan the draws in order and skip offscreen ones.
 */
#include "engine/Recorder.h"

#include <algorithm>

namespace engine {

std::vector<std::string> FrameRecord::texts() const {
  std::vector<std::string> out;
  for (const auto& d : draws) {
    if (d.kind == DrawKind::Text && !d.offscreen) out.push_back(d.text);
  }
  return out;
}

std::vector<std::string> FrameRecord::pictures() const {
  std::vector<std::string> out;
  for (const auto& d : draws) {
    if (d.kind == DrawKind::Picture && !d.offscreen) out.push_back(d.name);
  }
  return out;
}

// Returns the first match, or null. The pointer refers into draws, so it lasts only as long as the
// record keeps them.
const DrawRecord* FrameRecord::findPicture(std::string_view name) const {
  for (const auto& d : draws) {
    if (d.kind == DrawKind::Picture && !d.offscreen && d.name == name) return &d;
  }
  return nullptr;
}

const DrawRecord* FrameRecord::findText(std::string_view text) const {
  for (const auto& d : draws) {
    if (d.kind == DrawKind::Text && !d.offscreen && d.text == text) return &d;
  }
  return nullptr;
}

int FrameRecord::countPicture(std::string_view name) const {
  return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const DrawRecord& d) {
    return d.kind == DrawKind::Picture && !d.offscreen && d.name == name;
  }));
}

bool FrameRecord::logged(std::string_view line) const {
  return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
}

// At least one frame is kept, otherwise endFrame would drop the record it had just stored.
Recorder::Recorder(std::size_t keep) : keep_(std::max<std::size_t>(keep, 1)) {}

// Only stamps the number; whatever was recorded since the last endFrame stays in this frame.
void Recorder::beginFrame(long frame) {
  current_.frame = frame;
}

void Recorder::endFrame() {
  if (log_) {
    // Taken before the clear, so a line belongs to one frame only.
    current_.logLines = log_->lines();
    log_->clear();
  }
  history_.push_back(std::move(current_));
  while (history_.size() > keep_) history_.pop_front();
  current_ = FrameRecord{};
}

const FrameRecord& Recorder::last() const {
  static const FrameRecord kNone;
  return history_.empty() ? kNone : history_.back();
}

}  // namespace engine

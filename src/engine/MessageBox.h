#pragma once
// The platform message box: a title, a message and an OK, over the game.
//
//   engine::showMessageBox("You need internet to play game one.", "Alert");
//
// The call returns at once and the game goes on. Every box is written to the
// log as one line, "message box: TITLE: MESSAGE". Where boxes are shown (in a
// window, by default), the director draws the oldest one not yet dismissed
// above the scene and any fade; while one is up, every touch and the back key
// go to it alone: a touch that ends (anywhere) or the back key dismisses it
// and the next one appears (a touch held while the back key dismissed its
// box dismisses nothing when it ends). Text typed meanwhile is dropped. Headless, boxes
// are only logged: nothing waits for a tap, so scripted runs stay the same
// with or without them.
//
// Main thread only (code on other threads queues its boxes for the next frame).

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace engine {

class Canvas;

struct MessageBoxEntry {
  std::string title;
  std::string message;
};

// Boxes waiting for the player, oldest first. A box shown every frame by
// mistake must not grow the queue without end: past kMaxPending, new boxes
// are only logged.
class MessageBoxQueue {
 public:
  static constexpr std::size_t kMaxPending = 32;

  // False (logged) when the queue is full.
  bool push(std::string_view message, std::string_view title);
  // The box on screen; null when none is waiting.
  const MessageBoxEntry* front() const { return boxes_.empty() ? nullptr : &boxes_.front(); }
  // The box on screen goes; the next one (if any) takes its place.
  void dismiss();
  bool empty() const { return boxes_.empty(); }
  std::size_t size() const { return boxes_.size(); }
  void clear() { boxes_.clear(); }

 private:
  std::deque<MessageBoxEntry> boxes_;
};

// Logs the box and, when the director shows boxes, queues it. Without a
// director only the log line is written.
void showMessageBox(std::string_view message, std::string_view title);

// Draws a box over the whole design screen (a dimmed backdrop, the panel with
// the title, the message wrapped to the panel and an OK hint).
void drawMessageBox(Canvas& canvas, const MessageBoxEntry& box);

}  // namespace engine

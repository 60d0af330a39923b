/*
 * Keeps a first-in, first-out queue of message boxes and paints one of them as a centred panel.
 * showMessageBox logs the text, then hands it to the current director's queue if that director
 * shows boxes; push sanitizes both strings and refuses them once the queue is full. drawMessageBox
 * keeps no state: it measures the texts on each call, sizes the panel from them and paints from
 * back to front.
 */
#include "engine/MessageBox.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Utf8.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// Panel layout, design pixels.
constexpr float kPanelWidth = 560.f;
constexpr float kPadding = 30.f;
constexpr float kGap = 24.f;
constexpr float kTextWidth = kPanelWidth - 2.f * kPadding;
constexpr std::string_view kTitleFont = "Arial Bold";
constexpr float kTitleSize = 34.f;
constexpr std::string_view kMessageFont = "Arial";
constexpr float kMessageSize = 28.f;
constexpr std::string_view kHint = "OK";
constexpr float kHintSize = 32.f;
constexpr Color4B kBackdrop{0, 0, 0, 150};
constexpr Color4B kPanel{245, 245, 245, 255};
constexpr Color4B kBorder{90, 90, 90, 255};
constexpr Color3B kTitleColor{30, 30, 30};
constexpr Color3B kMessageColor{60, 60, 60};
constexpr Color3B kHintColor{20, 90, 200};

}  // namespace

bool MessageBoxQueue::push(std::string_view message, std::string_view title) {
  if (boxes_.size() >= kMaxPending) {
    logWarning("message box: %zu already waiting; this one is not shown", boxes_.size());
    return false;
  }
  // The entry holds the title first, while the parameters come message first.
  boxes_.push_back({utf8::sanitize(title), utf8::sanitize(message)});
  return true;
}

void MessageBoxQueue::dismiss() {
  // Does nothing on an empty queue. A pointer got from front() dangles once its box is popped.
  if (!boxes_.empty()) boxes_.pop_front();
}

void showMessageBox(std::string_view message, std::string_view title) {
  // A string_view need not end in a zero byte, so each length goes along with its text.
  log("message box: %.*s: %.*s", static_cast<int>(title.size()), title.data(),
      static_cast<int>(message.size()), message.data());
  Director* director = Director::current();
  if (director && director->showsMessageBoxes()) director->messageBoxes().push(message, title);
}

void drawMessageBox(Canvas& canvas, const MessageBoxEntry& box) {
  canvas.fillRect({0.f, 0.f}, {kDesignWidth, kDesignHeight}, kBackdrop);

  const TextBox wrap{kTextWidth, 0.f, TextAlign::Center};
  const float titleHeight =
      canvas.layoutText(kTitleFont, kTitleSize, box.title, wrap).content.height;
  const float messageHeight =
      canvas.layoutText(kMessageFont, kMessageSize, box.message, wrap).content.height;
  const float hintHeight = kHintSize * 1.4f;
  // A title 40 high and a message 100 high give 60 + 40 + 24 + 100 + 24 + 44.8 = 292.8. The cap
  // keeps 20 free above and below the panel.
  const float height = std::min(kDesignHeight - 40.f, 2.f * kPadding + titleHeight + kGap +
                                                          messageHeight + kGap + hintHeight);

  const float left = (kDesignWidth - kPanelWidth) * 0.5f;
  const float bottom = (kDesignHeight - height) * 0.5f;
  const float top = bottom + height;
  const float centre = kDesignWidth * 0.5f;
  // The border is a rectangle 3 larger on each side; the panel painted over it leaves only the
  // rim.
  canvas.fillRect({left - 3.f, bottom - 3.f}, {left + kPanelWidth + 3.f, top + 3.f}, kBorder);
  canvas.fillRect({left, bottom}, {left + kPanelWidth, top}, kPanel);

  const Vec2 topCentre{0.5f, 1.f};
  canvas.label(kTitleFont, kTitleSize, box.title, {centre, top - kPadding}, topCentre, kTitleColor,
               {}, wrap);
  canvas.label(kMessageFont, kMessageSize, box.message,
               {centre, top - kPadding - titleHeight - kGap}, topCentre, kMessageColor, {}, wrap);
  const float ruleY = bottom + kPadding + hintHeight;
  canvas.fillRect({left + kPadding, ruleY}, {left + kPanelWidth - kPadding, ruleY + 2.f},
                  {200, 200, 200, 255});
  canvas.label(kTitleFont, kHintSize, kHint, {centre, bottom + kPadding + hintHeight * 0.5f},
               kAnchorCenter, kHintColor);
}

}  // namespace engine

#pragma once
// The platform under the director: a renderer with a 720 x 1280 design screen,
// and a source of input events.
//
// Two backends share the drawing code (RenderDevice) and differ only in where
// the design screen lives and where input comes from:
//   - HeadlessBackend: a software renderer on a memory surface, no display and
//     no video subsystem; input only as injected through the director.
//   - WindowBackend: a resizable window showing the design screen stretched to
//     the whole window (exact fit); mouse, fingers and keys become input events.

#include <memory>
#include <string>
#include <vector>

#include "engine/Key.h"
#include "engine/Types.h"
#include "engine/backend/RenderDevice.h"

namespace engine {

struct InputEvent {
  enum class Type {
    TouchBegan,
    TouchMoved,
    TouchEnded,
    TouchCancelled,
    BackKey,
    Key,              // a key that presses a button (in key)
    Quit,             // the window was closed
    Screenshot,       // the player asked for one (saved in the writable directory)
    Text,             // typed text for the focused edit box (UTF-8 in text)
    TextBackspace,    // remove the focused edit box's last character
    TextReturn,       // the return key in the focused edit box
    EnterBackground,  // the window was minimised (a phone: the app left the screen)
    EnterForeground,  // and came back
  };
  Type type = Type::TouchBegan;
  int touchId = 0;  // mouse: 0; fingers: 1 and up
  Vec2 position{};  // design coordinates
  std::string text{};
  engine::Key key = engine::Key::Action;
};

class Backend {
 public:
  virtual ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  RenderDevice& device() { return *device_; }

  // Appends what the platform reported since the last call.
  virtual void pollEvents(std::vector<InputEvent>& out) = 0;
  // Shows the finished frame.
  virtual void present() = 0;
  // True when the main loop should keep real time (a window); false when it
  // may run frames as fast as it can (headless).
  virtual bool realTime() const = 0;
  // Keyboard text wanted (an edit box has the focus) or not; a window turns
  // the platform's text input on and off with it.
  virtual void setTextInputActive(bool) {}

  // The current design screen as a 720 x 1280 PNG.
  bool saveScreenshot(const std::string& path);

 protected:
  Backend() = default;
  std::unique_ptr<RenderDevice> device_;
};

}  // namespace engine

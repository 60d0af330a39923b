#pragma once
// The keyboard focus: where typed text goes.
//
// At most one node in the process has the focus (an edit box while it is
// being edited). The director hands it what the player types: text from the
// desktop keyboard (SDL text input, so dead keys and input methods work),
// backspace and return, and in headless runs text injected through
// Director::typeText. The director takes the focus away (textFocusLost) when
// a touch begins anywhere but on the focused node, when the node is hidden or
// leaves the scene on screen, and when the scene changes.

#include <string_view>

namespace engine {

class TextInputTarget {
 public:
  // Well-formed UTF-8, without control characters.
  virtual void insertText(std::string_view text) = 0;
  // Removes the last character.
  virtual void deleteBackward() = 0;
  virtual void returnPressed() = 0;
  // The director took the focus away; not called when the target itself
  // gave it up (Director::clearTextFocus).
  virtual void textFocusLost() = 0;

 protected:
  ~TextInputTarget() = default;
};

}  // namespace engine

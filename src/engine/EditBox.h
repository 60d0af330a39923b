#pragma once
// A one-line text field on a nine-slice background picture.
//
//   auto box = engine::EditBox::create({417, 70}, "userName.png");
//   box->setFont("fonts/Paint Boy.ttf", 30);
//   box->setFontColor({0, 0, 0});
//   box->setPlaceholderFontColor({166, 166, 166});
//   box->setMaxLength(10);
//   box->setReturnKey(engine::ReturnKey::Done);
//   box->setDelegate(this);
//
// Editing. A tap on the box (a touch that begins and ends strictly inside
// it) starts editing: the box takes the keyboard focus and the delegate
// hears editingBegan. Typed text is appended at the end; backspace removes
// the last character, however many bytes it has. Each change reports
// textChanged with the whole text. The return key reports returned and then
// ends editing. Editing ends (editingEnded) also when a touch begins
// anywhere else, when the box is hidden or leaves the scene, and when the
// scene changes. Text arrives while the box is focused from the desktop
// keyboard, and in headless runs through Director::typeText.
//
// Text is UTF-8. The maximum length counts characters (code points), not
// bytes: typed text past it is dropped, a character is never cut in half.
// Bytes that are not UTF-8 become U+FFFD and control characters are
// dropped, so the text is always well-formed.
//
// setText and setPlaceholder change what is shown without a report: the
// delegate hears only what the player does.
//
// Drawing: the background's corners keep their size and its edges and
// middle stretch to the box (cap insets, a third of the picture each way
// unless set). The text, or the placeholder while the text is empty, sits
// left in the box, vertically centred, clipped to the box; while editing, a
// caret blinks after the text (counted in frames, not wall time).

#include <memory>
#include <string>
#include <string_view>

#include "engine/ClipRect.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/Texture.h"
#include "engine/Touch.h"

namespace engine {

class EditBox;

// The key label a phone keyboard shows for return; every kind ends editing.
enum class ReturnKey { Default, Done, Send, Search, Go };

class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate() = default;
  virtual void editingBegan(EditBox&) {}
  virtual void editingEnded(EditBox&) {}
  virtual void textChanged(EditBox&, const std::string& /*text*/) {}
  virtual void returned(EditBox&) {}
};

class EditBox : public Node, public TouchClaimer, public TextInputTarget {
 public:
  static constexpr std::string_view kDefaultFont = "Arial";
  static constexpr float kDefaultFontSize = 24.f;
  // Frames the caret is shown, then hidden.
  static constexpr long kCaretBlinkFrames = 30;

  EditBox();
  ~EditBox() override;
  // Anchor (0, 0); the background comes from the texture cache.
  static std::shared_ptr<EditBox> create(Size size, std::string_view background);

  void setFont(std::string_view font, float size);
  const std::string& font() const { return font_; }
  float fontSize() const { return fontSize_; }
  void setFontColor(Color3B color) { fontColor_ = color; }
  Color3B fontColor() const { return fontColor_; }
  void setPlaceholderFontColor(Color3B color) { placeholderColor_ = color; }
  Color3B placeholderFontColor() const { return placeholderColor_; }
  void setPlaceholder(std::string_view text);
  const std::string& placeholder() const { return placeholder_; }
  // In characters; 0 or less: no limit. A text already longer is cut.
  void setMaxLength(int characters);
  int maxLength() const { return maxLength_; }
  void setReturnKey(ReturnKey key) { returnKey_ = key; }
  ReturnKey returnKey() const { return returnKey_; }
  // Not owned; must outlive the box or be cleared first.
  void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
  // Cleaned and cut to the maximum length; not reported.
  void setText(std::string_view text);
  const std::string& text() const { return text_; }
  // Corner sizes of the background, in picture pixels.
  void setCapInsets(float left, float right, float top, float bottom);

  bool isEditing() const { return editing_; }
  // Takes the focus as a tap does (nothing while hidden or outside a scene).
  void beginEditing();
  // Gives the focus up; reports editingEnded when it was editing.
  void endEditing();

  TouchClaimer* touchClaimer() override { return this; }
  bool claimTouch(const Touch& touch) override;
  void claimedTouchEnded(const Touch& touch) override;

  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void returnPressed() override;
  void textFocusLost() override;

  void draw(Canvas& canvas) override;

 private:
  void drawBackground(Canvas& canvas);
  void changed();
  void finishEditing();

  TexturePtr background_;
  std::string backgroundName_;
  float insetLeft_ = -1.f, insetRight_ = -1.f, insetTop_ = -1.f, insetBottom_ = -1.f;
  std::string font_{kDefaultFont};
  float fontSize_ = kDefaultFontSize;
  Color3B fontColor_ = kBlack;
  Color3B placeholderColor_{166, 166, 166};
  std::string placeholder_;
  std::string text_;
  int maxLength_ = 0;
  ReturnKey returnKey_ = ReturnKey::Default;
  EditBoxDelegate* delegate_ = nullptr;
  bool editing_ = false;
  long caretFrame_ = 0;  // the frame editing began: the caret shows first
  ClipRect clip_;
};

}  // namespace engine

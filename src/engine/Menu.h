#pragma once
// Image buttons and the menu that groups them.
//
// An item shows its normal picture, and its pressed picture while pressed.
// Frame by frame, for a touch that begins on a visible, enabled item:
//   began on the item        -> the menu owns the touch; the item is pressed
//   moved off the item       -> un-pressed (moving back on presses it again)
//   ended over the item      -> un-pressed, then its callback runs
//   ended elsewhere/cancelled-> un-pressed, no callback
// A touch that begins elsewhere is not the menu's: it goes on to whatever
// lies behind, and finally to the scene's layers. Item positions are relative
// to the menu; the item on top (drawn last) wins where items overlap. Hit
// areas are strict: a touch on an item's edge misses it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Key.h"
#include "engine/Node.h"
#include "engine/Texture.h"
#include "engine/Touch.h"

namespace engine {

class MenuItemImage : public Node {
 public:
  using Callback = std::function<void(MenuItemImage& item)>;

  MenuItemImage();
  static std::shared_ptr<MenuItemImage> create(std::string_view normal, std::string_view pressed,
                                               Callback callback);

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  bool isPressed() const { return pressed_; }
  void setPressed(bool pressed) { pressed_ = pressed; }
  void setCallback(Callback callback) { callback_ = std::move(callback); }
  // Runs the callback (as a release over the item does).
  void activate();
  // A press of `key` taps this item at its centre while it is on screen, enabled and in an
  // enabled menu, and no item drawn above it answers the key (Director). Each key may be given
  // to several items; the tap goes the way a finger's would, so the item's rules all hold.
  void answerKey(Key key) { keys_ |= bit(key); }
  bool answers(Key key) const { return (keys_ & bit(key)) != 0; }

  void draw(Canvas& canvas) override;

 private:
  TexturePtr normal_;
  TexturePtr pressed_texture_;
  std::string normalName_;
  std::string pressedName_;
  Callback callback_;
  bool enabled_ = true;
  bool pressed_ = false;
  unsigned keys_ = 0;

  static constexpr unsigned bit(Key key) { return 1u << static_cast<unsigned>(key); }
};

class Menu : public Node, public TouchClaimer {
 public:
  Menu();
  static std::shared_ptr<Menu> create(std::vector<std::shared_ptr<MenuItemImage>> items = {});

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  TouchClaimer* touchClaimer() override { return enabled_ ? this : nullptr; }
  bool claimTouch(const Touch& touch) override;
  void claimedTouchMoved(const Touch& touch) override;
  void claimedTouchEnded(const Touch& touch) override;
  void claimedTouchCancelled(const Touch& touch) override;

 private:
  std::shared_ptr<MenuItemImage> itemAt(Vec2 point) const;

  std::weak_ptr<MenuItemImage> tracked_;
  bool enabled_ = true;
};

}  // namespace engine

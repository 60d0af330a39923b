#pragma once
// The profile popup: the player's identifier, the name entry above it (a real child of the
// scene, so it lies over the popup), an invisible sex choice below the panel and the
// confirmation button. Shown by the lobby and by the battle lobby, each over its own record.
//
// The popup draws itself, finds its controls and applies the registration rule; the owning
// scene keeps its open flag, shows and hides its name entry, saves the record, sends the
// profile to the game server and closes the popup after a confirmation.

#include <cstdint>
#include <string_view>

#include "engine/Types.h"
#include "records/Records.h"

namespace engine {
class Canvas;
}

namespace lobby {

// The name entry: 417 x 70 at (205, 830), its lower left corner.
inline constexpr engine::Size kNameEntrySize{417, 70};
inline constexpr engine::Vec2 kNameEntryPosition{205, 830};
inline constexpr const char* kNameEntryBackground = "userName.png";
inline constexpr const char* kNameEntryFont = "fonts/Paint Boy.ttf";
inline constexpr float kNameEntryFontSize = 30;

inline constexpr std::string_view kNameWarningTitle = "Warnning";
inline constexpr std::string_view kNameWarning =
    "Please enter your name with an alphabetic character(5 - 10).";
inline constexpr std::string_view kRegisteredTitle = "Congratulations!!!";
inline constexpr std::string_view kRegistered =
    "Has completed the registration user's information.";

struct ProfileStyle {
  bool sexChoice = true;    // the battle lobby's popup has no sex choice
  float identifierY = 720;  // the battle lobby draws the identifier at 715
};

enum class ProfileControl { None, Sex, Confirm };

class ProfilePopup {
 public:
  explicit ProfilePopup(ProfileStyle style = {}) : style_(style) {}

  // The control under a touch that ended at p (strict bounds).
  ProfileControl controlAt(engine::Vec2 p) const;

  // The confirmation: true when the record now holds the profile (name, sex, registered), to
  // be saved and sent by the scene; false when the name was refused, with the warning box
  // shown and the record unchanged.
  bool confirm(records::_filetag& info, std::string_view typedName, std::uint8_t sex) const;

  void draw(engine::Canvas& canvas, const records::_filetag& info) const;

 private:
  ProfileStyle style_;
};

}  // namespace lobby

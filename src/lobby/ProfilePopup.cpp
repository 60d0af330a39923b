/*
 * Finds the control under a touch, passes a confirmed name and sex to the registration rule and
 * draws the panel. It keeps nothing but its style, so its calls need no order.
 */
#include "lobby/ProfilePopup.h"

#include "engine/Canvas.h"
#include "engine/MessageBox.h"
#include "lobby/logic/HitAreas.h"
#include "lobby/logic/Registration.h"
#include "records/FieldText.h"

namespace lobby {

ProfileControl ProfilePopup::controlAt(engine::Vec2 p) const {
  // Without the sex choice a touch here gives None, as the confirmation area starts higher, at y
  // 570.
  if (style_.sexChoice && kProfileSexArea.contains(p.x, p.y)) return ProfileControl::Sex;
  if (kProfileConfirmArea.contains(p.x, p.y)) return ProfileControl::Confirm;
  return ProfileControl::None;
}

bool ProfilePopup::confirm(records::_filetag& info, std::string_view typedName,
                           std::uint8_t sex) const {
  // Every result but Refused counts as a confirmation.
  if (registerProfile(info, typedName, sex) != Registration::Refused) return true;
  engine::showMessageBox(kNameWarning, kNameWarningTitle);
  return false;
}

void ProfilePopup::draw(engine::Canvas& canvas, const records::_filetag& info) const {
  canvas.sprite("profile.png", {0, 550}, engine::kAnchorBottomLeft);
  canvas.sprite("popup_closeup.png", {655, 955}, engine::kAnchorBottomLeft);
  canvas.sprite("Yesup.png", {360, 610}, engine::kAnchorCenter);
  // Anchored at its left middle, the identifier grows rightwards from x 240.
  canvas.label("Arial", 30, records::fieldText(info.userID), {240, style_.identifierY}, {0, 0.5f},
               {60, 60, 60});
}

}  // namespace lobby

/*
 * Runs what a lobby does apart from its own screen: it builds the children, draws each frame and
 * turns touches and button presses into popup changes, saves, purchases and server requests. The
 * three popup flags, the record in MyInfo and leaving_ are the state nearly all of it shares:
 * input handlers change the flags, and draw() and updateList() read them. startLobby() has to come
 * first, since form() dereferences a pointer that is null until then. createChildren() comes after
 * the record has been read, because it takes the sex and the music switch from it.
 */
#include "lobby/LobbyScene.h"

#include <optional>

#include "app/Globals.h"
#include "app/HostCalls.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/MessageBox.h"
#include "engine/io/Audio.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"
#include "lobby/LobbyShop.h"
#include "lobby/logic/HitAreas.h"
#include "lobby/logic/Registration.h"
#include "protocol/GameReplies.h"
#include "protocol/GameRequests.h"
#include "records/Amounts.h"
#include "records/FieldText.h"

namespace lobby {
namespace {

using engine::kAnchorBottomLeft;
using engine::kAnchorCenter;

constexpr engine::Color3B kYellow{255, 255, 0};
// An x anchor of 1 pins the right edge, so a total that gains digits grows to the left and still
// ends at kGoldRight or kCoinRight.
constexpr engine::Vec2 kTotalsAnchor{1.f, 0.5f};
constexpr float kTotalsScale = 1.2f;
constexpr engine::TextBox kTotalsBox{40.f, 0.f, engine::TextAlign::Right};
constexpr float kGoldRight = 690, kCoinRight = 340;

constexpr MenuButton<LobbyScene> kPopupButtons[] = {
    {"lobby_buy_up.png", "lobby_buy_down.png", {218, 96}, &LobbyScene::menuBuyCallback},
    {"lobby_moregame_up.png", "lobby_moregame_down.png", {0, 0}, &LobbyScene::menuMoreGameCallback},
    {"Profile_up.png", "Profile_down.png", {218, 0}, &LobbyScene::menuGiftCallback},
    {"lobby_option_up.png", "lobby_option_down.png", {488, 0}, &LobbyScene::menuOptionCallback},
};

// HelloWorld adds its banner at z-order 2 as well, and earlier. A lower value here would put the
// name entry under the banner.
constexpr int kNameEntryZ = 2;

}  // namespace

LobbyScene::~LobbyScene() {
  // Both children hold a plain pointer back to this lobby and are shared objects, so one that
  // outlived it would call into a destroyed lobby. Either is null when creation stopped before
  // createChildren().
  if (editBox) editBox->setDelegate(nullptr);
  if (slider) slider->setValueChangedCallback(nullptr);
}

const char* LobbyScene::logName() const {
  return form().name;
}

// ---- creation ---------------------------------------------------------------------------------

bool LobbyScene::startLobby(const LobbyForm& form) {
  // Only the address is kept, so the form must outlive the lobby. It is set before startScene()
  // because logName(), which the base class can call, reads the name through it.
  form_ = &form;
  if (!startScene(form.screen)) return false;
  options = OptionsPopup(form.options);
  profile = ProfilePopup(form.profile);
  return true;
}

void LobbyScene::createChildren(const std::vector<MenuEntry>& first,
                                const std::vector<MenuEntry>& last) {
  slider = engine::Slider::create(kSliderTrack, kSliderProgress, kSliderThumb);
  slider->setRange(0.f, 1.f);
  slider->setAnchorPoint(kAnchorCenter);
  slider->setPosition(kSliderPosition);
  slider->setValue(kSliderStart);
  slider->setTag(kSliderTag);
  // Attached after setValue(), so placing the thumb at its start cannot arrive as a move of the
  // player's.
  slider->setValueChangedCallback([this](engine::Slider& sender) { sliderChanged(sender); });
  slider->setVisible(false);
  addChild(slider);
  options.attachSlider(slider.get());

  createList(form().list.size, form().list.position, engine::ScrollDirection::Vertical);

  editBox = engine::EditBox::create(kNameEntrySize, kNameEntryBackground);
  editBox->setAnchorPoint(kAnchorBottomLeft);
  editBox->setPosition(kNameEntryPosition);
  editBox->setFont(kNameEntryFont, kNameEntryFontSize);
  editBox->setFontColor(engine::kBlack);
  editBox->setPlaceholderFontColor({166, 166, 166});
  editBox->setMaxLength(static_cast<int>(kNameMaxCharacters));
  editBox->setReturnKey(engine::ReturnKey::Done);
  editBox->setDelegate(this);
  editBox->setVisible(false);
  addChild(editBox, kNameEntryZ);

  pendingSex = MyInfo.userSex;

  // The shared buttons go between the lobby's own. The main lobby passes its battle button as
  // `first` and nothing as `last`, which gives five entries: battle, shop, more games, profile,
  // options.
  std::vector<MenuEntry> menu = first;
  for (MenuEntry& shared : menuOf(kPopupButtons)) menu.push_back(std::move(shared));
  menu.insert(menu.end(), last.begin(), last.end());
  addMenu(menu);

  if (MyInfo.musicOn) app::services().audio.playMusic(form().options.music, true);
}

// ---- the name entry and the slider ------------------------------------------------------------

void LobbyScene::editingBegan(engine::EditBox& box) {
  engine::logTrace("editBox %p DidBegin !", static_cast<void*>(&box));
}

void LobbyScene::editingEnded(engine::EditBox& box) {
  engine::logTrace("editBox %p DidEnd !", static_cast<void*>(&box));
}

void LobbyScene::textChanged(engine::EditBox& box, const std::string& text) {
  engine::logTrace("editBox %p TextChanged, text: %s ", static_cast<void*>(&box), text.c_str());
  if (&box != editBox.get()) return;
  // `text` is the box's own: take what fits before putting it back into the box.
  const std::string kept(nameThatFits(text));
  if (kept.size() != text.size()) {
    engine::logWarning("%s: the name field holds %zu bytes; the entry keeps \"%s\"", form().name,
                       kNameMaxBytes, kept.c_str());
    box.setText(kept);
  }
  // Runs whether or not the text was shortened. The record's own name is left alone here;
  // typedName reaches it only through confirmProfile().
  records::setFieldText(typedName, kept);
}

void LobbyScene::returned(engine::EditBox& box) {
  engine::logTrace("editBox %p was returned !", static_cast<void*>(&box));
}

void LobbyScene::sliderChanged(engine::Slider& sender) {
  // Uses playable() rather than refusesPlay(), which would put up a message box for every movement
  // of the thumb.
  if (sender.tag() != kSliderTag || still() || !playable()) return;
  options.sliderChanged(sender.value(), MyInfo);
}

// ---- the frame --------------------------------------------------------------------------------

void LobbyScene::draw(engine::Canvas& canvas) {
  // Comes before any drawing, so the totals drawn in this frame already include a purchase just
  // read back.
  takeInPurchase();
  drawScreen(canvas);
  if (optionPopupOpen) drawOption(canvas);
  drawOwnPopups(canvas);
  if (giftPopupOpen) drawGift(canvas);
  if (buyPopupOpen) drawBuy(canvas);
}

// leaving_ is tested first, so a lobby on its way out does not clear the counter. exchange(0)
// reads and clears it in one step, so a purchase counted at that moment is not lost between the
// two. A count of 3 causes a single read, as does a count of 1.
void LobbyScene::takeInPurchase() {
  // A lobby that has handed over leaves the purchase to the next scene, which read the record.
  if (leaving_ || g_iInAppPurchasesDone.exchange(0) == 0) return;
  engine::log("%s: a purchase was credited; reading the record again", form().name);
  // The hook runs only after a successful read. HelloWorld uses it to replace a next-bonus time
  // that is not finite.
  if (recordSync_.readBack(operation, MyInfo)) recordRead();
}

void LobbyScene::drawTotals(engine::Canvas& canvas) {
  const float y = form().totalsY;
  canvas.bmLabel("arial.fnt", records::CommaPrint(static_cast<std::uint32_t>(MyInfo.gold)),
                 {kGoldRight, y}, kTotalsAnchor, kYellow, kTotalsScale, kTotalsBox);
  canvas.bmLabel("arial.fnt", records::CommaPrint(static_cast<std::uint32_t>(MyInfo.coin)),
                 {kCoinRight, y}, kTotalsAnchor, kYellow, kTotalsScale, kTotalsBox);
}

void LobbyScene::drawOption(engine::Canvas& canvas) {
  options.draw(canvas, MyInfo);
}

void LobbyScene::drawGift(engine::Canvas& canvas) {
  profile.draw(canvas, MyInfo);
}

void LobbyScene::drawBuy(engine::Canvas& canvas) {
  drawShop(canvas);
}

// ---- touches ----------------------------------------------------------------------------------

void LobbyScene::onTouchBegan(const engine::Touch& touch) {
  // The popup closes when the touch begins, so its flag is already false when the same touch ends
  // and onTouchEnded() does not work the controls that were under the finger.
  const engine::Vec2 p = touch.location;
  if (still() || !kPopupCloseBox.contains(p.x, p.y)) return;
  if (buyPopupOpen) {
    buyPopupOpen = false;
  } else if (giftPopupOpen) {
    giftPopupOpen = false;
    showNameEntry(false);
  } else if (optionPopupOpen) {
    optionPopupOpen = false;
    showSlider(false);
    // An exchange is the player's as soon as the popup closes, by either way.
    saveRecord();
  } else {
    // No popup was open, so the list's visibility has not changed.
    return;
  }
  updateList();
}

// HelloWorld overrides this without calling it and uses the same three helpers with its own checks
// in between. A change to the order here does not reach the main lobby.
void LobbyScene::onTouchEnded(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;
  if (still()) return;
  if (buyPopupOpen && shopTouchEnded(p)) return;
  if (optionPopupOpen && optionsTouchEnded(p)) return;
  if (giftPopupOpen) profileTouchEnded(p);
}

bool LobbyScene::shopTouchEnded(engine::Vec2 p) {
  const std::optional<int> row = shopRowAt(p.x, p.y);
  if (!row) return false;
  // A pack bought now could not be credited to a file that cannot be read.
  if (refusesPlay()) return true;
  // The file holds the latest totals before the store runs: the purchase credits the file.
  saveRecord();
  // Only the log differs by form. A touch on row 2 logs either 2 or 3, while startPackPurchase()
  // gets 2 in both cases.
  switch (form().shopRowLog) {
    case ShopRowLog::Row:
      engine::log("tempPosY=%d", *row);
      break;
    case ShopRowLog::Pack:
      engine::log("tempPosY+1=%d", *row + 1);
      break;
  }
  app::startPackPurchase(*row);
  return true;
}

bool LobbyScene::optionsTouchEnded(engine::Vec2 p) {
  // Refused before options.touchEnded() is given the record to change. A touch that hits no
  // control skips the refusal, so it brings up no message box.
  if (optionsControlAt(p.x, p.y) != OptionsControl::None && refusesPlay()) return true;
  const OptionsTouch touched = options.touchEnded(p, MyInfo);
  if (touched.recordChanged && form().savesEachOptionsChange) saveRecord();
  return touched.control != OptionsControl::None;
}

void LobbyScene::profileTouchEnded(engine::Vec2 p) {
  // The sex choice needs no check for an unreadable record, because it sets only pendingSex; the
  // confirmation is what would change and save the record.
  switch (profile.controlAt(p)) {
    case ProfileControl::Sex:
      pendingSex = 0;
      break;
    case ProfileControl::Confirm:
      if (refusesPlay()) return;
      confirmProfile();
      break;
    case ProfileControl::None:
      break;
  }
}

void LobbyScene::confirmProfile() {
  // Without a sex choice the profile keeps the sex read with the record.
  if (!profile.confirm(MyInfo, records::fieldText(typedName), pendingSex)) return;
  // Reached only when confirm() accepted the entry; otherwise nothing is saved or sent and the
  // popup stays open. The request follows the confirmation because getClicked() builds its address
  // from MyInfo.
  saveRecord();
  engine::showMessageBox(kRegistered, kRegisteredTitle);
  getClicked(static_cast<int>(protocol::UserInfoStatus::Profile), 0);
  // This toggles, and it closes the popup only because profileTouchEnded() is called while the
  // popup is open. Called with the popup closed, it would open it.
  menuGiftCallback();
}

// ---- the popup buttons and the ways out -------------------------------------------------------

void LobbyScene::menuBuyCallback() {
  togglePopup(&LobbyScene::buyPopupOpen);
}

void LobbyScene::menuGiftCallback() {
  togglePopup(&LobbyScene::giftPopupOpen);
}

void LobbyScene::menuOptionCallback() {
  togglePopup(&LobbyScene::optionPopupOpen);
}

void LobbyScene::togglePopup(bool LobbyScene::*flag) {
  if (still()) return;
  // Read before the flags are cleared, or a press on an open popup's button would look like an
  // opening. With the shop open, its own button gives false and leaves all three closed; the
  // profile button gives true, so the shop closes and the profile opens.
  const bool opening = !(this->*flag);
  const bool closingOptions = !opening && flag == &LobbyScene::optionPopupOpen;
  buyPopupOpen = false;
  optionPopupOpen = false;
  giftPopupOpen = false;
  this->*flag = opening;
  // Each child shows exactly while its popup is open.
  showSlider(optionPopupOpen);
  showNameEntry(giftPopupOpen);
  if (optionPopupOpen) {
    const float value = options.open(MyInfo);
    if (slider) {
      slider->setValue(value);
      // With nothing to spread the slider stands still in the middle.
      slider->setEnabled(options.exchange().usable && playable());
    }
  }
  // Sets only the placeholder. Text typed earlier is not cleared here, nor is typedName.
  if (giftPopupOpen && editBox) editBox->setPlaceholder(records::fieldText(MyInfo.userName));
  // Closed by its button, the options popup saves: an exchange is the player's from then on.
  if (closingOptions) saveRecord();
  updateList();
  app::playEffect(MyInfo.effectOn, "btnone.mp3");
}

void LobbyScene::menuMoreGameCallback() {
  if (still() || holdsPlayer()) return;
  leaveTo(app::SceneId::MoreGame, "btnone.mp3");
}

bool LobbyScene::leaveTo(app::SceneId target, const char* sound) {
  // Still needed beside still(): a form with stillOnceLeaving false lets its buttons through after
  // the lobby has handed over. Callers use the false result too: HelloWorld removes its banner
  // only when the change was asked for.
  if (leaving_) {
    engine::log("%s: already on the way to the next scene", form().name);
    return false;
  }
  return leave({target, kLobbyFadeSeconds, sound, MyInfo.effectOn != 0, [this] { saveRecord(); }});
}

// ---- the record, the server, the children -----------------------------------------------------

bool LobbyScene::playable() const {
  return !form().refusesUnreadableRecord || recordSync_.mayWrite();
}

// Shows the message box on each call that refuses, so call it once per player action and use
// playable() for a silent test.
bool LobbyScene::refusesPlay() {
  if (playable()) return false;
  showUnreadableRecord();
  return true;
}

void LobbyScene::showUnreadableRecord() {
  engine::logWarning("%s: the player record cannot be read; nothing is played or saved",
                     form().name);
  engine::showMessageBox(kRecordUnreadable, kRecordUnreadableTitle);
}

void LobbyScene::getClicked(int status, int value,
                            std::function<void(const engine::HttpResponse&)> then) {
  // With no services, or no address from userInfoUrl(), this returns without a request and `then`
  // is never called, so no caller may depend on it running.
  if (!app::hasServices()) return;
  const app::Services& services = app::services();
  auto url = protocol::userInfoUrl(services.settings.serverUrl, MyInfo, status, value);
  if (!url) return;
  protocol::sendGameRequest(services.http, std::move(*url), services.playerKey, shared_from_this(),
                            [this, then = std::move(then)](const engine::HttpResponse& response) {
                              onGetFinished(&response);
                              if (then) then(response);
                            });
}

void LobbyScene::onGetFinished(const engine::HttpResponse* response) {
  protocol::onUserInfoReply(response);
}

// Nothing polls this. Code that changes a popup flag, or whatever coversList() reports, has to
// call it afterwards, as HelloWorld does when it opens or closes its exit question.
void LobbyScene::updateList() {
  if (tableView) tableView->setVisible(!anyPopupOpen() && !coversList());
}

void LobbyScene::showSlider(bool shown) {
  if (slider) slider->setVisible(shown);
}

void LobbyScene::showNameEntry(bool shown) {
  if (editBox) editBox->setVisible(shown);
}

}  // namespace lobby

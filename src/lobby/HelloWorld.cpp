#include "lobby/HelloWorld.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/Globals.h"
#include "app/HostCalls.h"
#include "app/PurchaseCompletion.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Sprite.h"
#include "engine/io/Audio.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"
#include "host/Host.h"
#include "lobby/Banner.h"
#include "lobby/LobbyShop.h"
#include "lobby/logic/FirstStart.h"
#include "lobby/logic/HitAreas.h"
#include "lobby/logic/Registration.h"
#include "protocol/GameReplies.h"
#include "protocol/GameRequests.h"
#include "records/Amounts.h"
#include "records/FieldText.h"

namespace {

using engine::kAnchorBottomLeft;
using engine::kAnchorCenter;

constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Color3B kExitGold{255, 200, 0};
constexpr engine::Vec2 kTotalsAnchor{1.f, 0.5f};
constexpr float kTotalsScale = 1.2f;
constexpr engine::TextBox kTotalsBox{40.f, 0.f, engine::TextAlign::Right};

struct MenuButton {
  const char* up;
  const char* down;
  engine::Vec2 position;  // of the lower left corner, in the menu at (0, 0)
  void (HelloWorld::*handler)();
};

constexpr MenuButton kBottomMenu[] = {
    {"lobby_battle_up.png", "lobby_battle_down.png", {0, 96}, &HelloWorld::menuBattleCallback},
    {"lobby_buy_up.png", "lobby_buy_down.png", {218, 96}, &HelloWorld::menuBuyCallback},
    {"lobby_moregame_up.png", "lobby_moregame_down.png", {0, 0}, &HelloWorld::menuMoreGameCallback},
    {"Profile_up.png", "Profile_down.png", {218, 0}, &HelloWorld::menuGiftCallback},
    {"lobby_option_up.png", "lobby_option_down.png", {488, 0}, &HelloWorld::menuOptionCallback},
};

constexpr int kMenuZ = 3;
constexpr int kBannerZ = 2;
constexpr int kNameEntryZ = 2;

void sprite(engine::Canvas& canvas, const char* picture, engine::Vec2 lowerLeft) {
  canvas.sprite(picture, lowerLeft, kAnchorBottomLeft);
}

}  // namespace

std::shared_ptr<engine::Scene> HelloWorld::scene() {
  return engine::createScene<HelloWorld>();
}

HelloWorld::~HelloWorld() {
  if (tableView) {
    tableView->setDataSource(nullptr);
    tableView->setDelegate(nullptr);
  }
  if (editBox) editBox->setDelegate(nullptr);
  if (slider) slider->setValueChangedCallback(nullptr);
}

std::string HelloWorld::writableDirectory() {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

double HelloWorld::now() const {
  engine::Director* director = engine::Director::current();
  return director ? director->clock().now() : 0.0;
}

// ---- creation ---------------------------------------------------------------------------------

bool HelloWorld::init() {
  engine::Director* director = engine::Director::current();
  if (!director || !app::hasServices()) {
    engine::log("HelloWorld: no director or no game services; the lobby cannot start");
    return false;
  }
  const app::Services& services = app::services();

  // The banner comes first, so the name entry (added later at the same z-order) lies above it.
  auto banner = lobby::BannerNode::create(services.settings.adUnitId);
  if (!Layer::init()) return false;
  if (banner) {
    addChild(banner, kBannerZ, lobby::kBannerTag);
    CXBuy::m_adView = banner;
  }

  srand48(static_cast<long>(now()));
  setTouchEnabled(true);

  MyInfo = {};
  switch (recordSync_.readAtCreation(operation, MyInfo)) {
    case records::ReadResult::Read:
      distrustRecord();
      if (bonus.atCreation(MyInfo.nextBonusTime, now())) BonusTimeStart();
      break;
    case records::ReadResult::Missing: {
      // The draws are taken one statement each: the identifier shows the first one first.
      const long firstDraw = lrand48();
      const long secondDraw = lrand48();
      lobby::setUpFirstStart(MyInfo, static_cast<long>(now()), firstDraw, secondDraw);
      bonus.bonusStar = 1.0f;
      // On disk at once: the identifier and the starting totals are the player's from now on.
      // A pack bought before there was a record waited for this one; it is credited now and
      // read back at the next frame.
      saveRecord();
      app::creditPendingPurchases(writableDirectory());
      getClicked(1, 0);
      break;
    }
    case records::ReadResult::Failed:
      // The file is there but unreadable. Writing a blank record over it would lose the
      // player's totals for good, so this visit saves nothing and plays nothing that would be
      // saved; the player is told why.
      showUnreadableRecord();
      break;
  }

  createSlider();
  createMachineList();
  createNameEntry();
  pendingSex = MyInfo.userSex;
  createBottomMenu();
  if (MyInfo.musicOn) services.audio.playMusic(lobby::kLobbyMusic, true);
  return true;
}

void HelloWorld::distrustRecord() {
  if (!std::isfinite(MyInfo.nextBonusTime)) {
    engine::log("HelloWorld: nextBonusTime %f is not a time; the bonus is due now",
                MyInfo.nextBonusTime);
    MyInfo.nextBonusTime = 0.0;
  }
}

void HelloWorld::createBottomMenu() {
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  for (const MenuButton& button : kBottomMenu) {
    auto item = engine::MenuItemImage::create(
        button.up, button.down,
        [this, handler = button.handler](engine::MenuItemImage&) { (this->*handler)(); });
    if (!item) continue;
    item->setAnchorPoint(kAnchorBottomLeft);
    item->setPosition(button.position);
    items.push_back(std::move(item));
  }
  auto menu = engine::Menu::create(std::move(items));
  if (!menu) return;
  menu->setPosition(0, 0);
  addChild(menu, kMenuZ);
}

void HelloWorld::createSlider() {
  slider = engine::Slider::create(lobby::kSliderTrack, lobby::kSliderProgress, lobby::kSliderThumb);
  slider->setRange(0.f, 1.f);
  slider->setAnchorPoint(kAnchorCenter);
  slider->setPosition(lobby::kSliderPosition);
  slider->setValue(lobby::kSliderStart);
  slider->setTag(lobby::kSliderTag);
  slider->setValueChangedCallback([this](engine::Slider& sender) { sliderChanged(sender); });
  slider->setVisible(false);
  addChild(slider);
  options.attachSlider(slider.get());
}

void HelloWorld::sliderChanged(engine::Slider& sender) {
  if (sender.tag() != lobby::kSliderTag || leaving_ || !playable()) return;
  options.sliderChanged(sender.value(), MyInfo);
}

void HelloWorld::createMachineList() {
  tableView = engine::TableView::create(this, {lobby::kListWidth, lobby::kListHeight});
  tableView->setDirection(engine::ScrollDirection::Vertical);
  tableView->setFillOrder(engine::FillOrder::TopDown);
  tableView->setDelegate(this);
  tableView->setPosition(lobby::kListPosition);
  addChild(tableView);
  tableView->reloadData();
}

int HelloWorld::cellCount(engine::TableView&) {
  return lobby::kMachineCellCount;
}

engine::Size HelloWorld::cellSize(engine::TableView&, int) {
  return {lobby::kCellWidth, lobby::kCellHeight};
}

std::shared_ptr<engine::TableViewCell> HelloWorld::cellAt(engine::TableView& view, int index) {
  if (index < 0 || index >= lobby::kMachineCellCount) return nullptr;
  char number[16];
  std::snprintf(number, sizeof number, "%d", index + 1);

  // A reused cell gets the picture of its new index in place of the old one, so its pictures
  // never pile up however often the list scrolls.
  auto cell = view.dequeueCell();
  if (!cell) {
    cell = engine::create<engine::TableViewCell>();
    auto label = engine::Label::createTTF(number, "Arial", 15);
    label->setColor(engine::kWhite);
    label->setAnchorPoint(kAnchorBottomLeft);
    label->setPosition(10, 25);
    cell->addChild(label, 1, lobby::kCellNumberTag);
  } else if (auto label = std::dynamic_pointer_cast<engine::Label>(
                 cell->childByTag(lobby::kCellNumberTag))) {
    label->setString(number);
  }
  cell->removeChildByTag(lobby::kCellPictureTag);
  auto picture = engine::Sprite::create(lobby::kMachineCells[index].picture);
  picture->setAnchorPoint(kAnchorBottomLeft);
  picture->setPosition(0, 0);
  picture->setScale(lobby::kCellPictureScale);
  cell->addChild(picture, 0, lobby::kCellPictureTag);
  return cell;
}

void HelloWorld::cellTouched(engine::TableView&, engine::TableViewCell& cell) {
  machineCellTouched(cell.index());
}

void HelloWorld::createNameEntry() {
  editBox = engine::EditBox::create(lobby::kNameEntrySize, lobby::kNameEntryBackground);
  editBox->setAnchorPoint(kAnchorBottomLeft);
  editBox->setPosition(lobby::kNameEntryPosition);
  editBox->setFont(lobby::kNameEntryFont, lobby::kNameEntryFontSize);
  editBox->setFontColor(engine::kBlack);
  editBox->setPlaceholderFontColor({166, 166, 166});
  editBox->setMaxLength(static_cast<int>(lobby::kNameMaxCharacters));
  editBox->setReturnKey(engine::ReturnKey::Done);
  editBox->setDelegate(this);
  editBox->setVisible(false);
  addChild(editBox, kNameEntryZ);
}

void HelloWorld::editingBegan(engine::EditBox& box) {
  engine::log("editBox %p DidBegin !", static_cast<void*>(&box));
}

void HelloWorld::editingEnded(engine::EditBox& box) {
  engine::log("editBox %p DidEnd !", static_cast<void*>(&box));
}

void HelloWorld::textChanged(engine::EditBox& box, const std::string& text) {
  engine::log("editBox %p TextChanged, text: %s ", static_cast<void*>(&box), text.c_str());
  if (&box != editBox.get()) return;
  // `text` is the box's own: take what fits before putting it back into the box.
  const std::string kept(lobby::nameThatFits(text));
  if (kept.size() != text.size()) {
    engine::log("HelloWorld: the name field holds %zu bytes; the entry keeps \"%s\"",
                lobby::kNameMaxBytes, kept.c_str());
    box.setText(kept);
  }
  records::setFieldText(typedName, kept);
}

void HelloWorld::returned(engine::EditBox& box) {
  engine::log("editBox %p was returned !", static_cast<void*>(&box));
}

// ---- the frame --------------------------------------------------------------------------------

void HelloWorld::draw(engine::Canvas& canvas) {
  // A lobby that has handed over leaves the purchase to the next scene, which read the record.
  if (!leaving_ && g_iInAppPurchasesDone.exchange(0) != 0) {
    engine::log("HelloWorld: a purchase was credited; reading the record again");
    if (recordSync_.readBack(operation, MyInfo)) distrustRecord();
  }

  engine::DrawOptions back;
  back.scale = {1.f, 0.91f};
  canvas.sprite("lobby_back.jpg", {0, 0}, kAnchorBottomLeft, back);
  sprite(canvas, "lobby_bonus_up.png", {488, 96});
  sprite(canvas, "lobby_bonus_bar.png", {488, 96});
  sprite(canvas, "lobby_bonus_timebar.png", {488, 96});
  sprite(canvas, "sgame.png", {150, 960});

  canvas.bmLabel("arial.fnt", commaprint(static_cast<std::uint32_t>(MyInfo.gold)), {690, 1062},
                 kTotalsAnchor, kYellow, kTotalsScale, kTotalsBox);
  canvas.bmLabel("arial.fnt", commaprint(static_cast<std::uint32_t>(MyInfo.coin)), {340, 1062},
                 kTotalsAnchor, kYellow, kTotalsScale, kTotalsBox);

  countdown_ = bonus.countdown(MyInfo.nextBonusTime, now());
  if (bonus.bonusSeconds <= 0) engine::log("time:CollectBonusFlag");
  canvas.label("Arial", 27, countdown_.hours, {555, 130}, kAnchorCenter, engine::kBlack);
  canvas.label("Arial", 27, countdown_.minutes, {594, 130}, kAnchorCenter, engine::kBlack);
  canvas.label("Arial", 27, countdown_.seconds, {629, 130}, kAnchorCenter, engine::kBlack);

  if (bonus.CollectBonusFlag) drawCollectBonusStar(canvas);
  // A lobby that has handed over counts no more gold in: what it had counted is what it saved.
  if (bonus.collectingBonus && !leaving_) drawCollectBonus(canvas);
  if (optionPopupOpen) drawOption(canvas);
  if (exitPopupOpen) drawGameExit(canvas);
  if (giftPopupOpen) drawGift(canvas);
  if (buyPopupOpen) drawBuy(canvas);
}

void HelloWorld::drawCollectBonusStar(engine::Canvas& canvas) {
  bonus.pulseStar();
  engine::DrawOptions star;
  star.scale = {bonus.bonusStar, bonus.bonusStar};
  canvas.sprite("stars.png", {640, 180}, kAnchorCenter, star);
  engine::log("bonusStar=%f", static_cast<double>(bonus.bonusStar));
}

void HelloWorld::drawCollectBonus(engine::Canvas& canvas) {
  const bool countingIn = bonus.bonusPayout > 0;
  const float scale = bonus.stepCollect(MyInfo.gold);
  // The whole bonus is in: it is the player's, whatever happens to the game now.
  if (countingIn && bonus.bonusPayout <= 0) saveRecord();
  engine::DrawOptions text;
  text.scale = {scale, scale};
  canvas.label("Arial", 30, "Gold +1000", {600, 195}, kAnchorCenter, kYellow, text);
}

void HelloWorld::drawOption(engine::Canvas& canvas) {
  options.draw(canvas, MyInfo);
}

void HelloWorld::drawGameExit(engine::Canvas& canvas) {
  sprite(canvas, "minigame01_pop.png", {50, 360});
  sprite(canvas, "minigame01_badback.png", {75, 510});
  sprite(canvas, "popup_closedown.png", {620, 750});
  sprite(canvas, "minigame01_ntimeup.png", {250, 390});
  canvas.bmLabel("yang.fnt", "Thank you very much for palying our", {350, 680}, kAnchorCenter,
                 kExitGold);
  canvas.bmLabel("yang.fnt", "Tindar Els Game.", {350, 640}, kAnchorCenter, kExitGold);
  canvas.bmLabel("yang.fnt", "Do you like to exit game for NextTime?", {365, 540}, kAnchorCenter,
                 engine::kWhite);
}

void HelloWorld::drawGift(engine::Canvas& canvas) {
  profile.draw(canvas, MyInfo);
}

void HelloWorld::drawBuy(engine::Canvas& canvas) {
  lobby::drawShop(canvas);
}

// ---- touches and keys -------------------------------------------------------------------------

void HelloWorld::onTouchBegan(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;
  if (leaving_ || !lobby::kPopupCloseBox.contains(p.x, p.y)) return;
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
    return;
  }
  updateList();
}

void HelloWorld::onTouchMoved(const engine::Touch& touch) {
  engine::log("%f,%f", static_cast<double>(touch.location.x),
              static_cast<double>(touch.location.y));
}

void HelloWorld::onTouchEnded(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;
  if (leaving_) return;

  if (bonus.CollectBonusFlag && lobby::kCollectBonusArea.contains(p.x, p.y)) {
    if (!playable()) return showUnreadableRecord();
    bonus.collect();
    BonusTimeStart();
    app::playEffect(MyInfo.effectOn, "battleMode.mp3");
    return;
  }

  if (buyPopupOpen) {
    if (const std::optional<int> row = lobby::shopRowAt(p.x, p.y)) {
      // A pack bought now could not be credited to a file that cannot be read.
      if (!playable()) return showUnreadableRecord();
      // The file holds the latest totals before the store runs: the purchase credits the file.
      saveRecord();
      engine::log("tempPosY=%d", *row);
      Set(*row);
      return;
    }
  }

  if (optionPopupOpen) {
    if (!playable() && lobby::optionsControlAt(p.x, p.y) != lobby::OptionsControl::None) {
      return showUnreadableRecord();
    }
    if (options.touchEnded(p, MyInfo).control != lobby::OptionsControl::None) return;
  }

  if (exitPopupOpen) {
    if (lobby::kExitYesArea.contains(p.x, p.y)) {
      menuCloseCallback();
      saveRecord();
      return;
    }
    if (lobby::kExitCloseArea.contains(p.x, p.y)) {
      exitPopupOpen = false;
      updateList();
      return;
    }
  }

  if (giftPopupOpen) profileTouchEnded(p);
}

void HelloWorld::profileTouchEnded(engine::Vec2 p) {
  switch (profile.controlAt(p)) {
    case lobby::ProfileControl::Sex:
      pendingSex = 0;
      break;
    case lobby::ProfileControl::Confirm:
      if (!playable()) return showUnreadableRecord();
      confirmProfile();
      break;
    case lobby::ProfileControl::None:
      break;
  }
}

void HelloWorld::confirmProfile() {
  if (!profile.confirm(MyInfo, records::fieldText(typedName), pendingSex)) return;
  saveRecord();
  engine::showMessageBox(lobby::kRegistered, lobby::kRegisteredTitle);
  getClicked(static_cast<int>(protocol::UserInfoStatus::Profile), 0);
  menuGiftCallback();
}

void HelloWorld::onBackKey() {
  engine::log("BACK clicked!");
  if (leaving_ || anyPopupOpen() || bonus.CollectBonusFlag || bonus.collectingBonus) return;
  exitPopupOpen = true;
  updateList();
}

bool HelloWorld::anyPopupOpen() const {
  return buyPopupOpen || giftPopupOpen || optionPopupOpen;
}

// ---- menu handlers ----------------------------------------------------------------------------

void HelloWorld::menuBattleCallback() {
  if (exitPopupOpen || leaving_) return;
  if (!playable()) return showUnreadableRecord();
  const bool changed = leave({app::SceneId::BattleMode, lobby::kLobbyFadeSeconds, "btnone.mp3",
                              MyInfo.effectOn != 0, [this] { saveRecord(); }});
  if (changed) hideAndRemoveBanner();
}

void HelloWorld::menuMoreGameCallback() {
  if (exitPopupOpen || leaving_) return;
  leave({app::SceneId::MoreGame, lobby::kLobbyFadeSeconds, "btnone.mp3", MyInfo.effectOn != 0,
         [this] { saveRecord(); }});
}

void HelloWorld::menuBuyCallback() {
  if (leaving_) return;
  buyPopupOpen = !buyPopupOpen;
  if (buyPopupOpen) {
    optionPopupOpen = false;
    giftPopupOpen = false;
    showSlider(false);
    showNameEntry(false);
  }
  updateList();
  app::playEffect(MyInfo.effectOn, "btnone.mp3");
}

void HelloWorld::menuGiftCallback() {
  if (leaving_) return;
  giftPopupOpen = !giftPopupOpen;
  if (giftPopupOpen) {
    optionPopupOpen = false;
    buyPopupOpen = false;
    showSlider(false);
    showNameEntry(true);
    if (editBox) editBox->setPlaceholder(records::fieldText(MyInfo.userName));
  } else {
    showNameEntry(false);
  }
  updateList();
  app::playEffect(MyInfo.effectOn, "btnone.mp3");
}

void HelloWorld::menuOptionCallback() {
  if (leaving_) return;
  optionPopupOpen = !optionPopupOpen;
  if (optionPopupOpen) {
    showSlider(true);
    const float value = options.open(MyInfo);
    if (slider) {
      slider->setValue(value);
      // With nothing to spread the slider stands still in the middle.
      slider->setEnabled(options.exchange().usable && playable());
    }
    giftPopupOpen = false;
    buyPopupOpen = false;
    showNameEntry(false);
  } else {
    showSlider(false);
    saveRecord();
  }
  updateList();
  app::playEffect(MyInfo.effectOn, "btnone.mp3");
}

bool HelloWorld::leave(const app::SceneChange& change) {
  const bool changed = app::changeScene(change);
  if (changed) leaving_ = true;
  return changed;
}

void HelloWorld::menuCloseCallback() {
  if (engine::Director* director = engine::Director::current()) director->end();
}

void HelloWorld::CasinoSlotsCallback() {
  casinoSlotAsked_ = leave({app::SceneId::CasinoSlot, 0.f, "btndouble.mp3", MyInfo.effectOn != 0,
                            [this] { saveRecord(); }});
}

void HelloWorld::machineCellTouched(int index) {
  engine::log("cell touched at index: %i", index);
  // One machine per visit: a second cell touched after the first asked for its machine would
  // leave its pick in g_Index for the next machine to find.
  if (leaving_ || index < 0 || index >= lobby::kMachineCellCount) return;
  const int machine = lobby::kMachineCells[index].machine;
  if (machine == 0) return;
  if (!playable()) return showUnreadableRecord();
  g_Index = machine;
  engine::log("oK");
  CasinoSlotsCallback();
  saveRecord();
  if (casinoSlotAsked_) hideAndRemoveBanner();
}

// ---- the bonus, the record, the server, the host ----------------------------------------------

void HelloWorld::BonusTimeStart() {
  MyInfo.nextBonusTime = lobby::nextBonusTimeFrom(now());
  saveRecord();
}

void HelloWorld::saveRecord() {
  recordSync_.save(operation, MyInfo);
}

void HelloWorld::applicationWillTerminate() {
  saveRecord();
}

bool HelloWorld::playable() const {
  return recordSync_.mayWrite();
}

void HelloWorld::showUnreadableRecord() {
  engine::log("HelloWorld: the player record cannot be read; nothing is played or saved");
  engine::showMessageBox(lobby::kRecordUnreadable, lobby::kRecordUnreadableTitle);
}

void HelloWorld::getClicked(int status, int value) {
  if (!app::hasServices()) return;
  const app::Services& services = app::services();
  auto url = protocol::userInfoUrl(services.settings.serverUrl, MyInfo, status, value);
  if (!url) return;
  protocol::sendGameRequest(
      services.http, std::move(*url), services.playerKey, shared_from_this(),
      [this](const engine::HttpResponse& response) { onGetFinished(&response); });
}

void HelloWorld::onGetFinished(const engine::HttpResponse* response) {
  protocol::onUserInfoReply(response);
}

std::string HelloWorld::commaprint(std::uint32_t value) {
  return records::CommaPrint(value);
}

void HelloWorld::Set(int index) {
  func1(index);
}

void HelloWorld::func1(int index) {
  app::startPackPurchase(index);
}

void HelloWorld::OpenUrl(std::string_view url) {
  app::openUrl(url);
}

// ---- children ---------------------------------------------------------------------------------

void HelloWorld::updateList() {
  if (tableView) tableView->setVisible(!anyPopupOpen() && !exitPopupOpen);
}

void HelloWorld::showSlider(bool shown) {
  if (slider) slider->setVisible(shown);
}

void HelloWorld::showNameEntry(bool shown) {
  if (editBox) editBox->setVisible(shown);
}

void HelloWorld::hideAndRemoveBanner() {
  if (auto banner = std::dynamic_pointer_cast<lobby::BannerNode>(childByTag(lobby::kBannerTag))) {
    banner->hide();
    removeChild(banner.get());
  }
}

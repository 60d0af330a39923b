#include "battle/BattleMode.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "app/Globals.h"
#include "app/HostCalls.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "battle/logic/BattleTable.h"
#include "battle/logic/KeptBattle.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Sprite.h"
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
#include "records/Ledger.h"

namespace {

using engine::kAnchorBottomLeft;
using engine::kAnchorCenter;

constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Vec2 kLeftMiddle{0.f, 0.5f};
constexpr engine::Vec2 kRightMiddle{1.f, 0.5f};
constexpr engine::TextBox kTotalsBox{40.f, 0.f, engine::TextAlign::Right};
constexpr engine::TextBox kCellAmountBox{40.f, 0.f, engine::TextAlign::Left};
constexpr float kTotalsScale = 1.2f;

struct MenuButton {
  const char* up;
  const char* down;
  engine::Vec2 position;
  engine::Vec2 scale;
  void (BattleMode::*handler)();
};

constexpr MenuButton kMenu[] = {
    {"lobby_buy_up.png", "lobby_buy_down.png", {218, 96}, {1, 1}, &BattleMode::menuBuyCallback},
    {"lobby_moregame_up.png",
     "lobby_moregame_down.png",
     {0, 0},
     {1, 1},
     &BattleMode::menuMoreGameCallback},
    {"Profile_up.png", "Profile_down.png", {218, 0}, {1, 1}, &BattleMode::menuGiftCallback},
    {"lobby_option_up.png",
     "lobby_option_down.png",
     {488, 0},
     {1, 1},
     &BattleMode::menuOptionCallback},
    {"main_lobbuy_up.png",
     "main_lobbuy_down.png",
     {-5, 93},
     {2.2f, 1.7f},
     &BattleMode::menuLobbyCallback},
    {"rank_up.png", "rank_down.png", {488, 96}, {1, 1}, &BattleMode::menuRankingCallback},
};

constexpr std::string_view kKeptTitle = "Battle";
constexpr std::string_view kKeptRunning =
    "You have a battle in progress. Press START to go back to it.";
constexpr std::string_view kKeptClosing =
    "Your last battle is being closed. Please try again in a moment.";
constexpr std::string_view kKeptRefunded =
    "Your last battle could not be opened on the game server. Your buy-in has been given back.";

constexpr int kMenuZ = 3;
constexpr int kNameEntryZ = 2;
constexpr int kCellMenuZ = 2;
constexpr engine::Vec2 kCellMenuPosition{470, 80};

std::shared_ptr<engine::Label> cellLabel(std::shared_ptr<engine::Label> label, engine::Vec2 at,
                                         engine::Vec2 anchor) {
  label->setAnchorPoint(anchor);
  label->setPosition(at);
  label->setColor(kYellow);
  return label;
}

}  // namespace

std::shared_ptr<engine::Scene> BattleMode::scene() {
  return engine::createScene<BattleMode>();
}

BattleMode::~BattleMode() {
  if (tableView) {
    tableView->setDataSource(nullptr);
    tableView->setDelegate(nullptr);
  }
  if (editBox) editBox->setDelegate(nullptr);
  if (slider) slider->setValueChangedCallback(nullptr);
}

std::string BattleMode::writableDirectory() {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

// ---- creation ---------------------------------------------------------------------------------

bool BattleMode::init() {
  if (!engine::Director::current() || !app::hasServices()) {
    engine::log("BattleMode: no director or no game services; the battle lobby cannot start");
    return false;
  }
  if (!Layer::init()) return false;
  setTouchEnabled(true);

  // A missing file leaves the blank record: the main lobby creates the record, never this one.
  MyInfo = {};
  recordSync_.readAtCreation(operation, MyInfo);
  engine::log("init;MyInfo.Gold=%d", MyInfo.gold);

  createSlider();
  createBattleList();
  createNameEntry();
  pendingSex = MyInfo.userSex;
  createMenu();
  if (MyInfo.musicOn) app::services().audio.playMusic(battle::kBattleLobbyMusic, true);
  findKeptBattle();
  return true;
}

void BattleMode::createSlider() {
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

void BattleMode::sliderChanged(engine::Slider& sender) {
  if (sender.tag() != lobby::kSliderTag) return;
  options.sliderChanged(sender.value(), MyInfo);
}

void BattleMode::createBattleList() {
  tableView = engine::TableView::create(this, battle::kBattleListSize);
  tableView->setDirection(engine::ScrollDirection::Vertical);
  tableView->setFillOrder(engine::FillOrder::TopDown);
  tableView->setDelegate(this);
  tableView->setPosition(battle::kBattleListPosition);
  addChild(tableView);
  tableView->reloadData();
}

void BattleMode::createNameEntry() {
  editBox = engine::EditBox::create(lobby::kNameEntrySize, lobby::kNameEntryBackground);
  editBox->setAnchorPoint(kAnchorBottomLeft);
  editBox->setPosition(lobby::kNameEntryPosition);
  editBox->setFont(lobby::kNameEntryFont, lobby::kNameEntryFontSize);
  editBox->setFontColor(engine::kBlack);
  editBox->setPlaceholderFontColor({166, 166, 166});
  editBox->setPlaceholder(records::fieldText(MyInfo.userName));
  editBox->setMaxLength(static_cast<int>(lobby::kNameMaxCharacters));
  editBox->setReturnKey(engine::ReturnKey::Done);
  editBox->setDelegate(this);
  editBox->setVisible(false);
  addChild(editBox, kNameEntryZ);
}

void BattleMode::createMenu() {
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  for (const MenuButton& button : kMenu) {
    auto item = engine::MenuItemImage::create(
        button.up, button.down,
        [this, handler = button.handler](engine::MenuItemImage&) { (this->*handler)(); });
    if (!item) continue;
    item->setAnchorPoint(kAnchorBottomLeft);
    item->setPosition(button.position);
    item->setScaleX(button.scale.x);
    item->setScaleY(button.scale.y);
    items.push_back(std::move(item));
  }
  auto menu = engine::Menu::create(std::move(items));
  if (!menu) return;
  menu->setPosition(0, 0);
  addChild(menu, kMenuZ);
}

// ---- the battle list --------------------------------------------------------------------------

int BattleMode::cellCount(engine::TableView&) {
  return battle::kBattleRowCount;
}

engine::Size BattleMode::cellSize(engine::TableView&, int) {
  return battle::kBattleCellSize;
}

std::shared_ptr<engine::TableViewCell> BattleMode::cellAt(engine::TableView& view, int index) {
  if (!battle::battleRow(index)) return nullptr;
  auto cell = view.dequeueCell();
  if (cell) {
    // A reused cell starts empty, so its labels never pile up however often the list scrolls.
    cell->removeAllChildren();
  } else {
    cell = engine::create<engine::TableViewCell>();
  }
  fillCell(*cell, index);
  return cell;
}

void BattleMode::fillCell(engine::TableViewCell& cell, int index) {
  const battle::BattleRow row = *battle::battleRow(index);

  auto back = engine::Sprite::create("battle_gameslot.png");
  back->setAnchorPoint(kAnchorBottomLeft);
  back->setPosition(0, 0);
  cell.addChild(back, 0, battle::kCellBackTag);

  // The button asks its cell for the index when pressed: a reused cell starts the battle it
  // shows now.
  engine::TableViewCell* owner = &cell;
  auto start = engine::MenuItemImage::create(
      "battle_startup.png", "battle_startdown.png",
      [this, owner](engine::MenuItemImage&) { menuSlotBattleCallback(owner->index()); });
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  if (start) items.push_back(std::move(start));
  if (auto menu = engine::Menu::create(std::move(items))) {
    menu->setPosition(kCellMenuPosition);
    cell.addChild(menu, kCellMenuZ);
  }

  if (const char* theme = battle::themePicture(row.symbolType)) {
    auto picture = engine::Sprite::create(theme);
    picture->setAnchorPoint(kAnchorBottomLeft);
    picture->setPosition(30, 190);
    cell.addChild(picture, 0, battle::kCellThemeTag);
  }

  cell.addChild(cellLabel(engine::Label::createBM(CommaPrint(static_cast<std::uint32_t>(row.buyIn)),
                                                  "arial.fnt", kCellAmountBox),
                          {120, 150}, kLeftMiddle));
  cell.addChild(
      cellLabel(engine::Label::createBM(CommaPrint(static_cast<std::uint32_t>(row.totalPrize)),
                                        "arial.fnt", kCellAmountBox),
                {190, 100}, kLeftMiddle));
  cell.addChild(cellLabel(engine::Label::createTTF(std::to_string(row.players), "Arial", 35),
                          {190, 55}, kLeftMiddle));

  for (int p = 0; p < row.places; ++p) {
    const float y = 320.f - 40.f * static_cast<float>(p);
    const auto place = static_cast<std::size_t>(p);
    cell.addChild(cellLabel(engine::Label::createTTF(battle::kPlaceNames[place], "Arial Bold", 30),
                            {450, y}, kRightMiddle),
                  0, battle::kCellPlaceTag);
    cell.addChild(
        cellLabel(engine::Label::createTTF(
                      CommaPrint(static_cast<std::uint32_t>(row.prizes[place])), "Arial", 30),
                  {600, y}, kRightMiddle),
        0, battle::kCellPrizeTag);
  }
}

void BattleMode::cellTouched(engine::TableView&, engine::TableViewCell& cell) {
  engine::log("cell touched at index: %i", cell.index());
}

void BattleMode::menuSlotBattleCallback(int index) {
  engine::log("menu click cell index : %d", index);
  const std::optional<int> number = battle::battleNumberOfRow(index);
  if (!number) return;
  // A second start in the same frame would build a second battle machine, charging again.
  if (leaving_) {
    engine::log("BattleMode: already on the way to the next scene; start ignored");
    return;
  }
  if (kept_ == battle::KeptBattle::Running) {
    kept_ = battle::keptBattle(keptRecord_, now());
    if (kept_ == battle::KeptBattle::Running) {
      // The machine entered without a pick resumes the battle the record keeps.
      engine::log("BattleMode: back into the kept battle");
      g_IndexCount = 0;
      leave({app::SceneId::SlotBattle, battle::kBattleFadeSeconds, nullptr, false,
             [this] { saveRecord(); }});
      return;
    }
  }
  if (kept_ == battle::KeptBattle::TimeOver) {
    // A new set-up would write over the battle before it is closed.
    if (!closePending_) closeKeptBattle();
    if (kept_ != battle::KeptBattle::None) engine::showMessageBox(kKeptClosing, kKeptTitle);
    return;
  }
  g_IndexCount = *number;
  // The battle machine charges the buy-in on the file: an exchange made here must be in it first.
  leave({app::SceneId::SlotBattle, battle::kBattleFadeSeconds, nullptr, false,
         [this] { saveRecord(); }});
}

// ---- the kept battle -------------------------------------------------------------------------

double BattleMode::now() const {
  engine::Director* director = engine::Director::current();
  return director ? director->clock().now() : 0.0;
}

void BattleMode::findKeptBattle() {
  kept_ = battle::KeptBattle::None;
  keptRecord_ = {};
  if (!operation.readBattleFile(keptRecord_)) return;
  kept_ = battle::keptBattle(keptRecord_, now());
  switch (kept_) {
    case battle::KeptBattle::None:
      break;
    case battle::KeptBattle::Running:
      engine::log("BattleMode: a battle is in progress (score %d); a start resumes it",
                  keptRecord_.gold);
      engine::showMessageBox(kKeptRunning, kKeptTitle);
      break;
    case battle::KeptBattle::TimeOver:
      engine::log("BattleMode: a battle kept at the game's end is over; closing it");
      closeKeptBattle();
      break;
  }
}

void BattleMode::closeKeptBattle() {
  if (records::fieldText(keptRecord_.uniqueID).empty()) return refundKeptBattle();

  // The entry first, so a ranking screen opened before the server answers lists it; the record
  // stays kept until the server has the final score, and a second try finds the entry there.
  if (keptRecord_.gold > 0) {
    records::_rankingResult history{};
    const records::ReadResult read = operation.read(history);
    if (read == records::ReadResult::Failed) {
      // Writing over a history that is there but unreadable would lose every battle in it.
      engine::log("BattleMode: the battle history could not be read; the kept battle stays");
      return;
    }
    if (battle::addKeptBattleOnce(keptRecord_, history) &&
        !operation.saveRankingInfoResultFile(history)) {
      engine::log("BattleMode: the battle history could not be saved; the kept battle stays");
      return;
    }
  }

  if (!app::hasServices()) return;
  const app::Services& services = app::services();
  records::_Battletag closing = keptRecord_;
  closing.status = static_cast<int>(protocol::BattleStatus::Close);
  auto url =
      protocol::battleRequestUrl(services.settings.serverUrl, closing, MyInfo, closing.status);
  if (!url) return;
  closePending_ = true;
  protocol::sendGameRequest(
      services.http, std::move(*url), services.playerKey, shared_from_this(),
      [this](const engine::HttpResponse& response) {
        keptBattleCloseAnswered(protocol::openGameReply(&response).has_value());
      });
}

void BattleMode::keptBattleCloseAnswered(bool taken) {
  closePending_ = false;
  if (!taken) {
    engine::log("BattleMode: the game server did not take the close; the battle stays kept");
    return;
  }
  // The file, not the copy: only the battle that was closed loses its kept state.
  records::_Battletag onFile{};
  if (operation.readBattleFile(onFile) && battle::sameBattle(onFile, keptRecord_) &&
      battle::keptBattle(onFile, now()) != battle::KeptBattle::None) {
    battle::markKeptBattleClosed(onFile);
    if (!operation.saveBattleFile(onFile)) {
      engine::log("BattleMode: the closed battle could not be saved; it stays kept");
      return;
    }
  }
  battle::markKeptBattleClosed(keptRecord_);
  kept_ = battle::KeptBattle::None;
  engine::log("BattleMode: the kept battle is closed");
}

void BattleMode::refundKeptBattle() {
  // The refund must reach the player's file before the battle stops being kept.
  if (!recordSync_.mayWrite()) {
    engine::log("BattleMode: the player record is not readable; the kept battle stays");
    return;
  }
  engine::log("BattleMode: the kept battle was never opened on the server; buy-in given back");
  records::ledger::change(MyInfo.gold, records::Account::Gold, keptRecord_.buyIn,
                          records::Cause::Refund, "kept battle not opened on the server");
  saveRecord();
  keptRecord_.buyIn = 0;
  battle::markKeptBattleClosed(keptRecord_);
  operation.saveBattleFile(keptRecord_);
  kept_ = battle::KeptBattle::None;
  engine::showMessageBox(kKeptRefunded, kKeptTitle);
}

// ---- the name entry ---------------------------------------------------------------------------

void BattleMode::editingBegan(engine::EditBox& box) {
  engine::log("editBox %p DidBegin !", static_cast<void*>(&box));
}

void BattleMode::editingEnded(engine::EditBox& box) {
  engine::log("editBox %p DidEnd !", static_cast<void*>(&box));
}

void BattleMode::textChanged(engine::EditBox& box, const std::string& text) {
  engine::log("editBox %p TextChanged, text: %s ", static_cast<void*>(&box), text.c_str());
  if (&box != editBox.get()) return;
  const std::string kept(lobby::nameThatFits(text));
  if (kept.size() != text.size()) box.setText(kept);
  records::setFieldText(typedName, kept);
}

void BattleMode::returned(engine::EditBox& box) {
  engine::log("editBox %p was returned !", static_cast<void*>(&box));
}

// ---- the frame --------------------------------------------------------------------------------

void BattleMode::draw(engine::Canvas& canvas) {
  // A battle lobby that has handed over leaves the purchase to the next scene.
  if (!leaving_ && g_iInAppPurchasesDone.exchange(0) != 0) {
    engine::log("BattleMode: a purchase was credited; reading the record again");
    recordSync_.readBack(operation, MyInfo);
  }

  canvas.sprite("lobby_back.jpg", {0, 0}, kAnchorBottomLeft);
  canvas.sprite("sbattlegame.png", {50, 1050}, kAnchorBottomLeft);
  canvas.bmLabel("arial.fnt", CommaPrint(static_cast<std::uint32_t>(MyInfo.gold)), {690, 1163},
                 kRightMiddle, kYellow, kTotalsScale, kTotalsBox);
  canvas.bmLabel("arial.fnt", CommaPrint(static_cast<std::uint32_t>(MyInfo.coin)), {340, 1163},
                 kRightMiddle, kYellow, kTotalsScale, kTotalsBox);

  if (optionPopupOpen) drawOption(canvas);
  if (giftPopupOpen) drawGift(canvas);
  if (buyPopupOpen) drawBuy(canvas);
}

void BattleMode::drawOption(engine::Canvas& canvas) {
  options.draw(canvas, MyInfo);
}

void BattleMode::drawGift(engine::Canvas& canvas) {
  profile.draw(canvas, MyInfo);
}

void BattleMode::drawBuy(engine::Canvas& canvas) {
  lobby::drawShop(canvas);
}

// ---- touches ----------------------------------------------------------------------------------

void BattleMode::onTouchBegan(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;
  if (!lobby::kPopupCloseBox.contains(p.x, p.y)) return;
  if (buyPopupOpen) {
    buyPopupOpen = false;
  } else if (giftPopupOpen) {
    giftPopupOpen = false;
    if (editBox) editBox->setVisible(false);
  } else if (optionPopupOpen) {
    optionPopupOpen = false;
    if (slider) slider->setVisible(false);
    saveRecord();  // an exchange by the slider is the player's once the popup closes
  } else {
    return;
  }
  updateList();
}

void BattleMode::onTouchEnded(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;

  if (buyPopupOpen) {
    if (const std::optional<int> row = lobby::shopRowAt(p.x, p.y)) {
      // The purchase credits the file, so the file holds the latest totals first.
      saveRecord();
      engine::log("tempPosY+1=%d", *row + 1);
      app::startPackPurchase(*row);
      return;
    }
  }

  if (optionPopupOpen) {
    const lobby::OptionsTouch touched = options.touchEnded(p, MyInfo);
    if (touched.recordChanged) saveRecord();
    if (touched.control != lobby::OptionsControl::None) return;
  }

  if (giftPopupOpen && profile.controlAt(p) == lobby::ProfileControl::Confirm) confirmProfile();
}

void BattleMode::confirmProfile() {
  // No sex choice here: the profile keeps the sex read with the record.
  if (!profile.confirm(MyInfo, records::fieldText(typedName), pendingSex)) return;
  saveRecord();
  engine::showMessageBox(lobby::kRegistered, lobby::kRegisteredTitle);
  getClicked(static_cast<int>(protocol::UserInfoStatus::Profile), 0);
  menuGiftCallback();
}

// ---- menu handlers ----------------------------------------------------------------------------

void BattleMode::menuBuyCallback() {
  buyPopupOpen = !buyPopupOpen;
  if (buyPopupOpen) {
    optionPopupOpen = false;
    giftPopupOpen = false;
    if (slider) slider->setVisible(false);
    if (editBox) editBox->setVisible(false);
  }
  updateList();
  app::playEffect(MyInfo.effectOn, "btnone.mp3");
}

void BattleMode::menuGiftCallback() {
  giftPopupOpen = !giftPopupOpen;
  if (giftPopupOpen) {
    optionPopupOpen = false;
    buyPopupOpen = false;
    if (slider) slider->setVisible(false);
    if (editBox) {
      editBox->setVisible(true);
      editBox->setPlaceholder(records::fieldText(MyInfo.userName));
    }
  } else if (editBox) {
    editBox->setVisible(false);
  }
  updateList();
  app::playEffect(MyInfo.effectOn, "btnone.mp3");
}

void BattleMode::menuOptionCallback() {
  optionPopupOpen = !optionPopupOpen;
  if (optionPopupOpen) {
    const float value = options.open(MyInfo);
    if (slider) {
      slider->setVisible(true);
      slider->setValue(value);
      slider->setEnabled(options.exchange().usable);
    }
    giftPopupOpen = false;
    buyPopupOpen = false;
    if (editBox) editBox->setVisible(false);
  } else {
    if (slider) slider->setVisible(false);
    saveRecord();
  }
  updateList();
  app::playEffect(MyInfo.effectOn, "btnone.mp3");
}

void BattleMode::menuLobbyCallback() {
  leave({app::SceneId::HelloWorld, battle::kBattleFadeSeconds, "btnone.mp3", MyInfo.effectOn != 0,
         [this] { saveRecord(); }});
}

void BattleMode::menuMoreGameCallback() {
  leave({app::SceneId::MoreGame, battle::kBattleFadeSeconds, "btnone.mp3", MyInfo.effectOn != 0,
         [this] { saveRecord(); }});
}

void BattleMode::menuRankingCallback() {
  leave({app::SceneId::MyRankingInfo, battle::kBattleFadeSeconds, "btndone.mp3",
         MyInfo.effectOn != 0, [this] { saveRecord(); }});
}

void BattleMode::leave(const app::SceneChange& change) {
  if (leaving_) {
    engine::log("BattleMode: already on the way to the next scene");
    return;
  }
  if (app::changeScene(change)) leaving_ = true;
}

// ---- the record and the server ----------------------------------------------------------------

void BattleMode::saveRecord() {
  recordSync_.save(operation, MyInfo);
}

void BattleMode::getClicked(int status, int value) {
  if (!app::hasServices()) return;
  const app::Services& services = app::services();
  auto url = protocol::userInfoUrl(services.settings.serverUrl, MyInfo, status, value);
  if (!url) return;
  protocol::sendGameRequest(
      services.http, std::move(*url), services.playerKey, shared_from_this(),
      [this](const engine::HttpResponse& response) { onGetFinished(&response); });
}

void BattleMode::onGetFinished(const engine::HttpResponse* response) {
  protocol::onUserInfoReply(response);
}

std::string BattleMode::CommaPrint(std::uint32_t value) {
  return records::CommaPrint(value);
}

void BattleMode::updateList() {
  if (tableView) tableView->setVisible(!anyPopupOpen());
}

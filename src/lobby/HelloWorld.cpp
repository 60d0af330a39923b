#include "lobby/HelloWorld.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Globals.h"
#include "app/HostCalls.h"
#include "app/PurchaseCompletion.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/io/Log.h"
#include "lobby/Banner.h"
#include "lobby/logic/FirstStart.h"
#include "lobby/logic/HitAreas.h"
#include "protocol/GameReplies.h"
#include "records/Amounts.h"
#include "records/FieldText.h"

namespace {

using engine::kAnchorBottomLeft;
using engine::kAnchorCenter;

constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Color3B kExitGold{255, 200, 0};

constexpr lobby::LobbyForm kLobbyForm{
    .name = "HelloWorld",
    .screen = "lobby",
    .list = {.size = {550, 745}, .position = {85, 215}},
    .totalsY = 1062,
};
constexpr float kCellPictureScale = 1.35f;

constexpr lobby::MenuButton<HelloWorld> kBattleButton[] = {
    {"lobby_battle_up.png", "lobby_battle_down.png", {0, 96}, &HelloWorld::menuBattleCallback},
};

constexpr int kBannerZ = 2;

void sprite(engine::Canvas& canvas, const char* picture, engine::Vec2 lowerLeft) {
  canvas.sprite(picture, lowerLeft, kAnchorBottomLeft);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

bool HelloWorld::init() {
  if (!startLobby(kLobbyForm)) return false;
  // The banner comes first, so the name entry (added later at the same z-order) lies above it.
  if (auto banner = lobby::BannerNode::create(app::services().settings.adUnitId)) {
    addChild(banner, kBannerZ, lobby::kBannerTag);
    CXBuy::m_adView = banner;
  }
  srand48(static_cast<long>(now()));
  readOrCreateRecord();
  createChildren(menuOf(kBattleButton), {});
  return true;
}

void HelloWorld::readOrCreateRecord() {
  switch (readRecord()) {
    case records::ReadResult::Read:
      distrustRecord();
      if (bonus.atCreation(MyInfo.nextBonusTime, now())) BonusTimeStart();
      break;
    case records::ReadResult::Missing: {
      // The draws are taken one statement each: the identifier shows the first one first.
      const long firstDraw = lrand48();
      const long secondDraw = lrand48();
      idSecond_ = static_cast<long>(now());
      lobby::setUpFirstStart(MyInfo, idSecond_, firstDraw, secondDraw);
      bonus.bonusStar = 1.0f;
      // On disk at once: the identifier and the starting totals are the player's from now on.
      // A pack bought before there was a record waited for this one; it is credited now and
      // read back at the next frame.
      saveRecord();
      app::creditPendingPurchases(writableDirectory());
      reportFirstStart();
      break;
    }
    case records::ReadResult::Failed:
      // The file is there but unreadable. Writing a blank record over it would lose the
      // player's totals for good, so this visit saves nothing and plays nothing that would be
      // saved; the player is told why.
      showUnreadableRecord();
      break;
  }
}

void HelloWorld::reportFirstStart() {
  ++idTries_;
  getClicked(1, 0, [this](const engine::HttpResponse& reply) { firstStartAnswered(reply); });
}

void HelloWorld::firstStartAnswered(const engine::HttpResponse& reply) {
  if (!protocol::userIdTaken(reply)) return;
  const std::string refused(records::fieldText(MyInfo.userID));
  if (leaving()) {
    engine::logWarning(
        "HelloWorld: the server gives user ID %s to another player; the lobby has been left, so "
        "it is kept",
        refused.c_str());
    return;
  }
  if (idTries_ >= lobby::kFirstStartIdTries) {
    engine::logWarning(
        "HelloWorld: the server gives user ID %s to another player; %d IDs tried, it is kept",
        refused.c_str(), idTries_);
    return;
  }
  engine::logWarning("HelloWorld: the server gives user ID %s to another player; another is made",
                     refused.c_str());
  // Drawn at a later second than the refused one, looked at each frame until then.
  const long after = idSecond_;
  auto retry = std::make_shared<engine::Node::ScheduleId>();
  *retry = schedule([this, after, retry](float) {
    if (now() < static_cast<double>(after + 1)) return;
    unschedule(*retry);
    if (leaving()) return;
    const long firstDraw = lrand48();
    const long secondDraw = lrand48();
    idSecond_ = static_cast<long>(now());
    lobby::setUserId(MyInfo, idSecond_, firstDraw, secondDraw);
    engine::log("HelloWorld: new user ID %s", records::fieldText(MyInfo.userID).data());
    saveRecord();
    reportFirstStart();
  });
}

void HelloWorld::distrustRecord() {
  if (!std::isfinite(MyInfo.nextBonusTime)) {
    engine::logWarning("HelloWorld: nextBonusTime %f is not a time; the bonus is due now",
                       MyInfo.nextBonusTime);
    MyInfo.nextBonusTime = 0.0;
  }
}

// ---- the machine list -------------------------------------------------------------------------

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
  picture->setScale(kCellPictureScale);
  cell->addChild(picture, 0, lobby::kCellPictureTag);
  return cell;
}

void HelloWorld::cellTouched(engine::TableView&, engine::TableViewCell& cell) {
  machineCellTouched(cell.index());
}

void HelloWorld::machineCellTouched(int index) {
  engine::log("cell touched at index: %i", index);
  // One machine per visit: a second cell touched after the first asked for its machine would
  // leave its pick in g_Index for the next machine to find.
  if (leaving_ || index < 0 || index >= lobby::kMachineCellCount) return;
  const int machine = lobby::kMachineCells[index].machine;
  if (machine == 0) return;
  if (refusesPlay()) return;
  g_Index = machine;
  engine::log("oK");
  CasinoSlotsCallback();
  saveRecord();
  if (casinoSlotAsked_) hideAndRemoveBanner();
}

// ---- the frame --------------------------------------------------------------------------------

void HelloWorld::drawScreen(engine::Canvas& canvas) {
  engine::DrawOptions back;
  back.scale = {1.f, 0.91f};
  canvas.sprite("lobby_back.jpg", {0, 0}, kAnchorBottomLeft, back);
  sprite(canvas, "lobby_bonus_up.png", {488, 96});
  sprite(canvas, "lobby_bonus_bar.png", {488, 96});
  sprite(canvas, "lobby_bonus_timebar.png", {488, 96});
  sprite(canvas, "sgame.png", {150, 960});
  drawTotals(canvas);

  countdown_ = bonus.countdown(MyInfo.nextBonusTime, now());
  if (bonus.bonusSeconds <= 0) engine::logTrace("time:CollectBonusFlag");
  canvas.label("Arial", 27, countdown_.hours, {555, 130}, kAnchorCenter, engine::kBlack);
  canvas.label("Arial", 27, countdown_.minutes, {594, 130}, kAnchorCenter, engine::kBlack);
  canvas.label("Arial", 27, countdown_.seconds, {629, 130}, kAnchorCenter, engine::kBlack);

  if (bonus.CollectBonusFlag) drawCollectBonusStar(canvas);
  // A lobby that has handed over counts no more gold in: what it had counted is what it saved.
  if (bonus.collectingBonus && !leaving_) drawCollectBonus(canvas);
}

void HelloWorld::drawOwnPopups(engine::Canvas& canvas) {
  if (exitPopupOpen) drawGameExit(canvas);
}

void HelloWorld::drawCollectBonusStar(engine::Canvas& canvas) {
  bonus.pulseStar();
  engine::DrawOptions star;
  star.scale = {bonus.bonusStar, bonus.bonusStar};
  canvas.sprite("stars.png", {640, 180}, kAnchorCenter, star);
  engine::logTrace("bonusStar=%f", static_cast<double>(bonus.bonusStar));
}

void HelloWorld::drawCollectBonus(engine::Canvas& canvas) {
  // Noted before the step so that the save happens once, on the frame where the payout runs out.
  // If 10 is left before the step and 0 after it, the record is saved; the next frame starts at 0
  // and does not save.
  const bool countingIn = bonus.bonusPayout > 0;
  const float scale = bonus.stepCollect(MyInfo.gold);
  // The whole bonus is in: it is the player's, whatever happens to the game now.
  if (countingIn && bonus.bonusPayout <= 0) saveRecord();
  engine::DrawOptions text;
  text.scale = {scale, scale};
  canvas.label("Arial", 30, "Gold +1000", {600, 195}, kAnchorCenter, kYellow, text);
}

// Only paints. The touch areas kExitYesArea and kExitCloseArea are tested separately in
// onTouchEnded, so moving a picture here does not move the area that reacts.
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

// ---- touches and keys -------------------------------------------------------------------------

void HelloWorld::onTouchMoved(const engine::Touch& touch) {
  engine::logTrace("%f,%f", static_cast<double>(touch.location.x),
                   static_cast<double>(touch.location.y));
}

void HelloWorld::onTouchEnded(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;
  if (leaving_) return;

  if (bonus.CollectBonusFlag && lobby::kCollectBonusArea.contains(p.x, p.y)) {
    if (refusesPlay()) return;
    bonus.collect();
    BonusTimeStart();
    app::playEffect(MyInfo.effectOn, "battleMode.mp3");
    return;
  }

  if (buyPopupOpen && shopTouchEnded(p)) return;
  if (optionPopupOpen && optionsTouchEnded(p)) return;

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

void HelloWorld::onBackKey() {
  engine::log("BACK clicked!");
  // The exit question itself is not among these tests; pressing the key again while it shows just
  // sets the same flag once more.
  if (leaving_ || anyPopupOpen() || bonus.CollectBonusFlag || bonus.collectingBonus) return;
  exitPopupOpen = true;
  updateList();
}

// ---- the ways out -----------------------------------------------------------------------------

void HelloWorld::menuBattleCallback() {
  if (still() || holdsPlayer()) return;
  if (refusesPlay()) return;
  if (leaveTo(app::SceneId::BattleMode, "btnone.mp3")) hideAndRemoveBanner();
}

void HelloWorld::menuCloseCallback() {
  if (engine::Director* director = engine::Director::current()) director->end();
}

void HelloWorld::CasinoSlotsCallback() {
  // At once, without a fade; asked for whether or not a change is on its way already (the scene
  // flow refuses a second one).
  casinoSlotAsked_ = leave({app::SceneId::CasinoSlot, 0.f, "btndouble.mp3", MyInfo.effectOn != 0,
                            [this] { saveRecord(); }});
}

void HelloWorld::hideAndRemoveBanner() {
  // Finds the banner among the children by its tag. If it has already been removed, the lookup
  // gives null and the call does nothing.
  if (auto banner = std::dynamic_pointer_cast<lobby::BannerNode>(childByTag(lobby::kBannerTag))) {
    banner->hide();
    // The local pointer keeps the node alive until the end of this block. Because hide has already
    // cleared shown_, the destructor does not ask the host to hide the banner again.
    removeChild(banner.get());
  }
}

// ---- the bonus and the host -------------------------------------------------------------------

void HelloWorld::BonusTimeStart() {
  // Counted from now and not from the old due time, so missed bonuses do not pile up. One due at
  // 8:00 but collected at 9:30 makes the next one due at 13:30.
  MyInfo.nextBonusTime = lobby::nextBonusTimeFrom(now());
  saveRecord();
}

std::string HelloWorld::commaprint(std::uint32_t value) {
  return records::CommaPrint(value);
}

// Static, so starting a purchase cannot touch the record in memory. A credited pack shows up
// later, when draw finds g_iInAppPurchasesDone raised and reads the file again.
void HelloWorld::Set(int index) {
  func1(index);
}

void HelloWorld::func1(int index) {
  app::startPackPurchase(index);
}

void HelloWorld::OpenUrl(std::string_view url) {
  app::openUrl(url);
}

#include "battle/SlotBattle.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Globals.h"
#include "app/HostCalls.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "battle/logic/BattleClock.h"
#include "battle/logic/BattleClose.h"
#include "battle/logic/BattleOpening.h"
#include "battle/logic/BattleSetup.h"
#include "battle/logic/LiveStanding.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Touch.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"
#include "machine/MachinePopups.h"
#include "machine/PanelView.h"
#include "machine/Sea.h"
#include "machine/ShopPopup.h"
#include "machine/logic/WinPresentation.h"
#include "protocol/GameReplies.h"
#include "protocol/GameRequests.h"
#include "records/Amounts.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"

namespace {

using engine::Rect;
using engine::Vec2;
using machine::SlotState;

constexpr Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Color3B kGold{255, 200, 0};
constexpr engine::TextBox kFigureBox{40.f, 0.f, engine::TextAlign::Left};
constexpr float kStandingFontSize = 25.f;

constexpr float kLeaveFade = 0.8f;
constexpr int kBlinkFrames = 20;
// The battle machine's sea wraps earlier than the free-play one.
constexpr int kBattleSeaLastPicture = 215;

// Touch areas, open intervals (x from, y from, width, height).
constexpr Rect kDoubleArea{315, 90, 159, 100};          // 315..474 x 90..190
constexpr Rect kAutoSpinArea{215, 0, 100, 55};          // 215..315 x 0..55
constexpr Rect kCloseBattleArea{565, 1050, 50, 95};     // 565..615 x 1050..1145
constexpr Rect kLeaveYesArea{260, 800, 248, 70};        // 260..508 x 800..870
constexpr Rect kLeaveCloseArea{625, 1150, 50, 45};      // 625..675 x 1150..1195
constexpr Rect kPayTableArea{0, 730, 720, 455};         // 0..720 x 730..1185
constexpr Rect kNotEnoughLeaveArea{657, 1230, 53, 50};  // 657..710 x 1230..1280

using records::Account;
using records::Cause;

// The battle being opened on the game server. It outlives each machine screen: the answer may
// come while a bonus game is on screen, and the machine that comes back takes it from here.
battle::BattleOpening opening;

constexpr std::string_view kNotOpenedTitle = "Battle";
constexpr std::string_view kNotOpenedMessage =
    "The battle could not be opened on the game server. Your buy-in has been given back.";

// The battle record's own figures, as the machine holds them.
struct BattleFigures {
  int score = 0;
  int coins = 0;
  int spins = 0;
  int freeSpins = 0;
  int winGold = 0;
};

// Brings the record's figures to `to`, each change journaled: at a set-up as the new battle's
// start, otherwise as what play since the last write made of them.
void writeFigures(records::_Battletag& record, const BattleFigures& to, bool setUp,
                  std::string_view detail) {
  namespace ledger = records::ledger;
  ledger::set(record.gold, Account::BattleScore, to.score, setUp ? Cause::Start : Cause::Win,
              detail);
  ledger::set(record.battleCoin, Account::BattleCoins, to.coins,
              setUp ? Cause::Start : Cause::CoinDrop, detail);
  ledger::set(record.battleSpins, Account::BattleSpinCredits, to.spins,
              setUp ? Cause::Start : Cause::CoinBox, detail);
  ledger::set(record.freeSpins, Account::BattleFreeSpins, to.freeSpins,
              setUp ? Cause::Start : Cause::FreeSpin, detail);
  ledger::set(record.battleWinGold, Account::BattleWinGold, to.winGold,
              setUp ? Cause::Start : Cause::Win, detail);
}

Vec2 at(float x, float y) {
  return {x, y};
}

std::string amount(int value) {
  return records::CommaPrint(static_cast<std::uint32_t>(value));
}

}  // namespace

std::shared_ptr<engine::Scene> SlotBattle::scene() {
  return engine::createScene<SlotBattle>();
}

std::shared_ptr<SlotBattle> SlotBattle::create() {
  return engine::create<SlotBattle>();
}

// ---- Creation -------------------------------------------------------------------------------

bool SlotBattle::init() {
  if (!engine::Director::current()) {
    engine::log("SlotBattle: no director");
    return false;
  }
  setTouchEnabled(true);
  schedule([this](float dt) { OnTimer(dt); });
  srand48(static_cast<long>(now()));

  const records::FileOperation files(dataDir());
  recordSync.readAtCreation(files, MyInfo);
  files.readBattleFile(BattleInfo);

  IndexSelect();

  endTime = now() + battle::kBattleSeconds;
  // A battle set up here ends at the second its record names, so the record written at each
  // hand-over keeps naming the same battle.
  if (opening.concerns(BattleInfo) && !BattleInfo.Battle) endTime = BattleInfo.userStartTime;
  battleGold = 0;
  lastWin = 0;
  totalBet = 0;
  lineCount = BattleInfo.lineCount;
  betIndex = BattleInfo.Bet;

  loadCoinBox();
  restoreFromBonusGame();

  slot.selectMachine();
  ReelStripInit(BattleInfo.SymbolType);
  totalBet = slot.totalBet();

  // Without the auto-spin first: the battle request goes out before the first spin.
  const std::uint8_t autoSpin = BattleInfo.autoSpin;
  BattleInfo.autoSpin = 0;
  slot.enterPlay();
  BattleInfo.autoSpin = autoSpin;

  if (!notEnoughPopupOpen()) {
    // An identifier that came while a bonus game had the battle goes out with this request.
    adoptIdentifier();
    getClicked(BattleInfo.status);
    engine::log("status=%d ", BattleInfo.status);
  }
  rankingVisible = true;
  if (BattleInfo.autoSpin) menuSpinCallback();

  buildMenu();

  if (MyInfo.musicOn && app::hasServices()) {
    app::services().audio.playMusic("battleLobby.mp3", true);
  }
  return true;
}

void SlotBattle::IndexSelect() {
  if (const std::optional<battle::BattleSetup> setup = battle::battleSetup(g_IndexCount)) {
    char detail[32];
    std::snprintf(detail, sizeof detail, "battle %d", g_IndexCount);
    records::_Battletag fresh = battle::newBattleRecord(*setup, MyInfo, now());
    // The battle's own coin stock is in its record from the start, so every later change of it
    // is play.
    fresh.battleCoin = battle::kBattleCoinStock;
    writeFigures(BattleInfo, {0, fresh.battleCoin, 0, 0, 0}, true, detail);
    BattleInfo = fresh;
    // The new battle replaces any earlier one on file, also when the buy-in then fails.
    saveBattleRecord();
    if (MyInfo.gold < setup->buyIn) {
      engine::log("battle: gold %d below the buy-in %d", MyInfo.gold, setup->buyIn);
      slot.setNotEnoughPopupOpen(true);
      return;
    }
    records::ledger::change(MyInfo.gold, Account::Gold, -static_cast<std::int64_t>(setup->buyIn),
                            Cause::BuyIn, detail);
    // The record carries the buy-in from here on: a battle closed without any bonus game needs
    // it in its history entry as much as one that handed over.
    BattleInfo.buyIn = setup->buyIn;
    opening.begin(BattleInfo);
    savePlayerRecord();
    saveBattleRecord();
    play("btndouble.mp3");
  }
  g_IndexCount = 0;
  engine::log("battle->MyInfo.Gold=%d", MyInfo.gold);
}

void SlotBattle::loadCoinBox() {
  box.Init();
  box.coinStock = battle::kBattleCoinStock;
  box.stripScroll = 80 * static_cast<int>(lrand48() % 16);
  box.launchTick = static_cast<int>(lrand48() % 90);
}

void SlotBattle::restoreFromBonusGame() {
  if (!BattleInfo.Battle) return;
  box.spins = std::max(BattleInfo.battleSpins, 0);
  box.boxFreeSpins = std::max(BattleInfo.freeSpins, 0);
  box.coinStock = std::max(BattleInfo.battleCoin, 0);
  battleGold = BattleInfo.gold;
  endTime = BattleInfo.userStartTime;
  BattleInfo.Battle = 0;
  saveBattleRecord();
}

void SlotBattle::ReelStripInit(int symbolType) {
  multiplierStrip.init();
  strips.init(machine::machineInfo(symbolType));
}

void SlotBattle::buildMenu() {
  struct Button {
    const char* normal;
    const char* pressed;
    int x, y;
    void (SlotBattle::*action)();
  };
  const Button buttons[] = {
      {"main_paytable_up.png", "main_paytable_down.png", 115, 630,
       &SlotBattle::menuPayTableCallback},
      {"main_lobbuy_up.png", "main_lobbuy_down.png", 5, 645, &SlotBattle::menuLobbyCallback},
      {"main_maxbet_up.png", "main_maxbet_down.png", 210, 65, &SlotBattle::menuMaxBetCallback},
      {"main_spin_up.png", "main_spin_down.png", 320, 7, &SlotBattle::menuSpinCallback},
      {"main_line_up.png", "main_line_down.png", 460, 7, &SlotBattle::menuLineCallback},
      {"main_bet_up.png", "main_bet_down.png", 568, 7, &SlotBattle::menuBetCallback},
  };
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  for (const Button& b : buttons) {
    // The menu is this layer's child: the callbacks never outlive the layer.
    auto item = engine::MenuItemImage::create(
        b.normal, b.pressed,
        [this, action = b.action](engine::MenuItemImage&) { (this->*action)(); });
    item->setAnchorPoint(kLowerLeft);
    item->setPosition(static_cast<float>(b.x), static_cast<float>(b.y));
    items.push_back(std::move(item));
  }
  menu = engine::Menu::create(std::move(items));
  menu->setPosition(0, 0);
  addChild(menu, 2);
}

// ---- Timer ----------------------------------------------------------------------------------

void SlotBattle::OnTimer(float dt) {
  const machine::TimerStep step = slot.OnTimer(dt);
  if (step.coinBoxStep) box.CoinTimer();
  if (dt >= 4.f) {  // a pause of more than 3 whole seconds
    rankingVisible = true;
    BattleInfo.status = static_cast<int>(protocol::BattleStatus::Score);
  }
  serviceOpening();
}

bool SlotBattle::onScreen() const {
  return !notEnoughPopupOpen() && !closing && !handedOver && !refunded && !keptForNextStart;
}

void SlotBattle::serviceOpening() {
  if (!onScreen()) return;
  adoptIdentifier();
  switch (opening.next(BattleInfo, now())) {
    case battle::BattleOpening::Next::Send:
      getClicked(static_cast<int>(protocol::BattleStatus::Open));
      break;
    case battle::BattleOpening::Next::GiveUp:
      engine::log("battle: the battle could not be opened in %d attempts",
                  battle::BattleOpening::kMostAttempts);
      refundBuyIn();
      slot.goOutOfPlay();
      break;
    case battle::BattleOpening::Next::Nothing:
      break;
  }
}

void SlotBattle::adoptIdentifier() {
  if (!records::fieldText(BattleInfo.uniqueID).empty() || !opening.concerns(BattleInfo)) return;
  if (const std::optional<std::string>& id = opening.identifier()) {
    records::setFieldText(BattleInfo.uniqueID, *id);
    engine::log("battle: identifier %s taken into the battle record", id->c_str());
  }
}

void SlotBattle::refundBuyIn() {
  opening.gaveUp();
  refunded = true;
  if (BattleInfo.buyIn > 0) {
    records::ledger::change(MyInfo.gold, Account::Gold, BattleInfo.buyIn, Cause::Refund,
                            "battle not opened on the server");
    BattleInfo.buyIn = 0;
    savePlayerRecord();
  }
  BattleInfo.status = static_cast<int>(protocol::BattleStatus::Close);
  saveBattleRecord();
  engine::showMessageBox(kNotOpenedMessage, kNotOpenedTitle);
}

// ---- Buttons --------------------------------------------------------------------------------

void SlotBattle::menuLineCallback() {
  if (!notEnoughPopupOpen()) slot.menuLineCallback();
}

void SlotBattle::menuBetCallback() {
  if (!notEnoughPopupOpen()) slot.menuBetCallback();
}

void SlotBattle::menuMaxBetCallback() {
  if (!notEnoughPopupOpen()) slot.menuMaxBetCallback();
}

void SlotBattle::menuPayTableCallback() {
  if (notEnoughPopupOpen() || lobbyPopupOpen) return;
  payTableOpen = !payTableOpen;
  play("btnone.mp3");
}

void SlotBattle::menuLobbyCallback() {
  if (notEnoughPopupOpen()) {
    app::changeScene({app::SceneId::BattleMode, kLeaveFade, nullptr, false, {}});
    return;
  }
  payTableOpen = false;
  lobbyPopupOpen = true;
  BattleInfo.autoSpin = 0;
  play("btnone.mp3");
}

void SlotBattle::menuBonusCallback() {
  if (!onScreen()) return;
  handedOver = true;
  stopEffect(slot.reelSound());
  writeHandOver(true, "hand-over");
  saveBattleRecord();
  app::changeScene({app::SceneId::MiniGameTreasureBattle,
                    kLeaveFade,
                    "btndouble.mp3",
                    MyInfo.effectOn != 0,
                    {}});
}

void SlotBattle::writeHandOver(bool storeBet, std::string_view detail) {
  adoptIdentifier();
  // Free spins left come back after the bonus game.
  writeFigures(BattleInfo, {battleGold, box.coinStock, box.spins, box.boxFreeSpins, lastWin}, false,
               detail);
  BattleInfo.userStartTime = battle::recordTime(endTime);
  if (storeBet) BattleInfo.Bet = betIndex;
  BattleInfo.Battle = 1;
  BattleInfo.status = static_cast<int>(protocol::BattleStatus::Score);
}

// ---- Server ---------------------------------------------------------------------------------

void SlotBattle::getClicked(int status) {
  if (!app::hasServices()) return;
  const app::Services& services = app::services();
  auto url = protocol::battleRequestUrl(services.settings.serverUrl, BattleInfo, MyInfo, status);
  if (!url) return;
  const bool opens = status == static_cast<int>(protocol::BattleStatus::Open);
  if (opens && opening.concerns(BattleInfo)) opening.sent(now());
  // The reply is read as an answer to this request, and an open-battle answer is kept for this
  // battle, whatever the machine has done meanwhile.
  protocol::sendGameRequest(
      services.http, std::move(*url), services.playerKey, shared_from_this(),
      [this, opens, status, sentFor = BattleInfo](const engine::HttpResponse& r) {
        if (opens) {
          opening.answered(sentFor, protocol::openedBattleId(&r), now());
          if (onScreen()) adoptIdentifier();
          return;
        }
        onGetFinished(&r, status);
      });
}

void SlotBattle::onGetFinished(const engine::HttpResponse* response, int sentStatus) {
  protocol::onBattleReply(response, sentStatus, BattleInfo, liveRanking);
}

// ---- Listener -------------------------------------------------------------------------------

int SlotBattle::playEffect(machine::Effect effect) {
  if (!app::hasServices()) return 0;
  return app::services().audio.playEffect(machine::effectFile(effect));
}

void SlotBattle::stopEffect(int handle) {
  if (app::hasServices()) app::services().audio.stopEffect(handle);
}

// ---- Drawing --------------------------------------------------------------------------------

void SlotBattle::draw(engine::Canvas& canvas) {
  readBackPurchase();
  machine::drawSea(canvas, seaCount, slot.takeSeaAdvance(), kBattleSeaLastPicture);

  switch (slotState()) {
    case SlotState::Ready:
    case SlotState::Spinning:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      machine::drawLeonBlue(canvas);
      drawTime(canvas);
      break;
    case SlotState::Stopped:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      machine::drawLeon(canvas, neonFrame);
      machine::drawCoinAnimation(canvas, machine::CoinAnimationBattle, lastWin);
      drawTime(canvas);
      drawResult(canvas);
      break;
    case SlotState::ShowingWins:
      drawReady(canvas);
      drawSpin(canvas);
      drawEventSymbol(canvas);
      drawCoinBox(canvas);
      drawDouble(canvas);
      machine::drawLeon(canvas, neonFrame);
      drawTime(canvas);
      break;
    case SlotState::OutOfPlay:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      machine::drawLeon(canvas, neonFrame);
      drawTime(canvas);
      drawGreatJob(canvas);
      break;
  }

  if (box.spins <= 0) machine::drawSpinWarnning(canvas);
  if (slot.showFreeGame()) {
    machine::drawFreeGame(canvas);
    if (slotState() == SlotState::Spinning) slot.clearFreeGameNotice();
  }
  if (lobbyPopupOpen) machine::drawLobbyReturn(canvas);
  if (payTableOpen) machine::drawPayTable(canvas, slot.machine(), payTablePage);
  if (rankingVisible && BattleInfo.status != static_cast<int>(protocol::BattleStatus::Open)) {
    drawRankingInfo(canvas);
  }
  if (notEnoughPopupOpen()) machine::drawBuy(canvas);
}

void SlotBattle::readBackPurchase() {
  // The battle plays on its own coin box: a purchase only changes the player record.
  if (g_iInAppPurchasesDone.exchange(0) == 0) return;
  recordSync.readBack(records::FileOperation(dataDir()), MyInfo);
}

void SlotBattle::drawReady(engine::Canvas& canvas) {
  totalBet = slot.totalBet();
  machine::drawPanel(canvas,
                     {.autoSpin = BattleInfo.autoSpin != 0,
                      .symbolType = BattleInfo.SymbolType,
                      .lineCount = lineCount,
                      .betPerLine = slot.betPerLine(),
                      .totalBet = totalBet,
                      .win = lastWin,
                      .balance = battleGold,
                      .spins = box.spins,
                      .freeSpins = box.boxFreeSpins,
                      .coins = box.coinStock},
                     {.freeSpinNotice = false, .freeSpinCountScale = 1.2f});
}

void SlotBattle::drawSpin(engine::Canvas& canvas) {
  std::array<int, machine::kReels> positions{};
  for (int reel = 0; reel < machine::kReels; ++reel) {
    positions[static_cast<std::size_t>(reel)] = slot.reelPos(reel);
  }
  machine::drawSpin(canvas, strips, positions);
}

void SlotBattle::drawCoinBox(engine::Canvas& canvas) {
  machine::drawCoinBox(canvas, box, multiplierStrip);
}

void SlotBattle::drawResult(engine::Canvas& canvas) {
  slot.growWinScales();
  switch (machine::winBadge(lastWin)) {
    case machine::WinBadge::BigWin:
      canvas.sprite("bigwin.png", {350, 400}, engine::kAnchorCenter,
                    {.scale = {slot.bigWinScale(), slot.bigWinScale()}});
      break;
    case machine::WinBadge::SuperWin:
      canvas.sprite("superwin.png", {350, 400}, engine::kAnchorCenter,
                    {.scale = {slot.superWinScale(), slot.superWinScale()}});
      break;
    case machine::WinBadge::None:
      break;
  }
}

void SlotBattle::drawEventSymbol(engine::Canvas& canvas) {
  const bool lineComesUp = slot.stepLinePresentation();
  const int line = slot.shownLine();
  if (line < 1 || line >= static_cast<int>(machine::PayLines.size())) return;
  const machine::LineResult& result = slot.lineResults()[static_cast<std::size_t>(line)];
  const machine::LineCells& cells = machine::BattlePayTables[static_cast<std::size_t>(line)];
  const int count = std::min<int>(result.count, machine::kReels);
  if (result.win > 0) machine::drawPayLines(canvas, line);

  const std::string win = amount(result.win);
  const engine::Color3B colour = machine::payLineColour(line);
  bool burst = false;
  for (int i = 0; i < count; ++i) {
    const machine::ScreenPoint centre = machine::cellCentre(cells[static_cast<std::size_t>(i)]);
    if (result.win > 0 && lineComesUp) {
      bursts.add(*this, at(static_cast<float>(centre.x), static_cast<float>(centre.y)),
                 static_cast<int>(lrand48() % 4));
      burst = true;
    }
    canvas.bmLabel("arial.fnt", win,
                   at(static_cast<float>(centre.x), static_cast<float>(centre.y + 15)),
                   engine::kAnchorCenter, colour, 1.f, kFigureBox);
  }
  if (burst) play("firework_one.mp3");
}

void SlotBattle::drawDouble(engine::Canvas& canvas) {
  if (!slot.canDouble()) return;
  if (doubleBlink < 0 || doubleBlink >= kBlinkFrames) doubleBlink = 0;
  canvas.sprite(doubleBlink < kBlinkFrames / 2 ? "double_up.png" : "double_down.png", {315, 90},
                kLowerLeft);
  doubleBlink = doubleBlink + 1 >= kBlinkFrames ? 0 : doubleBlink + 1;
}

void SlotBattle::drawTime(engine::Canvas& canvas) {
  if (box.boxFreeSpins < 1) {
    canvas.sprite("time.png", {340, 655}, kLowerLeft);
  } else {
    canvas.bmLabel("yang.fnt", "Playing FreeSpin", {400, 675}, engine::kAnchorCenter, {0, 255, 255},
                   0.9f);
  }
  timeLeft = battle::timeLeft(endTime, now());
  if (timeLeft == 0) {
    if (slotState() != SlotState::OutOfPlay) engine::log("LastTime=%d", 0);
    slot.goOutOfPlay();
    return;
  }
  const battle::ClockText clock = battle::clockText(timeLeft);
  canvas.bmLabel("arial.fnt", clock.minutes, {240, 650}, kLowerLeft, kYellow, 1.2f, kFigureBox);
  canvas.bmLabel("arial.fnt", clock.seconds, {293, 650}, kLowerLeft, kYellow, 1.2f, kFigureBox);
}

void SlotBattle::drawGreatJob(engine::Canvas& canvas) {
  canvas.sprite("greatjob.png", {350, 960});
  canvas.sprite("popup_closeup.png", {570, 1100});
}

void SlotBattle::drawRankingInfo(engine::Canvas& canvas) {
  const int place = battle::myPlace(liveRanking, BattleInfo);
  if (BattleInfo.maxPlayers == 10) engine::log("MyRanking=%d", place);
  battle::standingBoxes(liveRanking, BattleInfo, panelSlide, standingBoxes_);
  for (const battle::StandingBox& b : standingBoxes_) {
    canvas.sprite("next_infobox.png", at(b.x, b.y), engine::kAnchorCenter, {.scale = {2.f, 2.f}});
    char text[16];
    std::snprintf(text, sizeof text, "%d", b.place);
    canvas.label("Arial", kStandingFontSize, text, at(b.x, b.y + 40));
    canvas.label("Arial", kStandingFontSize, b.score, at(b.x, b.y + 10), engine::kAnchorCenter,
                 kGold);
    const bool mine = b.nameStyle == battle::NameStyle::Mine;
    canvas.label("Arial", kStandingFontSize, b.name, at(b.x, b.y - 30), engine::kAnchorCenter,
                 mine ? engine::kWhite : kGold);
    if (!mine) {
      engine::log(")RankingInfo.Player[%d].userName=%s", b.place - 1, b.name.c_str());
    }
  }
  battle::StandingSlide slide{panelSlide, panelTicks};
  slide.step();
  panelSlide = slide.panelSlide;
  panelTicks = slide.panelTicks;
}

// ---- Touches --------------------------------------------------------------------------------

void SlotBattle::onTouchBegan(const engine::Touch& touch) {
  const Vec2 p = touch.location;
  engine::log("%f,%f", static_cast<double>(p.x), static_cast<double>(p.y));
  if (!notEnoughPopupOpen()) return;
  if (machine::kShopRowsArea.containsStrict(p)) return buyPack(p);
  if (kNotEnoughLeaveArea.containsStrict(p)) {
    app::changeScene(
        {app::SceneId::BattleMode, kLeaveFade, "btnone.mp3", MyInfo.effectOn != 0, {}});
  }
}

void SlotBattle::onTouchMoved(const engine::Touch& touch) {
  engine::log("%f,%f", static_cast<double>(touch.location.x),
              static_cast<double>(touch.location.y));
}

void SlotBattle::onTouchEnded(const engine::Touch& touch) {
  const Vec2 p = touch.location;
  engine::log("%f,%f", static_cast<double>(p.x), static_cast<double>(p.y));
  if (notEnoughPopupOpen() || closing || keptForNextStart) return;

  if (slot.canDouble() && kDoubleArea.containsStrict(p)) return leaveForDouble();
  if (kAutoSpinArea.containsStrict(p)) return slot.toggleAutoSpin();
  if (slotState() == SlotState::OutOfPlay && kCloseBattleArea.containsStrict(p)) {
    return closeBattle();
  }
  if (lobbyPopupOpen && kLeaveYesArea.containsStrict(p)) {
    lobbyPopupOpen = false;
    return closeBattle();
  }
  if (lobbyPopupOpen && kLeaveCloseArea.containsStrict(p)) {
    lobbyPopupOpen = false;
    return play("btndouble.mp3");
  }
  if (payTableOpen && kPayTableArea.containsStrict(p)) {
    payTablePage = (payTablePage + 1) % machine::kPayTablePages;
    if (payTablePage < 0) payTablePage = 0;
    return play("btnone.mp3");
  }
}

void SlotBattle::applicationWillTerminate() {
  // Writes nothing unless the record holds something new, and takes in a purchase the store
  // credited to the file meanwhile.
  savePlayerRecord();
  if (!onScreen()) return;
  keptForNextStart = true;
  stopEffect(slot.reelSound());
  if (battle::timeLeft(endTime, now()) == 0) {
    engine::log("battle: the game ends after the time; the close is left to the next start");
  } else {
    engine::log("battle: the game ends; the battle is kept for the next start");
  }
  writeHandOver(true, "game end");
  saveBattleRecord();
}

void SlotBattle::leaveForDouble() {
  handedOver = true;
  doubleBlink = 0;
  stopEffect(slot.reelSound());
  app::changeScene(
      {app::SceneId::MiniGameBattle, kLeaveFade, "btndouble.mp3", MyInfo.effectOn != 0, [this] {
         writeHandOver(false, "hand-over");
         saveBattleRecord();
       }});
}

void SlotBattle::closeBattle() {
  const bool givenBack = refunded;
  closing = true;
  // The clock may have run out while the reels moved: their sound does not follow the player out.
  stopEffect(slot.reelSound());
  adoptIdentifier();
  if (!givenBack && records::fieldText(BattleInfo.uniqueID).empty()) {
    // Never opened on the server: no standing can ever name it, so it cannot pay a prize.
    engine::log("battle: closed without ever being opened on the server");
    refundBuyIn();
  }
  if (refunded) {
    app::changeScene(
        {app::SceneId::BattleMode, kLeaveFade, "btndouble.mp3", MyInfo.effectOn != 0, {}});
    return;
  }
  // The score played since the last hand-over counts too.
  records::ledger::set(BattleInfo.gold, Account::BattleScore, battleGold, Cause::Win, "close");
  BattleInfo.status = static_cast<int>(protocol::BattleStatus::Close);
  getClicked(BattleInfo.status);
  saveBattleRecord();

  if (BattleInfo.gold > 0) {
    const records::FileOperation files(dataDir());
    const records::ReadResult read = files.read(RankingInfoResult);
    if (read == records::ReadResult::Failed) {
      // Writing over a history that is there but unreadable would lose every battle in it.
      engine::log("SlotBattle: the battle history could not be read; it is not written over");
    } else {
      if (read == records::ReadResult::Missing) {
        engine::log("SlotBattle: no battle history yet, starting a new one");
      }
      battle::closeBattle(BattleInfo, RankingInfoResult);
      files.saveRankingInfoResultFile(RankingInfoResult);
    }
  }
  app::changeScene(
      {app::SceneId::BattleMode, kLeaveFade, "btndouble.mp3", MyInfo.effectOn != 0, {}});
}

void SlotBattle::buyPack(Vec2 touch) {
  savePlayerRecord();
  const std::optional<int> row = machine::shopRowAt(touch);
  if (!row) return;
  engine::log("tempPosY=%d", *row);
  app::startPackPurchase(*row);
}

// ---- Helpers --------------------------------------------------------------------------------

void SlotBattle::savePlayerRecord() {
  recordSync.save(records::FileOperation(dataDir()), MyInfo);
}

void SlotBattle::saveBattleRecord() {
  records::FileOperation(dataDir()).saveBattleFile(BattleInfo);
}

void SlotBattle::play(const char* file) const {
  app::playEffect(MyInfo.effectOn != 0, file);
}

double SlotBattle::now() const {
  engine::Director* director = engine::Director::current();
  return director ? director->clock().now() : 0.0;
}

std::string SlotBattle::dataDir() const {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

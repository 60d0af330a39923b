#include "machine/CasinoSlot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "app/HostCalls.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Touch.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"
#include "machine/MachinePopups.h"
#include "machine/PanelView.h"
#include "machine/Sea.h"
#include "machine/ShopPopup.h"
#include "machine/logic/WinPresentation.h"
#include "records/Amounts.h"
#include "records/FileOperation.h"

namespace {

using engine::Rect;
using engine::Vec2;
using machine::SlotState;

constexpr Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr engine::TextBox kFigureBox{40.f, 0.f, engine::TextAlign::Left};

constexpr float kLeaveFade = 0.8f;
constexpr int kBlinkFrames = 20;

// Touch areas, open intervals (x from, y from, width, height).
constexpr Rect kDoubleArea{315, 90, 159, 100};      // 315..474 x 90..190
constexpr Rect kAutoSpinArea{215, 0, 100, 55};      // 215..315 x 0..55
constexpr Rect kReturnArea{565, 1050, 50, 95};      // 565..615 x 1050..1145
constexpr Rect kLeaveYesArea{260, 800, 248, 70};    // 260..508 x 800..870
constexpr Rect kLeaveCloseArea{625, 1150, 50, 45};  // 625..675 x 1150..1195
constexpr Rect kPayTableArea{0, 730, 720, 455};     // 0..720 x 730..1185

Vec2 at(int x, int y) {
  return {static_cast<float>(x), static_cast<float>(y)};
}

std::string amount(int value) {
  return records::CommaPrint(static_cast<std::uint32_t>(value));
}

int addSaturated(int a, std::int64_t b) {
  return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(a) + b,
                                                   std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

std::shared_ptr<engine::Scene> CasinoSlot::scene() {
  return engine::createScene<CasinoSlot>();
}

std::shared_ptr<CasinoSlot> CasinoSlot::create() {
  return engine::create<CasinoSlot>();
}

// ---- Creation -------------------------------------------------------------------------------

bool CasinoSlot::init() {
  engine::Director* director = engine::Director::current();
  if (!director) {
    engine::log("CasinoSlot: no director");
    return false;
  }
  setTouchEnabled(true);
  schedule([this](float dt) { OnTimer(dt); });

  srand48(static_cast<long>(director->clock().now()));

  recordSync.readAtCreation(records::FileOperation(dataDir()), MyInfo);
  engine::log("CasinoSlot;init() g_Index=%d", g_Index);

  DataInit();
  IndexSelect();
  box.Init();

  loadCoinBox();
  engine::log("MyInfo.SymbolType=%d", MyInfo.SymbolType);

  ReelStripInit(MyInfo.SymbolType);

  slot.enterPlay();

  buildMenu();

  if (MyInfo.musicOn && app::hasServices()) app::services().audio.playMusic("mainlobby.mp3", true);
  if (app::hasServices()) app::services().audio.stopAllEffects();
  return true;
}

void CasinoSlot::DataInit() {
  // The strips, movement tables, lines, bets and pay tables are the machines' shared constant
  // tables (machine/logic/SlotTables.h); the core reads them in place, so there is nothing to
  // copy. The pay table of the machine follows from IndexSelect.
}

void CasinoSlot::IndexSelect() {
  slot.IndexSelect(g_Index);
  g_Index = 0;
}

void CasinoSlot::loadCoinBox() {
  box.coinStock = MyInfo.coin;
  box.stripScroll = 80 * static_cast<int>(lrand48() % 16);
  box.launchTick = static_cast<int>(lrand48() % 90);
  box.boxFreeSpins = MyInfo.freeSpins;
  box.spins = MyInfo.spinCount;
  // The box holds the player's own coins and credits from now on: its changes are the player's.
  box.journal = &PlayerCoinBoxAccounts;
  boxLoaded = true;
}

void CasinoSlot::ReelStripInit(int symbolType) {
  // An unknown machine plays with machine 1's symbols (the core's choice for it).
  const machine::MachineInfo& shown = machine::machineInfo(symbolType);
  multiplierStrip.init();
  strips.init(shown);
}

void CasinoSlot::buildMenu() {
  struct Button {
    const char* normal;
    const char* pressed;
    int x, y;
    void (CasinoSlot::*action)();
  };
  const Button buttons[] = {
      {"main_buy_up.png", "main_buy_down.png", 5, 630, &CasinoSlot::menuBuyCallback},
      {"main_paytable_up.png", "main_paytable_down.png", 115, 630,
       &CasinoSlot::menuPayTableCallback},
      {"main_lobbuy_up.png", "main_lobbuy_down.png", 235, 645, &CasinoSlot::menuLobbyCallback},
      {"main_maxbet_up.png", "main_maxbet_down.png", 210, 65, &CasinoSlot::menuMaxBetCallback},
      {"main_spin_up.png", "main_spin_down.png", 320, 7, &CasinoSlot::menuSpinCallback},
      {"main_line_up.png", "main_line_down.png", 460, 7, &CasinoSlot::menuLineCallback},
      {"main_bet_up.png", "main_bet_down.png", 568, 7, &CasinoSlot::menuBetCallback},
  };
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  for (const Button& b : buttons) {
    // The menu is this layer's child: the callbacks never outlive the layer.
    auto item = engine::MenuItemImage::create(
        b.normal, b.pressed,
        [this, action = b.action](engine::MenuItemImage&) { (this->*action)(); });
    item->setAnchorPoint(kLowerLeft);
    item->setPosition(at(b.x, b.y));
    items.push_back(std::move(item));
  }
  menu = engine::Menu::create(std::move(items));
  menu->setPosition(0, 0);
  addChild(menu, 2);
}

// ---- Timer ----------------------------------------------------------------------------------

void CasinoSlot::OnTimer(float dt) {
  if (leaving) return;
  const machine::TimerStep step = slot.OnTimer(dt);
  if (step.coinBoxStep) box.CoinTimer();
}

// ---- Buttons --------------------------------------------------------------------------------

void CasinoSlot::menuBuyCallback() {
  payTableOpen = false;
  buyPopupOpen = !buyPopupOpen;
  play("btnone.mp3");
}

void CasinoSlot::menuPayTableCallback() {
  buyPopupOpen = false;
  if (lobbyPopupOpen) return;
  payTableOpen = !payTableOpen;
  play("btnone.mp3");
}

void CasinoSlot::menuLobbyCallback() {
  if (!notEnoughPopupOpen() && !payTableOpen && !buyPopupOpen) {
    lobbyPopupOpen = true;
    MyInfo.autoSpin = 0;
    play("btndouble.mp3");
    saveRecord();
    return;
  }
  // Straight out past the open popup, saved like every other way out: the last spin's win and
  // the coin box's credits since are the player's.
  leaveForLobby(nullptr);
}

void CasinoSlot::menuBonusCallback() {
  if (leaving) return;
  MyInfo.treasureVisited = 1;
  stopEffect(slot.reelSound());
  leave({app::SceneId::MiniGameTreasure, kLeaveFade, "btndouble.mp3", MyInfo.effectOn != 0,
         [this] { saveRecord(); }});
}

// ---- Listener -------------------------------------------------------------------------------

int CasinoSlot::playEffect(machine::Effect effect) {
  if (leaving || !app::hasServices()) return 0;
  return app::services().audio.playEffect(machine::effectFile(effect));
}

void CasinoSlot::stopEffect(int handle) {
  if (app::hasServices()) app::services().audio.stopEffect(handle);
}

void CasinoSlot::saveRecord() {
  if (leaving) return;
  copyBoxIntoRecord();
  // A purchase credited to the file since this screen last saw it is taken in first, so this
  // save never writes over it.
  takeInCoins(recordSync.save(records::FileOperation(dataDir()), MyInfo));
}

void CasinoSlot::applicationWillTerminate() {
  saveRecord();
}

void CasinoSlot::copyBoxIntoRecord() {
  if (!boxLoaded) return;
  MyInfo.coin = box.coinStock;
  MyInfo.spinCount = box.spins;
  MyInfo.freeSpins = box.boxFreeSpins;
}

void CasinoSlot::takeInCoins(const records::FileGain& gain) {
  if (boxLoaded && gain.coins != 0) box.coinStock = addSaturated(box.coinStock, gain.coins);
}

// ---- Drawing --------------------------------------------------------------------------------

void CasinoSlot::draw(engine::Canvas& canvas) {
  readBackPurchase();
  drawSea(canvas);

  switch (slotState()) {
    case SlotState::Ready:
    case SlotState::Spinning:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      drawLeonBlue(canvas);
      break;
    case SlotState::Stopped:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      drawLeon(canvas);
      drawCoinAnimation(canvas);
      drawResult(canvas);
      break;
    case SlotState::ShowingWins:
      drawReady(canvas);
      drawSpin(canvas);
      drawEventSymbol(canvas);
      drawCoinBox(canvas);
      drawDouble(canvas);
      drawLeon(canvas);
      break;
    case SlotState::OutOfPlay:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      drawLeon(canvas);
      break;
  }

  if (MyInfo.spinCount <= 0) drawSpinWarnning(canvas);
  if (slot.showFreeGame()) {
    drawFreeGame(canvas);
    if (slotState() == SlotState::Spinning) slot.clearFreeGameNotice();
  }
  if (lobbyPopupOpen) drawLobbyReturn(canvas);
  if (payTableOpen) drawPayTable(canvas);
  if (buyPopupOpen) drawMenuBuy(canvas);
  if (notEnoughPopupOpen()) drawBuy(canvas);
}

void CasinoSlot::readBackPurchase() {
  if (leaving || g_iInAppPurchasesDone.exchange(0) == 0) return;
  if (const auto gain = recordSync.readBack(records::FileOperation(dataDir()), MyInfo)) {
    takeInCoins(*gain);
  }
}

void CasinoSlot::drawSea(engine::Canvas& canvas) {
  machine::drawSea(canvas, seaCount, slot.takeSeaAdvance());
}

void CasinoSlot::drawReady(engine::Canvas& canvas) {
  // The record follows the box every frame, so each save holds the live counters.
  MyInfo.spinCount = box.spins;
  MyInfo.freeSpins = box.boxFreeSpins;
  machine::drawPanel(canvas, {.autoSpin = MyInfo.autoSpin != 0,
                              .symbolType = MyInfo.SymbolType,
                              .lineCount = MyInfo.lineCount,
                              .betPerLine = slot.betPerLine(),
                              .totalBet = slot.totalBet(),
                              .win = MyInfo.WinGold,
                              .balance = MyInfo.gold,
                              .spins = MyInfo.spinCount,
                              .freeSpins = MyInfo.freeSpins,
                              .coins = box.coinStock});
}

void CasinoSlot::drawSpin(engine::Canvas& canvas) {
  std::array<int, machine::kReels> positions{};
  for (int reel = 0; reel < machine::kReels; ++reel) {
    positions[static_cast<std::size_t>(reel)] = slot.reelPos(reel);
  }
  machine::drawSpin(canvas, strips, positions);
}

void CasinoSlot::drawCoinBox(engine::Canvas& canvas) {
  machine::drawCoinBox(canvas, box, multiplierStrip);
}

void CasinoSlot::drawLeonBlue(engine::Canvas& canvas) {
  machine::drawLeonBlue(canvas);
}

void CasinoSlot::drawLeon(engine::Canvas& canvas) {
  machine::drawLeon(canvas, neonFrame);
}

void CasinoSlot::drawCoinAnimation(engine::Canvas& canvas) {
  machine::drawCoinAnimation(canvas, machine::CoinAnimation, MyInfo.WinGold);
}

void CasinoSlot::drawResult(engine::Canvas& canvas) {
  drawCoinAnimation(canvas);
  drawLeon(canvas);
  slot.growWinScales();
  switch (machine::winBadge(MyInfo.WinGold)) {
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
  engine::log("MyInfo.WinGold=%d", MyInfo.WinGold);
}

void CasinoSlot::drawEventSymbol(engine::Canvas& canvas) {
  const bool lineComesUp = slot.stepLinePresentation();
  const int line = slot.shownLine();
  if (line < 1 || line >= static_cast<int>(machine::PayLines.size())) return;
  const machine::LineResult& result = slot.lineResults()[static_cast<std::size_t>(line)];
  const machine::LineCells& cells = machine::BattlePayTables[static_cast<std::size_t>(line)];
  const int count = std::min<int>(result.count, machine::kReels);
  if (result.win > 0) drawPayLines(canvas, line);

  const std::string win = amount(result.win);
  const engine::Color3B colour = machine::payLineColour(line);
  bool burst = false;
  for (int i = 0; i < count; ++i) {
    const machine::ScreenPoint centre = machine::cellCentre(cells[static_cast<std::size_t>(i)]);
    if (result.win > 0 && lineComesUp) {
      drawParticle(static_cast<float>(centre.x), static_cast<float>(centre.y));
      burst = true;
    }
    canvas.bmLabel("arial.fnt", win, at(centre.x, centre.y + 15), engine::kAnchorCenter, colour,
                   1.f, kFigureBox);
  }
  if (burst) play("firework_one.mp3");
}

void CasinoSlot::drawDouble(engine::Canvas& canvas) {
  if (!slot.canDouble()) return;
  if (doubleBlink < 0 || doubleBlink >= kBlinkFrames) doubleBlink = 0;
  canvas.sprite(doubleBlink < kBlinkFrames / 2 ? "double_up.png" : "double_down.png", {315, 90},
                kLowerLeft);
  doubleBlink = doubleBlink + 1 >= kBlinkFrames ? 0 : doubleBlink + 1;
}

void CasinoSlot::drawSpinWarnning(engine::Canvas& canvas) {
  machine::drawSpinWarnning(canvas);
}

void CasinoSlot::drawFreeGame(engine::Canvas& canvas) {
  machine::drawFreeGame(canvas);
}

void CasinoSlot::drawLobbyReturn(engine::Canvas& canvas) {
  machine::drawLobbyReturn(canvas);
}

void CasinoSlot::drawPayTable(engine::Canvas& canvas) {
  machine::drawPayTable(canvas, slot.machine(), payTablePage, slot.playedLines(), MyInfo.betIndex);
}

void CasinoSlot::drawMenuBuy(engine::Canvas& canvas) {
  machine::drawMenuBuy(canvas);
}

void CasinoSlot::drawBuy(engine::Canvas& canvas) {
  machine::drawBuy(canvas);
}

void CasinoSlot::drawPayLines(engine::Canvas& canvas, int line) {
  machine::drawPayLines(canvas, line);
}

void CasinoSlot::drawParticle(float x, float y) {
  bursts.add(*this, {x, y}, static_cast<int>(lrand48() % 4));
}

// ---- Touches --------------------------------------------------------------------------------

void CasinoSlot::onTouchBegan(const engine::Touch& touch) {
  engine::log("%f,%f", static_cast<double>(touch.location.x),
              static_cast<double>(touch.location.y));
}

void CasinoSlot::onTouchMoved(const engine::Touch& touch) {
  engine::log("%f,%f", static_cast<double>(touch.location.x),
              static_cast<double>(touch.location.y));
}

void CasinoSlot::onTouchEnded(const engine::Touch& touch) {
  const Vec2 p = touch.location;
  engine::log("%f,%f", static_cast<double>(p.x), static_cast<double>(p.y));
  if (leaving) return;

  if (slot.canDouble() && kDoubleArea.containsStrict(p)) return leaveForDouble();
  if (kAutoSpinArea.containsStrict(p)) return toggleAutoSpin();
  if (slotState() == SlotState::OutOfPlay && kReturnArea.containsStrict(p)) {
    return leaveForLobby("btndouble.mp3");
  }
  if (lobbyPopupOpen && kLeaveYesArea.containsStrict(p)) {
    lobbyPopupOpen = false;
    return leaveForLobby("btnone.mp3");
  }
  if (lobbyPopupOpen && kLeaveCloseArea.containsStrict(p)) {
    lobbyPopupOpen = false;
    saveRecord();
    return play("btnone.mp3");
  }
  if (payTableOpen && kPayTableArea.containsStrict(p)) return nextPayTablePage();
  if (buyPopupOpen && machine::kShopCloseArea.containsStrict(p)) return closeShop();
  if (notEnoughPopupOpen() && machine::kShopCloseArea.containsStrict(p)) return closeNotEnough();
  if ((buyPopupOpen || notEnoughPopupOpen()) && machine::kShopRowsArea.containsStrict(p)) {
    return buyPack(p);
  }
}

void CasinoSlot::toggleAutoSpin() {
  slot.toggleAutoSpin();
}

void CasinoSlot::leaveForDouble() {
  doubleBlink = 0;
  leave({app::SceneId::MiniGame, kLeaveFade, "btndouble.mp3", MyInfo.effectOn != 0,
         [this] { saveRecord(); }});
}

void CasinoSlot::leaveForLobby(const char* sound) {
  leave({app::SceneId::HelloWorld, kLeaveFade, sound, MyInfo.effectOn != 0,
         [this] { saveRecord(); }});
}

void CasinoSlot::leave(const app::SceneChange& change) {
  if (!app::changeScene(change)) return;
  leaving = true;
  // The reels stand from now on: their sound would otherwise run on into the next scene.
  if (slotState() == SlotState::Spinning) stopEffect(slot.reelSound());
}

void CasinoSlot::nextPayTablePage() {
  payTablePage = (payTablePage + 1) % machine::kPayTablePages;
  if (payTablePage < 0) payTablePage = 0;
  saveRecord();
  play("btnone.mp3");
}

void CasinoSlot::closeShop() {
  buyPopupOpen = false;
  saveRecord();
  play("btnone.mp3");
}

void CasinoSlot::closeNotEnough() {
  slot.setNotEnoughPopupOpen(false);
  saveRecord();
  play("btnone.mp3");
}

void CasinoSlot::buyPack(Vec2 touch) {
  saveRecord();
  const std::optional<int> row = machine::shopRowAt(touch);
  if (!row) return;
  engine::log("tempPosY=%d", *row);
  app::startPackPurchase(*row);
}

// ---- Helpers --------------------------------------------------------------------------------

void CasinoSlot::play(const char* file) const {
  app::playEffect(MyInfo.effectOn != 0, file);
}

std::string CasinoSlot::dataDir() const {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

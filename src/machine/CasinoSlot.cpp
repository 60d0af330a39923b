#include "machine/CasinoSlot.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/Globals.h"
#include "app/SceneFlow.h"
#include "engine/Canvas.h"
#include "engine/io/Log.h"
#include "machine/Sea.h"
#include "machine/ShopPopup.h"

namespace {

// The sum is made in 64 bits and then held within int: 2,147,483,000 + 1,000 gives 2,147,483,647
// instead of wrapping.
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

const MachineScene::Variant& CasinoSlot::variant() const {
  static constexpr Button kButtons[] = {
      {"main_buy_up.png", "main_buy_down.png", 5, 630, &MachineScene::menuBuyCallback},
      {"main_paytable_up.png", "main_paytable_down.png", 115, 630,
       &MachineScene::menuPayTableCallback},
      {"main_lobbuy_up.png", "main_lobbuy_down.png", 235, 645, &MachineScene::menuLobbyCallback},
      {"main_maxbet_up.png", "main_maxbet_down.png", 210, 65, &MachineScene::menuMaxBetCallback},
      {"main_spin_up.png", "main_spin_down.png", 320, 7, &MachineScene::menuSpinCallback},
      {"main_line_up.png", "main_line_down.png", 460, 7, &MachineScene::menuLineCallback},
      {"main_bet_up.png", "main_bet_down.png", 568, 7, &MachineScene::menuBetCallback},
  };
  // After the machine's own areas: the two shops.
  static constexpr TouchArea kShopTouches[] = {
      {When::Shop, machine::kShopCloseArea, &CasinoSlot::closeShop},
      {When::NotEnough, machine::kShopCloseArea, &CasinoSlot::closeNotEnough},
      {When::AnyShop, machine::kShopRowsArea, &CasinoSlot::buyPack},
  };
  static constexpr Variant kFreePlay{
      .name = "CasinoSlot",
      .buttons = kButtons,
      .popupTouches = kShopTouches,
      .touchesBegan = {},
      .seaLastPicture = machine::kSeaLastPicture,
      .panel = {},
      .payTableShowsReturn = true,
      .notEnoughStopsControls = false,
      .leaveQuestionClose = "btnone.mp3",
      .music = "mainlobby.mp3",
      .stopsEffectsOnEntry = true,
      .lobby = app::SceneId::HelloWorld,
  };
  return kFreePlay;
}

// ---- Creation -------------------------------------------------------------------------------

void CasinoSlot::setUp() {
  engine::log("CasinoSlot;init() g_Index=%d", g_Index);
  DataInit();
  IndexSelect();
}

void CasinoSlot::DataInit() {
  // The strips, movement tables, lines, bets and pay tables are the machines' shared constant
  // tables (machine/logic/SlotTables.h); the core reads them in place, so there is nothing to
  // copy. The pay table of the machine follows from IndexSelect.
}

void CasinoSlot::IndexSelect() {
  slot_.IndexSelect(g_Index);
  g_Index = 0;
}

void CasinoSlot::loadCoinBox() {
  box.coinStock = MyInfo.coin;
  box.boxFreeSpins = MyInfo.freeSpins;
  box.spins = MyInfo.spinCount;
  // The box holds the player's own coins and credits from now on: its changes are the player's.
  box.journal = &PlayerCoinBoxAccounts;
  boxLoaded = true;
}

void CasinoSlot::takeUpMachine() {
  engine::log("MyInfo.SymbolType=%d", MyInfo.SymbolType);
}

void CasinoSlot::onFrame(float dt, const machine::TimerStep& /*step*/) {
  keepTimer_ -= dt;
  if (keepTimer_ > 0.f) return;
  keepTimer_ = kKeepSeconds;
  savePlayerRecord();  // nothing is written when play changed nothing
}

// ---- Buttons --------------------------------------------------------------------------------

void CasinoSlot::menuBuyCallback() {
  // The shop and the pay table exclude each other: each button closes the other's popup before
  // toggling its own.
  payTableOpen = false;
  buyPopupOpen = !buyPopupOpen;
  play("btnone.mp3");
}

void CasinoSlot::menuLobbyCallback() {
  if (!notEnoughPopupOpen() && !payTableOpen && !buyPopupOpen) {
    lobbyPopupOpen = true;
    // Cleared before saveRecord, so the file has auto-spin off as well.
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
  if (leaving()) return;
  MyInfo.treasureVisited = 1;
  slot_.stopReelSound();
  handOver(app::SceneId::MiniGameTreasure, [this] { saveRecord(); });
}

// ---- Ways out -------------------------------------------------------------------------------

void CasinoSlot::leaveForDouble() {
  doubleBlink = 0;
  handOver(app::SceneId::MiniGame, [this] { saveRecord(); });
}

void CasinoSlot::confirmLeave() {
  lobbyPopupOpen = false;
  leaveForLobby("btnone.mp3");
}

void CasinoSlot::applicationWillTerminate() {
  saveRecord();
}

// ---- Records --------------------------------------------------------------------------------

void CasinoSlot::savePlayerRecord() {
  if (leaving()) return;
  copyBoxIntoRecord();
  // A purchase credited to the file since this screen last saw it is taken in first, so this
  // save never writes over it.
  MachineScene::savePlayerRecord();
}

void CasinoSlot::copyBoxIntoRecord() {
  // Until loadCoinBox has run, the box does not hold the player's figures, and copying them would
  // overwrite the record's own.
  if (!boxLoaded) return;
  MyInfo.coin = box.coinStock;
  MyInfo.spinCount = box.spins;
  MyInfo.freeSpins = box.boxFreeSpins;
}

void CasinoSlot::takeInPurchase(const records::FileGain& gain) {
  if (boxLoaded && gain.coins != 0) box.coinStock = addSaturated(box.coinStock, gain.coins);
}

// ---- Drawing --------------------------------------------------------------------------------

void CasinoSlot::drawReady(engine::Canvas& canvas) {
  // The record follows the box every frame, so each save holds the live counters.
  MyInfo.spinCount = box.spins;
  MyInfo.freeSpins = box.boxFreeSpins;
  MachineScene::drawReady(canvas);
}

void CasinoSlot::drawResult(engine::Canvas& canvas) {
  drawCoinAnimation(canvas);
  drawLeon(canvas);
  MachineScene::drawResult(canvas);
  engine::logTrace("MyInfo.WinGold=%d", MyInfo.WinGold);
}

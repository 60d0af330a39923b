#pragma once
// The free-play slot machine screen.
//
// A thin scene over machine::SlotMachine: the rules (states, what a spin costs, reel playback,
// evaluation, auto-spin, presentation timing) live in the core; this layer reads the player
// record, binds the core to it and to its coin box, turns buttons, touches and timer ticks into
// core calls, draws every frame from the core's state, and performs what the core asks of it
// (sounds, saves, the hand-over to the treasure game).
//
// The record while the machine runs: the coin box holds the live coins, spin credits and free
// spins. Every save of this screen first copies them into the record, so the file always agrees
// with the box, and leaving for the lobby never gives back coins already launched. The one
// exception is the record save made while the machine is chosen, before the box is loaded: it
// keeps the record's figures as they are.
//
// A purchase completed while the machine runs is read back at the next frame: the gold and coins
// the store added to the file are added to the record and to the box; everything else of the
// record (lines, bet, a win not yet saved) stays as the screen has it. A player file that could
// not be read at creation is never saved over (records::RecordSync).

#include <array>
#include <memory>
#include <string>

#include "app/SceneFlow.h"
#include "coinbox/CoinBox.h"
#include "engine/Node.h"
#include "machine/CoinBoxView.h"
#include "machine/ReelView.h"
#include "machine/WinView.h"
#include "machine/logic/SlotMachine.h"
#include "records/RecordSync.h"
#include "records/Records.h"

namespace engine {
class Canvas;
class Menu;
struct Touch;
}  // namespace engine

class CasinoSlot : public engine::Layer, public machine::MachineListener {
 public:
  static std::shared_ptr<engine::Scene> scene();
  static std::shared_ptr<CasinoSlot> create();

  // Creation, in this order: touches and the frame timer, the generator seeded with the clock,
  // the record read, DataInit / IndexSelect / pay table, the coin box laid out and loaded,
  // ReelStripInit, state and start positions (and the first spin when auto-spin is on), the
  // button menu, the music.
  bool init() override;
  // The frame: the purchase read-back, the sea, the drawings of the state, the spin warning, the
  // free-game notice, then the open popups in their fixed order.
  void draw(engine::Canvas& canvas) override;

  // Touches: beginning and moving only log the point; the end is tested against the touch areas
  // in their fixed order, and the first that matches handles it.
  void onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  // The game ends: the record is saved with the box's figures.
  void applicationWillTerminate() override;

  // ---- Buttons
  void menuSpinCallback() { slot.menuSpinCallback(); }
  void menuLineCallback() { slot.menuLineCallback(); }
  void menuBetCallback() { slot.menuBetCallback(); }
  void menuMaxBetCallback() { slot.menuMaxBetCallback(); }
  // Closes the pay table, toggles the shop.
  void menuBuyCallback();
  // Closes the shop; toggles the pay table unless the leave question is open.
  void menuPayTableCallback();
  // With no shop, not-enough popup or pay table open: the leave question (auto-spin off, saved).
  // With one of them open: straight to the lobby, saved as every way out is.
  void menuLobbyCallback();
  // The treasure game: the box into the record, `treasureVisited`, saved, and off.
  void menuBonusCallback();

  // Every frame: the core's step, and the coin box's step when it is due.
  void OnTimer(float dt);

  machine::SlotState slotState() const { return slot.slotState(); }

  // ---- The screen's state: plain fields, as the rest of the game keeps them.
  records::_filetag MyInfo;  // the screen's copy of the player record
  CoinBox box;               // coins, spin credits and free spins of the running machine
  bool lobbyPopupOpen;
  bool payTableOpen;
  int payTablePage;  // 0..3; kept when the pay table is closed and opened again
  bool buyPopupOpen;
  int neonFrame;    // 0..39, the side lights
  int doubleBlink;  // 0..19, the double button

  // The not-enough popup and the free-game notice belong to the core.
  bool notEnoughPopupOpen() const { return slot.notEnoughPopupOpen(); }
  bool showFreeGame() const { return slot.showFreeGame(); }
  const machine::SlotMachine& core() const { return slot; }
  const machine::StarBursts& starBursts() const { return bursts; }

  // ---- MachineListener
  int playEffect(machine::Effect effect) override;
  void stopEffect(int handle) override;
  void saveRecord() override;
  void handOverToTreasure() override { menuBonusCallback(); }

 private:
  // ---- Creation
  void DataInit();
  void IndexSelect();
  void loadCoinBox();
  void ReelStripInit(int symbolType);
  void buildMenu();

  // ---- Drawing
  void readBackPurchase();
  void drawSea(engine::Canvas& canvas);
  void drawReady(engine::Canvas& canvas);
  void drawSpin(engine::Canvas& canvas);
  void drawCoinBox(engine::Canvas& canvas);
  void drawLeonBlue(engine::Canvas& canvas);
  void drawLeon(engine::Canvas& canvas);
  void drawCoinAnimation(engine::Canvas& canvas);
  void drawResult(engine::Canvas& canvas);
  void drawEventSymbol(engine::Canvas& canvas);
  void drawDouble(engine::Canvas& canvas);
  void drawSpinWarnning(engine::Canvas& canvas);
  void drawFreeGame(engine::Canvas& canvas);
  void drawLobbyReturn(engine::Canvas& canvas);
  void drawPayTable(engine::Canvas& canvas);
  void drawMenuBuy(engine::Canvas& canvas);
  void drawBuy(engine::Canvas& canvas);
  void drawPayLines(engine::Canvas& canvas, int line);
  void drawParticle(float x, float y);

  // ---- Touch actions
  void toggleAutoSpin();
  void leaveForDouble();
  // Saved, whichever way out it is.
  void leaveForLobby(const char* sound);
  // Every way out: once the change is asked for, the next scene has read the records, and this
  // one only fades out. Its timer stands, it saves nothing, plays nothing and leaves a purchase
  // flag to the next scene; a second hand-over (a spin ending in the fade) cannot happen.
  void leave(const app::SceneChange& change);
  void nextPayTablePage();
  void closeShop();
  void closeNotEnough();
  void buyPack(engine::Vec2 touch);

  // Copies the box's coins, spin credits and free spins into the record (once the box is loaded).
  void copyBoxIntoRecord();
  // The coins a purchase added to the file go into the box as well, so the box and the record
  // agree.
  void takeInCoins(const records::FileGain& gain);
  void play(const char* file) const;
  std::string dataDir() const;

  machine::MachineBindings bindings() {
    return {{MyInfo.gold, box.spins, box.boxFreeSpins, box.coinStock, MyInfo.WinGold},
            {MyInfo.lineCount, MyInfo.betIndex, MyInfo.SymbolType},
            {MyInfo.autoSpin, MyInfo.effectOn}};
  }

  machine::SlotMachine slot{machine::FreePlayRules, bindings(), *this};
  machine::ReelStrips strips;
  machine::MultiplierStrip multiplierStrip;
  machine::StarBursts bursts;
  std::shared_ptr<engine::Menu> menu;
  bool boxLoaded;
  bool leaving;                    // a change of scene was asked for
  records::RecordSync recordSync;  // the record against the file the store credits
};

#pragma once
// What every slot-machine screen is: the free-play machine and the battle machine are both this
// scene, each with its own data (buttons, popup touches, sea, panel, music) and a few overrides
// (its records, what a hand-over and a save write, and in battle the clock, the standing and the
// server).
//
// A thin scene over machine::SlotMachine. The screen owns its core as a member declared after the
// figures the core binds (slot(), below), so the core never outlives them; this base reaches it
// only once the screen is built.
//
// Creation, in this order: touches and the frame timer, the generator seeded with the clock, the
// player record read, the screen's own set-up (its other records, IndexSelect), the coin box laid
// out and loaded, the machine taken up, ReelStripInit, entering play, the button menu, the music.
//
// The frame: the purchase read-back, the sea, the drawings of the state, the spin warning, the
// free-game notice, then the open popups in their fixed order: leave question, pay table, what
// the screen draws over them (the battle's live standing), shop, not-enough shop. The amounts of
// a line on show are printed above its star bursts by a child (lineAmounts), except while the
// free-game notice, drawn over the reels' top row, is up.
//
// Touches: a touch's end is tested against the machine's touch areas (double, auto-spin, the way
// out once out of play, the leave question's two buttons, the pay table) and then the screen's
// popup areas, in that order; the first that matches handles it. A touch's beginning is tested
// against the screen's own table only. Each test is an open interval: a point on an edge is
// outside.
//
// Leaving: every way out goes through leave(). Once the change is asked for, the next scene has
// read the records, and this one only fades out: its timer stands, it saves nothing through the
// machine, plays nothing, takes no touch and leaves a purchase flag to the next scene; a second
// hand-over (a spin ending in the fade) cannot happen, and the reels' sound does not follow the
// player out.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/SceneFlow.h"
#include "coinbox/CoinBox.h"
#include "engine/Node.h"
#include "engine/Types.h"
#include "machine/CoinBoxView.h"
#include "machine/PanelView.h"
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

namespace records {
class FileOperation;
}

class MachineScene : public engine::Layer, public machine::MachineListener {
 public:
  bool init() final;
  void draw(engine::Canvas& canvas) final;

  // Beginning and moving only log the point, unless the screen's table handles the beginning.
  void onTouchBegan(const engine::Touch& touch) final;
  void onTouchMoved(const engine::Touch& touch) final;
  void onTouchEnded(const engine::Touch& touch) final;

  // ---- Buttons
  void menuSpinCallback() { slot().menuSpinCallback(); }
  // Lines, bet and max bet: the core's, not while a screen that stops its controls shows the
  // not-enough popup.
  void menuLineCallback();
  void menuBetCallback();
  void menuMaxBetCallback();
  // The shop button; a screen without one does nothing.
  virtual void menuBuyCallback() {}
  // Closes the shop; toggles the pay table unless the leave question is open.
  void menuPayTableCallback();
  virtual void menuLobbyCallback() = 0;
  // The treasure game, asked for by the core: what the hand-over writes is the screen's.
  virtual void menuBonusCallback() = 0;

  // Every frame: the core's step, the coin box's step when it is due, then the screen's own
  // (onFrame). Nothing once the screen is leaving.
  void OnTimer(float dt);

  machine::SlotState slotState() const { return slot().slotState(); }
  // The not-enough popup and the free-game notice belong to the core.
  bool notEnoughPopupOpen() const { return slot().notEnoughPopupOpen(); }
  bool showFreeGame() const { return slot().showFreeGame(); }
  const machine::SlotMachine& core() const { return slot(); }
  const machine::StarBursts& starBursts() const { return bursts; }

  // ---- The screen's state: plain fields, as the rest of the game keeps them.
  records::_filetag MyInfo{};  // the screen's copy of the player record
  CoinBox box{};               // coins, spin credits and free spins of the running machine
  bool lobbyPopupOpen = false;
  bool payTableOpen = false;
  int payTablePage = 0;  // 0..3; kept when the pay table is closed and opened again
  bool buyPopupOpen = false;
  int neonFrame = 0;    // 0..39, the side lights
  int doubleBlink = 0;  // 0..19, the double button

  // ---- MachineListener
  int playEffect(machine::Effect effect) override;
  void stopEffect(int handle) override;
  void handOverToTreasure() override { menuBonusCallback(); }

 protected:
  // ---- What a screen is, as data.
  struct Button {
    const char* normal;
    const char* pressed;
    int x, y;
    void (MachineScene::*action)();
  };
  // When a touch area is live.
  enum class When {
    Always,
    CanDouble,      // the core shows a win that may be doubled
    OutOfPlay,      // state 6
    LeaveQuestion,  // the leave question is open
    PayTable,       // the pay table is open
    Shop,           // the shop popup is open
    NotEnough,      // the not-enough popup is open
    AnyShop,        // the shop or the not-enough popup is open
  };
  struct TouchArea {
    When when;
    engine::Rect area;
    void (MachineScene::*action)();
  };
  struct Variant {
    const char* name;                 // the scene's name in the log
    std::span<const Button> buttons;  // one menu at the origin, z-order 2, lower left anchors
    std::span<const TouchArea> popupTouches;  // a touch's end, after the machine's areas
    std::span<const TouchArea> touchesBegan;  // a touch's beginning
    int seaLastPicture;
    machine::PanelStyle panel;
    bool payTableShowsReturn;        // the pay table's last page shows the return to player
    bool notEnoughStopsControls;     // lines, bet, max bet and pay table do nothing meanwhile
    const char* leaveQuestionClose;  // the sound of the leave question's close box
    const char* music;               // looping, while music is on
    bool stopsEffectsOnEntry;
    app::SceneId lobby;  // where the ways out lead
  };
  virtual const Variant& variant() const = 0;
  // The screen's core, a member declared after the figures it binds.
  virtual machine::SlotMachine& slot() = 0;
  virtual const machine::SlotMachine& slot() const = 0;

  // ---- Creation steps the screen fills in (see the order above).
  // Its own records and the machine's set-up, after the player record was read.
  virtual void setUp() = 0;
  // What the box holds; it is laid out already.
  virtual void loadCoinBox() = 0;
  // The machine taken up, before its strips are drawn.
  virtual void takeUpMachine() {}
  // Ready or out of play, reels on random stops, and the first spin when auto-spin is on.
  virtual void enterPlay() { slot().enterPlay(); }
  void ReelStripInit(int symbolType);

  // ---- The frame
  // The screen's step after the core's.
  virtual void onFrame(float /*dt*/, const machine::TimerStep& /*step*/) {}
  // What the file gained since the screen last read or saved it (a purchase) was added to MyInfo.
  virtual void takeInPurchase(const records::FileGain& /*gain*/) {}
  virtual void drawReady(engine::Canvas& canvas);
  void drawSpin(engine::Canvas& canvas);
  void drawCoinBox(engine::Canvas& canvas);
  void drawLeonBlue(engine::Canvas& canvas);
  void drawLeon(engine::Canvas& canvas);
  void drawCoinAnimation(engine::Canvas& canvas);
  // The celebration's win picture, growing.
  virtual void drawResult(engine::Canvas& canvas);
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
  // In every state after the machine (the battle's clock), and in state 6 after that.
  virtual void drawOverMachine(engine::Canvas& /*canvas*/) {}
  virtual void drawOutOfPlay(engine::Canvas& /*canvas*/) {}
  // Between the pay table and the shops.
  virtual void drawOverPopups(engine::Canvas& /*canvas*/) {}

  // ---- Touch actions (the tables name them)
  // False while the screen takes no touch's end at all.
  virtual bool takesTouches() const { return true; }
  virtual void leaveForDouble() = 0;
  void toggleAutoSpin();
  // The way out once out of play, and the leave question's confirm.
  virtual void leaveOutOfPlay() = 0;
  virtual void confirmLeave() = 0;
  // Each of these saves as the machine saves (saveRecord: free play the player record, the
  // battle nothing) and plays its sound.
  void dismissLeaveQuestion();
  void nextPayTablePage();  // 0, 1, 2, 3, then 0
  void closeShop();
  void closeNotEnough();
  // The pack row under the touch being handled.
  void buyPack();
  // Straight to the lobby from the not-enough shop.
  void leaveShop() { leaveForLobby("btnone.mp3"); }

  // ---- Leaving
  // Asks for `change`; false when it was refused (a change is already on its way).
  bool leave(const app::SceneChange& change);
  // To the scene's lobby with `sound`, saved as the machine saves.
  void leaveForLobby(const char* sound);
  // To a bonus game with "btndouble.mp3"; `saves` runs after the sound.
  bool handOver(app::SceneId to, std::function<void()> saves);
  bool leaving() const { return leaving_; }

  // ---- Records and helpers
  // Writes the player record; a purchase credited to the file since is taken in first.
  virtual void savePlayerRecord();
  records::FileOperation files() const;
  std::string dataDir() const;
  double now() const;
  void play(const char* file) const;

  machine::ReelStrips strips;
  machine::MultiplierStrip multiplierStrip;
  machine::StarBursts bursts;
  std::shared_ptr<machine::LineAmounts> lineAmounts;  // the shown line's amounts, over its bursts
  records::RecordSync recordSync;  // the player record against the file the store credits

 private:
  bool holds(When when) const;
  bool handle(std::span<const TouchArea> areas, engine::Vec2 point);
  void readBackPurchase();
  void drawSea(engine::Canvas& canvas);
  void buildMenu();

  std::shared_ptr<engine::Menu> menu;
  engine::Vec2 touchPoint_{};  // the touch being handled
  bool leaving_ = false;       // a change of scene was asked for
};

#pragma once
// The free-play slot machine screen: a MachineScene on the player's own gold, coins and credits.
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

#include <memory>

#include "engine/Node.h"
#include "machine/MachineScene.h"
#include "machine/logic/SlotMachine.h"

class CasinoSlot : public MachineScene {
 public:
  static std::shared_ptr<engine::Scene> scene();
  static std::shared_ptr<CasinoSlot> create();

  // The game ends: the record is saved with the box's figures.
  void applicationWillTerminate() override;

  // Closes the pay table, toggles the shop.
  void menuBuyCallback() override;
  // With no shop, not-enough popup or pay table open: the leave question (auto-spin off, saved).
  // With one of them open: straight to the lobby, saved as every way out is.
  void menuLobbyCallback() override;
  // The treasure game: the box into the record, `treasureVisited`, saved, and off.
  void menuBonusCallback() override;

  // ---- MachineListener: the record with the box's figures.
  void saveRecord() override { savePlayerRecord(); }

  // A game that stops without an end (killed, crashed, out of power) saves nothing, so the
  // record on file is kept at most this much play behind the screen: every kKeepSeconds it is
  // saved if play changed it.
  static constexpr float kKeepSeconds = 2.f;

 private:
  // ---- Creation: the lobby's choice, the record's coins and credits into the box.
  void setUp() override;
  void DataInit();
  void IndexSelect();
  void loadCoinBox() override;
  void takeUpMachine() override;
  void onFrame(float dt, const machine::TimerStep& step) override;

  // ---- Drawing: the record follows the box every frame; the celebration runs the shower and
  // the lights once more and logs the win.
  void drawReady(engine::Canvas& canvas) override;
  void drawResult(engine::Canvas& canvas) override;

  // ---- Ways out, each saved.
  void leaveForDouble() override;
  void leaveOutOfPlay() override { leaveForLobby("btndouble.mp3"); }
  void confirmLeave() override;

  void savePlayerRecord() override;
  // Copies the box's coins, spin credits and free spins into the record (once the box is loaded).
  void copyBoxIntoRecord();
  // The coins a purchase added to the file go into the box as well, so the box and the record
  // agree.
  void takeInPurchase(const records::FileGain& gain) override;

  // ---- The screen's data and its core, bound to the record and the box.
  const Variant& variant() const override;
  machine::MachineBindings bindings() {
    return {{MyInfo.gold, box.spins, box.boxFreeSpins, box.coinStock, MyInfo.WinGold},
            {MyInfo.lineCount, MyInfo.betIndex, MyInfo.SymbolType},
            {MyInfo.autoSpin, MyInfo.effectOn}};
  }
  machine::SlotMachine slot_{machine::FreePlayRules, bindings(), *this};
  machine::SlotMachine& slot() override { return slot_; }
  const machine::SlotMachine& slot() const override { return slot_; }
  bool boxLoaded = false;  // the box holds the record's coins and credits
  float keepTimer_ = kKeepSeconds;  // play until the record is next kept on file
};

#pragma once
// The lobby: the game's first scene and the hub every other screen returns to. What it shares
// with the battle lobby (the options, profile and shop popups, the record and its saves, the ways
// out) is lobby::LobbyScene's; this is what is its own.
//
// It reads the player record, or makes a new one on the very first start; shows the machine
// list, the countdown to the timed bonus and a bottom menu (battle, shop, more games, profile,
// options); asks the exit question on the back key; and shows the banner (a real child, under the
// name entry).
//
// Record in memory, file at save points: a first start's record at once, leaving the lobby,
// closing the options popup (by its button or its close box), collecting the bonus (the timer
// restart saves, and again once the gold is counted in), buying, registering, and the end of the
// game. A record that is there but cannot be read is never saved, and nothing that would be saved
// is played on it. Once the lobby has asked for the next scene it takes no further touch. A
// purchase the store credits to the file meanwhile is taken in at the next frame or save,
// whichever comes first, and never written over; what the lobby had not saved yet stays
// (records::RecordSync).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ListView.h"
#include "lobby/LobbyScene.h"
#include "lobby/MachineList.h"
#include "lobby/logic/TimedBonus.h"

class HelloWorld : public lobby::LobbyScene {
 public:
  // The scene factory: a new scene holding a new lobby (empty if the lobby failed).
  static std::shared_ptr<engine::Scene> scene() { return engine::createScene<HelloWorld>(); }

  bool init() override;

  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  // Opens the exit question, unless a popup, the bonus star or the collect animation is shown.
  void onBackKey() override;

  // --- the bottom menu: battle, shop, more games, profile, options (the popup buttons and more
  // games are the lobby's own, see lobby::LobbyScene).
  void menuBattleCallback();  // to the battle lobby (ignored while the exit question shows)
  // Ends the game.
  void menuCloseCallback();
  // To the machine picked in g_Index, at once.
  void CasinoSlotsCallback();

  // --- the machine list: five cells of 550 x 350; a reused cell is refilled for its new index.
  int cellCount(engine::TableView& view) override;
  engine::Size cellSize(engine::TableView& view, int index) override;
  std::shared_ptr<engine::TableViewCell> cellAt(engine::TableView& view, int index) override;
  void cellTouched(engine::TableView& view, engine::TableViewCell& cell) override;
  // A touch on cell `index`: cells 0..3 open their machine; anything else does nothing.
  void machineCellTouched(int index);

  // --- the timed bonus: the next bonus four hours from now, saved.
  void BonusTimeStart();

  // --- drawing steps of the frame
  void drawCollectBonusStar(engine::Canvas& canvas);
  void drawCollectBonus(engine::Canvas& canvas);
  void drawGameExit(engine::Canvas& canvas);

  // An amount with thousands separators, as every total is shown.
  static std::string commaprint(std::uint32_t value);

  // --- the host: a store purchase of pack `index`, and opening an address.
  static void Set(int index);
  static void func1(int index);
  static void OpenUrl(std::string_view url);

  // --- the lobby's own state (the popups, the record, the list and the name entry are the
  // lobby base's); read by its frame and by tests, written only by the lobby itself.
  bool exitPopupOpen = false;
  lobby::TimedBonus bonus;  // bonusStar, CollectBonusFlag, collectingBonus, bonusSeconds, ...

 protected:
  void drawScreen(engine::Canvas& canvas) override;
  void drawOwnPopups(engine::Canvas& canvas) override;
  bool coversList() const override { return exitPopupOpen; }
  bool holdsPlayer() const override { return exitPopupOpen; }
  void recordRead() override { distrustRecord(); }

 private:
  // The record at creation; on the very first start a new one, saved and reported at once.
  void readOrCreateRecord();
  // After every read of the record: a next-bonus time that is no time at all is due now.
  void distrustRecord();
  void hideAndRemoveBanner();
  // The first start's account report, and its answer: an ID the server gives to another
  // player's key is replaced (lobby::kFirstStartIdTries) and reported again, so the record keeps
  // the ID the server took. Only while the lobby is on screen: once it has been left, the record
  // is the next scene's.
  void reportFirstStart();
  void firstStartAnswered(const engine::HttpResponse& reply);

  lobby::CountdownLabels countdown_;
  long idSecond_ = 0;             // the second the record's new ID was made at
  int idTries_ = 0;               // first-start IDs reported so far
  bool casinoSlotAsked_ = false;  // the last CasinoSlotsCallback asked for the change
};

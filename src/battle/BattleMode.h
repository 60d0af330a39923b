#pragma once
// The battle lobby: the twelve battles, each with a start button that opens the battle machine,
// the player's gold and coins, and a menu of six buttons (shop, more games, profile, options,
// back to the main lobby, the ranking screen).
//
// The twin of the main lobby: the same options, profile and shop popups over its own player
// record, the same immediate drawing under real children (the list, the slider, the name entry,
// the menu). At most one popup is open, and the list hides while one is.
//
// Record in memory, file at save points: every options change, closing the options popup by its
// button, the profile confirmation, before a purchase, and before leaving for any other scene.
//
// A battle the game ended in (kept in the battle record for resume, see battle/logic/KeptBattle)
// is never set up over: while its time runs the lobby says so when it is entered, and a start on
// any row goes back into it (no buy-in is charged again). Once its time is over the lobby closes it
// as the machine's close does: the history gets its entry at once (never twice, however often the
// close is tried), the final score goes to the game server, and only when the server has taken it
// is the record's kept state cleared. A server that does not answer leaves the battle kept: the
// next visit, or a start, tries again, and until then no new battle is set up over it. A kept
// battle the server never opened can pay no prize: its buy-in is given back (journaled as a
// refund) and the player is told.

#include <cstdint>
#include <memory>
#include <string>

#include "app/SceneFlow.h"
#include "battle/logic/KeptBattle.h"
#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "engine/Node.h"
#include "engine/Slider.h"
#include "engine/Touch.h"
#include "lobby/OptionsPopup.h"
#include "lobby/ProfilePopup.h"
#include "records/FileOperation.h"
#include "records/RecordSync.h"
#include "records/Records.h"

namespace engine {
class Canvas;
struct HttpResponse;
}  // namespace engine

namespace battle {

inline constexpr engine::Vec2 kBattleListPosition{35, 215};
inline constexpr engine::Size kBattleListSize{653, 830};
inline constexpr engine::Size kBattleCellSize{653, 385};
inline constexpr int kCellBackTag = 789;
inline constexpr int kCellThemeTag = 888;
inline constexpr int kCellPlaceTag = 124;
inline constexpr int kCellPrizeTag = 125;
inline constexpr const char* kBattleLobbyMusic = "battleLobby.mp3";
inline constexpr float kBattleFadeSeconds = 0.8f;

}  // namespace battle

class BattleMode : public engine::Layer,
                   public engine::TableViewDataSource,
                   public engine::TableViewDelegate,
                   public engine::EditBoxDelegate {
 public:
  static std::shared_ptr<engine::Scene> scene();
  ~BattleMode() override;

  bool init() override;
  void draw(engine::Canvas& canvas) override;

  void onTouchBegan(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch&) override {}
  void onTouchCancelled(const engine::Touch&) override {}
  // The game ends: the record is saved (an exchange by the slider not saved yet).
  void applicationWillTerminate() override { saveRecord(); }

  // --- the menu
  void menuBuyCallback();
  void menuMoreGameCallback();  // saves, fades to the more-games screen
  void menuGiftCallback();
  void menuOptionCallback();
  void menuLobbyCallback();    // saves, fades to the main lobby
  void menuRankingCallback();  // fades to the ranking screen, saving nothing

  // The start button of the cell at list index `index`: 0..11 open battle index + 1; any other
  // index does nothing. With a kept battle any row resumes it while its time runs; once it is
  // over the start tries its close again (if none is on its way) and opens nothing.
  void menuSlotBattleCallback(int index);

  // The kept battle as last read from the battle record (None when there is none or it is closed).
  battle::KeptBattle keptBattle() const { return kept_; }
  bool keptBattleClosePending() const { return closePending_; }

  // --- the battle list: twelve cells of 653 x 385; a reused cell is emptied and refilled.
  int cellCount(engine::TableView& view) override;
  engine::Size cellSize(engine::TableView& view, int index) override;
  std::shared_ptr<engine::TableViewCell> cellAt(engine::TableView& view, int index) override;
  void cellTouched(engine::TableView& view, engine::TableViewCell& cell) override;

  // --- the name entry (as in the main lobby)
  void editingBegan(engine::EditBox& box) override;
  void editingEnded(engine::EditBox& box) override;
  void textChanged(engine::EditBox& box, const std::string& text) override;
  void returned(engine::EditBox& box) override;

  void sliderChanged(engine::Slider& sender);

  // --- the game server: only the profile form (status 2) is sent from here.
  void getClicked(int status, int value);
  void onGetFinished(const engine::HttpResponse* response);

  void drawOption(engine::Canvas& canvas);
  void drawGift(engine::Canvas& canvas);
  void drawBuy(engine::Canvas& canvas);

  static std::string CommaPrint(std::uint32_t value);

  // --- the scene's state; read by its frame and by tests, written only by the scene.
  records::_filetag MyInfo{};
  records::FileOperation operation{writableDirectory()};
  std::shared_ptr<engine::TableView> tableView;
  bool buyPopupOpen = false;
  bool optionPopupOpen = false;
  bool giftPopupOpen = false;
  std::shared_ptr<engine::Slider> slider;
  lobby::OptionsPopup options{lobby::OptionsStyle{"battleLobby.mp3", true}};
  lobby::ProfilePopup profile{lobby::ProfileStyle{false, 715}};
  std::shared_ptr<engine::EditBox> editBox;
  char typedName[32]{};
  std::uint8_t pendingSex = 0;

 private:
  static std::string writableDirectory();
  void saveRecord();
  void createSlider();
  void createBattleList();
  void createNameEntry();
  void createMenu();
  void fillCell(engine::TableViewCell& cell, int index);
  void confirmProfile();
  void updateList();
  bool anyPopupOpen() const { return buyPopupOpen || optionPopupOpen || giftPopupOpen; }

  // Asks for the change; from then on the scene only fades out and asks for no other (a second
  // start would charge a second buy-in).
  void leave(const app::SceneChange& change);

  // The kept battle: found at creation, resumed by a start, or closed.
  void findKeptBattle();
  void closeKeptBattle();
  void refundKeptBattle();
  void keptBattleCloseAnswered(bool taken);
  double now() const;

  records::RecordSync recordSync_;
  bool leaving_ = false;  // the scene has asked for the next one
  records::_Battletag keptRecord_{};
  battle::KeptBattle kept_ = battle::KeptBattle::None;
  bool closePending_ = false;  // the close of the kept battle is on its way to the server
};

#pragma once
// The lobby: the game's first scene and the hub every other screen returns to.
//
// It reads the player record, or makes a new one on the very first start; shows the coin and
// gold totals, the machine list, the countdown to the timed bonus and a bottom menu (battle,
// shop, more games, profile, options); hosts the options, shop and profile popups and the exit
// question; and shows the banner.
//
// Drawing is immediate: every frame the layer draws the background, the totals, the countdown
// and whatever popup is open. Only the machine list, the exchange slider, the name entry, the
// bottom menu and the banner are real children, so they lie above the popups: the list is
// hidden while a popup is open, the slider shows on top of the options popup and the name entry
// on top of the profile popup. At most one of the three popups is open at a time.
//
// Record in memory, file at save points: a first start's record at once, leaving the lobby,
// closing the options popup (by its button or its close box), collecting the bonus (the timer
// restart saves, and again once the gold is counted in), buying, registering, and the end of the
// game. Once the lobby has asked for the next scene it takes no further touch. A purchase the
// store credits to the file meanwhile is taken in at the next frame or save, whichever comes
// first, and never written over; what the lobby had not saved yet stays (records::RecordSync).

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "app/SceneFlow.h"
#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "engine/Node.h"
#include "engine/Slider.h"
#include "engine/Touch.h"
#include "lobby/OptionsPopup.h"
#include "lobby/ProfilePopup.h"
#include "lobby/logic/TimedBonus.h"
#include "records/FileOperation.h"
#include "records/RecordSync.h"
#include "records/Records.h"

namespace engine {
class Canvas;
class Menu;
struct HttpResponse;
}  // namespace engine

namespace lobby {

// The machine list: five cells, top down; cells 0..3 open their machine, cell 4 is locked.
struct MachineCell {
  const char* picture;
  int machine;  // the value stored in g_Index; 0: the cell does nothing
};
inline constexpr MachineCell kMachineCells[] = {
    {"lobby_game01_up.png", 1}, {"lobby_jewelry_up.png", 2},  {"lobby_roman.png", 3},
    {"lobby_poker.png", 4},     {"lobby_gamelock_up.png", 0},
};
inline constexpr int kMachineCellCount = 5;
static_assert(std::size(kMachineCells) == kMachineCellCount);

inline constexpr float kListWidth = 550, kListHeight = 745;
inline constexpr engine::Vec2 kListPosition{85, 215};
inline constexpr float kCellWidth = 550, kCellHeight = 350;
inline constexpr float kCellPictureScale = 1.35f;
inline constexpr int kCellNumberTag = 123;
inline constexpr int kCellPictureTag = 122;

inline constexpr const char* kLobbyMusic = "mainlobby.mp3";

// Shown when the player record is there but cannot be read: the lobby then neither plays nor
// saves, so the file stays as it is for a later start to read.
inline constexpr std::string_view kRecordUnreadableTitle = "Saved game";
inline constexpr std::string_view kRecordUnreadable =
    "Your saved game cannot be read. Nothing can be played or saved until it can; please close "
    "the game and start it again.";
inline constexpr float kLobbyFadeSeconds = 0.8f;

}  // namespace lobby

class HelloWorld : public engine::Layer,
                   public engine::TableViewDataSource,
                   public engine::TableViewDelegate,
                   public engine::EditBoxDelegate {
 public:
  // The scene factory: a new scene holding a new lobby (empty if the lobby failed).
  static std::shared_ptr<engine::Scene> scene();

  // The children that call back into the lobby forget it first.
  ~HelloWorld() override;

  bool init() override;
  void draw(engine::Canvas& canvas) override;

  void onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  void onTouchCancelled(const engine::Touch&) override {}
  // Opens the exit question, unless a popup, the bonus star or the collect animation is shown.
  void onBackKey() override;
  // The game ends: the record is saved.
  void applicationWillTerminate() override;

  // --- bottom menu
  void menuBattleCallback();  // to the battle lobby (ignored while the exit question shows)
  // Each of the three popup buttons opens its popup (closing the other two) or closes it.
  void menuBuyCallback();       // the shop popup; never saves
  void menuMoreGameCallback();  // to the more-games screen (ignored while the exit question shows)
  void menuGiftCallback();      // the profile popup, with the name entry over it
  void menuOptionCallback();    // the options popup; closing it by its button saves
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

  // --- the name entry: each notification is logged; the text typed is kept in typedName. The
  // entry holds no more than the record's name field takes (whole characters), so the name the
  // player sees is the name a confirmation stores.
  void editingBegan(engine::EditBox& box) override;
  void editingEnded(engine::EditBox& box) override;
  void textChanged(engine::EditBox& box, const std::string& text) override;
  void returned(engine::EditBox& box) override;

  // --- the exchange slider moved (only the slider with tag 1 counts).
  void sliderChanged(engine::Slider& sender);

  // --- the timed bonus: the next bonus four hours from now, saved.
  void BonusTimeStart();

  // --- the game server: the user-info request (1: account, 2: profile) and its reply.
  void getClicked(int status, int value);
  void onGetFinished(const engine::HttpResponse* response);

  // --- drawing steps of the frame
  void drawCollectBonusStar(engine::Canvas& canvas);
  void drawCollectBonus(engine::Canvas& canvas);
  void drawOption(engine::Canvas& canvas);
  void drawGameExit(engine::Canvas& canvas);
  void drawGift(engine::Canvas& canvas);
  void drawBuy(engine::Canvas& canvas);

  // An amount with thousands separators, as every total is shown.
  static std::string commaprint(std::uint32_t value);

  // --- the host: a store purchase of pack `index`, and opening an address.
  static void Set(int index);
  static void func1(int index);
  static void OpenUrl(std::string_view url);

  // --- the scene's state, in the order the lobby has always kept it; read by its own frame
  // and by tests, written only by the lobby itself.
  bool exitPopupOpen = false;
  std::shared_ptr<engine::TableView> tableView;  // the machine list
  std::shared_ptr<engine::Slider> slider;        // the exchange slider of the options popup
  lobby::OptionsPopup options;                   // holds SumMax while the popup is open
  lobby::TimedBonus bonus;  // bonusStar, CollectBonusFlag, collectingBonus, bonusSeconds, ...
  bool buyPopupOpen = false;
  bool optionPopupOpen = false;
  bool giftPopupOpen = false;
  lobby::ProfilePopup profile;  // the profile popup's drawing, controls and registration rule
  records::_filetag MyInfo{};
  records::FileOperation operation{writableDirectory()};
  std::uint8_t pendingSex = 0;
  std::shared_ptr<engine::EditBox> editBox;  // the name entry of the profile popup
  char typedName[32]{};

 private:
  static std::string writableDirectory();

  void saveRecord();
  // False while the player file could not be read: nothing that would be saved is played.
  bool playable() const;
  // Tells the player that the saved game cannot be read (a message box, logged).
  void showUnreadableRecord();
  // After every read of the record: a next-bonus time that is no time at all is due now.
  void distrustRecord();
  void createBottomMenu();
  void createMachineList();
  void createSlider();
  void createNameEntry();
  // A touch ended at p over the open profile popup.
  void profileTouchEnded(engine::Vec2 p);
  // Stores the profile and sends it, or shows why the name is refused.
  void confirmProfile();
  // The list shows only while no popup and no exit question is open.
  void updateList();
  void showSlider(bool shown);
  void showNameEntry(bool shown);
  void hideAndRemoveBanner();
  // Every scene change of the lobby. True when the change was asked for; the lobby then leaves
  // a purchase flag to the next scene.
  bool leave(const app::SceneChange& change);
  bool anyPopupOpen() const;
  double now() const;

  lobby::CountdownLabels countdown_;
  records::RecordSync recordSync_;  // the record against the file the store credits
  bool casinoSlotAsked_ = false;    // the last CasinoSlotsCallback asked for the change
  bool leaving_ = false;            // a change of scene was asked for
};

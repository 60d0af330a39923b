#pragma once
// What the main lobby and the battle lobby are alike: a list under a menu of image buttons, the
// player's gold and coins, and three popups over the player record (options with the exchange
// slider, profile with the name entry, shop), the record saved through records::RecordSync, and
// every change of scene through app::changeScene.
//
// Drawing is immediate: every frame the scene takes in a purchase the store credited meanwhile
// (unless it has handed over: the next scene read the record), draws its own screen and then the
// open popup, in the order options, the lobby's own popups, profile, shop. Only the list, the
// slider, the name entry and the menu are real children, so they lie above the popups: the list
// is hidden while a popup is open, the slider shows over the options popup and the name entry over
// the profile popup. At most one of the three popups is open; opening one closes the other two.
//
// A touch that begins in the close box closes the open popup (the options popup saves then). A
// touch that ends over the shop's rows saves and starts that pack's purchase; over the options
// popup it works its switches and steps; over the profile popup, its sex choice (where it has one)
// and its confirmation, which saves, says so, sends the profile and closes the popup.
//
// Each lobby supplies what differs as data (LobbyForm: the list's place, the totals' line, the
// popups' styles, the rules that differ), its list and cells, its own menu buttons, its screen
// (drawScreen) and a few hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EditBox.h"
#include "engine/Slider.h"
#include "engine/Touch.h"
#include "lobby/OptionsPopup.h"
#include "lobby/ProfilePopup.h"
#include "lobby/RecordScene.h"

namespace lobby {

// Shown when the player record is there but cannot be read, by a lobby that then neither plays
// nor saves, so the file stays as it is for a later start to read.
inline constexpr std::string_view kRecordUnreadableTitle = "Saved game";
inline constexpr std::string_view kRecordUnreadable =
    "Your saved game cannot be read. Nothing can be played or saved until it can; please close "
    "the game and start it again.";

// How a shop row touched is logged: by its row (0..5) or by its pack number (1..6).
enum class ShopRowLog { Row, Pack };

// Where a lobby's list stands and how large it is.
struct ListPlace {
  engine::Size size;
  engine::Vec2 position;  // of the lower left corner
};

// What differs between the lobbies, as data. The defaults are the main lobby's.
struct LobbyForm {
  const char* name;    // the scene's class, at the head of its log lines
  const char* screen;  // what the log line of a failed start calls the screen
  ListPlace list;
  float totalsY;           // the line of the gold (right end at x 690) and coin (x 340) totals
  OptionsStyle options{};  // its music is the lobby's own, looping while musicOn is set
  ProfileStyle profile{};
  ShopRowLog shopRowLog = ShopRowLog::Row;
  // Every switch flipped and every exchange step is written at once (else: when the popup closes).
  bool savesEachOptionsChange = false;
  // Once the lobby has asked for the next scene, touches, the popup buttons and the slider do
  // nothing (else only a second change of scene is refused, logged).
  bool stillOnceLeaving = true;
  // A record that is there but could not be read: the player is told, and nothing is played that
  // would be saved (else the lobby plays on the blank record, which is never saved).
  bool refusesUnreadableRecord = true;
};

class LobbyScene : public RecordScene, public engine::EditBoxDelegate {
 public:
  // The children that call back into the lobby forget it first.
  ~LobbyScene() override;

  void draw(engine::Canvas& canvas) final;

  void onTouchBegan(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch&) override {}
  void onTouchCancelled(const engine::Touch&) override {}

  // --- the popup buttons: each opens its popup (closing the other two) or closes it.
  void menuBuyCallback();     // the shop popup; never saves
  void menuGiftCallback();    // the profile popup, with the name entry over it
  void menuOptionCallback();  // the options popup; closing it by its button saves
  // Saves and fades to the more-games screen (not while the lobby holds the player).
  void menuMoreGameCallback();

  // --- the name entry: each notification is logged; the text typed is kept in typedName. The
  // entry holds no more than the record's name field takes (whole characters), so the name the
  // player sees is the name a confirmation stores.
  void editingBegan(engine::EditBox& box) override;
  void editingEnded(engine::EditBox& box) override;
  void textChanged(engine::EditBox& box, const std::string& text) override;
  void returned(engine::EditBox& box) override;

  // --- the exchange slider moved (only the slider with tag 1 counts).
  void sliderChanged(engine::Slider& sender);

  // --- the game server: the user-info request (1: account, 2: profile) and its reply; `then`,
  // when given, also sees the reply, after onGetFinished.
  void getClicked(int status, int value,
                  std::function<void(const engine::HttpResponse&)> then = {});
  void onGetFinished(const engine::HttpResponse* response);

  void drawOption(engine::Canvas& canvas);
  void drawGift(engine::Canvas& canvas);
  void drawBuy(engine::Canvas& canvas);

  // --- the popups' state; read by the frame and by tests, written only by the lobby.
  bool buyPopupOpen = false;
  bool optionPopupOpen = false;
  bool giftPopupOpen = false;
  std::shared_ptr<engine::Slider> slider;    // the exchange slider of the options popup
  lobby::OptionsPopup options;               // holds SumMax while the popup is open
  lobby::ProfilePopup profile;               // drawing, controls and registration rule
  std::shared_ptr<engine::EditBox> editBox;  // the name entry of the profile popup
  char typedName[32]{};
  std::uint8_t pendingSex = 0;

 protected:
  // The lobby's own screen under the popups: its background, the totals, whatever it adds.
  virtual void drawScreen(engine::Canvas& canvas) = 0;
  // The lobby's own popups, drawn over the options popup and under the other two.
  virtual void drawOwnPopups(engine::Canvas&) {}
  // True while something of the lobby's own covers the list as a popup does.
  virtual bool coversList() const { return false; }
  // True while the lobby's own state holds the player here (the menu's ways out do nothing).
  virtual bool holdsPlayer() const { return false; }
  // After every read of the record from its file.
  virtual void recordRead() {}

  // The first step of init: the lobby takes its form (data that lives as long as the program),
  // the scene is set up (see RecordScene::startScene) and the popups are styled.
  bool startLobby(const LobbyForm& form);
  const LobbyForm& form() const { return *form_; }
  // After the record is read at creation: the slider, the list, the name entry, the menu (in
  // that order, each above the one before), pendingSex from the record, the lobby's music. The
  // menu holds the lobby's own buttons `first`, the four every lobby has (shop, more games,
  // profile, options), then its own buttons `last`.
  void createChildren(const std::vector<MenuEntry>& first, const std::vector<MenuEntry>& last);
  void drawTotals(engine::Canvas& canvas);

  // The parts of a touch that ended; each true when the touch was taken.
  bool shopTouchEnded(engine::Vec2 p);
  bool optionsTouchEnded(engine::Vec2 p);
  void profileTouchEnded(engine::Vec2 p);

  // Saves and fades to `target`, with `sound` (if any) when the effects are on. A second change
  // is refused (logged). True when the change was asked for.
  bool leaveTo(app::SceneId target, const char* sound);

  // False while the lobby refuses play on a record it could not read.
  bool playable() const;
  // When not playable: tells the player and returns true.
  bool refusesPlay();
  // Tells the player that the saved game cannot be read (a message box, logged).
  void showUnreadableRecord();
  // True once the lobby has handed over and its form takes nothing more.
  bool still() const { return leaving_ && form().stillOnceLeaving; }
  // True once the lobby has asked for the next scene: its record is no longer its own to save.
  bool leaving() const { return leaving_; }
  bool anyPopupOpen() const { return buyPopupOpen || optionPopupOpen || giftPopupOpen; }
  // The list shows only while no popup covers it.
  void updateList();

 private:
  const char* logName() const override;
  void takeInPurchase();
  void confirmProfile();
  // Opens the popup of `flag` and closes the other two, or closes it.
  void togglePopup(bool LobbyScene::*flag);
  void showSlider(bool shown);
  void showNameEntry(bool shown);

  const LobbyForm* form_ = nullptr;  // set first thing in init
};

}  // namespace lobby

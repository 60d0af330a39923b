#pragma once
// The battle lobby: the twelve battles, each with a start button that opens the battle machine,
// the player's gold and coins, and a menu of six buttons (shop, more games, profile, options,
// back to the main lobby, the ranking screen).
//
// What it shares with the main lobby (the options, profile and shop popups over its own player
// record, immediate drawing under the real children, the saves, the ways out) is
// lobby::LobbyScene's; this is what is its own.
//
// Record in memory, file at save points: every options change, closing the options popup (by its
// button or its close box), the profile confirmation, before a purchase, and before leaving for
// any other scene. A record that could not be read leaves the blank record, which is played on
// and never saved.
//
// A battle the game ended in (kept in the battle record for resume, see battle/logic/KeptBattle)
// is never set up over: while its time runs the lobby says so when it is entered, and a start on
// any row goes back into it (no buy-in is charged again). Once its time is over the lobby closes it
// as the machine's close does: the history gets its entry at once (never twice, however often the
// close is tried), the final score goes to the game server, and when the server has taken it, or
// refused it for good (4xx: a server that does not know the battle or the key), the record's kept
// state is cleared: the battle ends on the player's side with the entry from its kept figures. A
// server that does not answer leaves the battle kept, but never keeps the player from battles for
// more than one message: a start while it is unanswered tries the close again and says so once;
// the next start leaves the close to later visits of the lobby (for as long as the game runs) and
// goes on to the new battle. A kept battle the server never named can pay no prize: its buy-in is
// given back (journaled as a refund), the player is told, and any seat the server gave it is
// closed by its end time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/logic/KeptBattle.h"
#include "engine/ListView.h"
#include "lobby/LobbyScene.h"
#include "protocol/GameReplies.h"
#include "records/Records.h"

namespace battle {

// The tags of a battle cell's children: its background, theme, place and prize labels.
inline constexpr int kCellBackTag = 789;
inline constexpr int kCellThemeTag = 888;
inline constexpr int kCellPlaceTag = 124;
inline constexpr int kCellPrizeTag = 125;

}  // namespace battle

class BattleMode : public lobby::LobbyScene {
 public:
  static std::shared_ptr<engine::Scene> scene() { return engine::createScene<BattleMode>(); }

  bool init() override;

  // --- the menu: shop, more games, profile, options (the lobby base's), and:
  void menuLobbyCallback();    // saves, fades to the main lobby
  void menuRankingCallback();  // saves, fades to the ranking screen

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

  static std::string CommaPrint(std::uint32_t value);

 protected:
  void drawScreen(engine::Canvas& canvas) override;

 private:
  void fillCell(engine::TableViewCell& cell, int index);

  // The kept battle: found at creation, resumed by a start, or closed.
  void findKeptBattle();
  void closeKeptBattle();
  void refundKeptBattle();
  void keptBattleCloseAnswered(protocol::ReplyOutcome outcome, long code);
  void endKeptBattle();
  void leaveKeptCloseToLater();
  void sendClosesLeft();
  // Sends the close of `battle`; `answered` hears how the server took it. False when nothing
  // could be sent.
  using CloseAnswered = std::function<void(protocol::ReplyOutcome, long statusCode)>;
  bool sendClose(const records::_Battletag& battle, CloseAnswered answered);

  records::_Battletag keptRecord_{};
  battle::KeptBattle kept_ = battle::KeptBattle::None;
  bool closePending_ = false;     // the close of the kept battle is on its way to the server
  bool closingToldOnce_ = false;  // a start was answered with "being closed" once already
};

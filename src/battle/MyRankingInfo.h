#pragma once
// The ranking screen: the player's finished battles as a strip of cells at the bottom and, for
// the battle selected, its standing, its start and either a notice that the others still play or
// the final place and prize.
//
// A prize is paid only from a standing received on this visit once the result was final (a
// standing saved earlier, or fetched while others still played, is asked for again: touching the
// entry, or showing it as final, sends the request), and only when the standing lists the player.
// Paying adds the prize to the gold, marks the entry so it is never paid or asked for again, and
// writes the player record and the history at once, so a prize is never paid twice nor lost by
// leaving through the touch area at the top right. Without such a standing the entry shows 0 and
// stays payable. Standings fetched meanwhile reach the history file through the back button, or
// when the game ends while the screen is up.
//
// A standing belongs to the entry it was asked for: a reply that comes after the player touched
// another battle fills its own entry, never the one selected.
//
// Every entry that holds a battle is listed, in entry order (entries 1..count before the ring
// first wraps, all twenty after).
//
// The history comes from a file and is distrusted: a count outside 0..20 is brought into range
// (logged), and every place, count and buy-in of an entry is bounded before it indexes a table
// or enters a sum.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ListView.h"
#include "engine/Touch.h"
#include "lobby/RecordScene.h"
#include "protocol/GameReplies.h"
#include "records/Records.h"

class MyRankingInfo : public lobby::RecordScene {
 public:
  static std::shared_ptr<engine::Scene> scene();

  bool init() override;
  void draw(engine::Canvas& canvas) override;

  void onTouchEnded(const engine::Touch& touch) override;

  // The back button: writes the history and the player record, then the battle lobby at once.
  void menuLobbyCallback();
  // The game ends: written as the back button writes, unless the screen was left already (the
  // way out decided what is written).
  void applicationWillTerminate() override;

  // --- the history strip: entries 1..count, entry k in cell k - 1.
  int cellCount(engine::TableView& view) override;
  engine::Size cellSize(engine::TableView& view, int index) override;
  std::shared_ptr<engine::TableViewCell> cellAt(engine::TableView& view, int index) override;
  void cellTouched(engine::TableView& view, engine::TableViewCell& cell) override;
  void cellHighlighted(engine::TableView& view, engine::TableViewCell& cell) override;
  void cellUnhighlighted(engine::TableView& view, engine::TableViewCell& cell) override;
  // Selects the entry of cell `index` and asks for its standing unless its prize is taken.
  void entryTouched(int index);
  // The history entry shown in cell `index`; 0 for none.
  int entryOfCell(int index) const;

  // --- the game server: 4 asks for the selected entry's final standing. The reply fills the
  // entry it was asked for.
  void getClicked(int status);
  void onGetFinished(const engine::HttpResponse* response,
                     const protocol::StandingRequest& request);

  void drawResult(engine::Canvas& canvas);

  // --- the scene's state (with the record and the strip of lobby::RecordScene); read by its frame
  // and by tests, written only by the scene.
  records::_rankingResult RankingInfoResult{};
  int selectedEntry = 0;  // 0..20

 protected:
  const char* logName() const override { return "MyRankingInfo"; }

 private:
  records::RankingInfo& selected();
  void fillCell(engine::TableViewCell& cell, int entry);
  void listEntries();
  void pay(int entry, std::int32_t prize, int place);
  void saveRecords();

  bool historyWritable_ = true;  // false when a history file exists but could not be read
  std::vector<int> listed_;      // the entries shown, cell by cell
  // Per entry: a standing received on this visit once the result was final; a request sent on
  // this visit once the result was final; a refusal to pay already logged.
  std::array<bool, 21> finalStanding_{};
  std::array<bool, 21> asked_{};
  std::array<bool, 21> refusalLogged_{};
};

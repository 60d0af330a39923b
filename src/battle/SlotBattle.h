#pragma once
// The battle slot machine screen: one timed battle against other players.
//
// A MachineScene with the battle rules: spins cost only credits of the battle's own coin box,
// every win goes to the battle score `battleGold`; the player record is not saved while playing.
// The battle rules of their own (set-up and buy-in, the clock, the live standing, the close) live
// in battle/logic; this layer binds them to the records, draws, and talks to the game server.
//
// The records: entered from the battle lobby (g_IndexCount 1..12) the machine writes a new battle
// record, charges the buy-in from the player record and keeps it in the battle record; entered
// from a battle bonus game (`BattleInfo.Battle` set) it restores score, credits, coins, free
// spins and end time from the battle record and reports the score. Each hand-over to a bonus game
// writes the machine into the battle record; the player record is saved only for the buy-in and
// before a purchase.
//
// Closing the battle (the end-of-battle popup's close, or the leave question's confirm) first
// takes the running score into the record, so the close report and the history hold the score
// the player ended with, not the one of the last hand-over. A history file that is there but
// cannot be read is never written over. A battle the server never opened is not closed but given
// back: its buy-in returns to the player's gold.
//
// The end of the game (quit, window closed, a stop signal) keeps a battle in play for the next
// start: the machine is written into the battle record as a hand-over writes it, with `Battle` =
// 1, so the next battle machine created without a set-up resumes it with its score, credits,
// coins, free spins, bet and end time. That holds also for a battle whose time is over: its close
// reports the final score to the game server, which cannot be done once the game ends, so the
// close is left to the next start: the battle lobby resumes a kept battle while its time runs and
// closes it once the time is over (BattleMode). A battle unpaid, closed, given back or handed over
// to a bonus game has its record written already and is left as it is.
//
// A game that stops without an end (killed, crashed, out of power) runs no end at all, so while
// the battle plays the machine keeps the same record on file all along: every two seconds of play
// in which its figures or the identifier changed, it writes them as the end would, while it plays
// on with its own flags. Such a game loses at most those seconds of play, never the battle or its
// buy-in: the next start finds it kept, as after a clean end.
//
// Every change of the player's gold (buy-in, refund) and of the battle record's figures (score,
// coins, spin credits, free spins, the double-up stake) is journaled in the ledger where it is
// written into its record.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/logic/LiveStanding.h"
#include "engine/Node.h"
#include "engine/io/HttpClient.h"
#include "machine/MachineScene.h"
#include "machine/logic/SlotMachine.h"
#include "records/Records.h"

namespace battle {

// The battle record's own figures, as the machine holds them.
struct BattleFigures {
  int score = 0;
  int coins = 0;
  int spins = 0;
  int freeSpins = 0;
  int winGold = 0;
  bool operator==(const BattleFigures&) const = default;
};

}  // namespace battle

class SlotBattle : public MachineScene {
 public:
  static std::shared_ptr<engine::Scene> scene();
  static std::shared_ptr<SlotBattle> create();

  // The battle requests: 1 open the battle, 2 report the score, 3 close it.
  // A reply is read as the answer to the request it belongs to (`sentStatus`), whatever the
  // machine has done meanwhile. An open-battle answer is kept for its battle even when it comes
  // after a hand-over; a failed one is tried again a few times, and a battle that could never be
  // opened gives its buy-in back (told to the player) and ends.
  void getClicked(int status);
  void onGetFinished(const engine::HttpResponse* response, int sentStatus);

  // ---- Buttons (all but the lobby button do nothing while the buy-in is unpaid; no shop button)
  // Unpaid: straight to the battle lobby. Otherwise the pay table closes and the leave question
  // opens, auto-spin off.
  void menuLobbyCallback() override;
  // The treasure game: the machine into the battle record, saved, and off.
  void menuBonusCallback() override;

  // ---- The screen's state: plain fields, as the rest of the game keeps them.
  records::_Battletag BattleInfo{};
  records::RankingInfo liveRanking{};
  records::_rankingResult RankingInfoResult{};
  int battleGold = 0;
  int lastWin = 0;
  int lineCount = 0;
  int betIndex = 0;
  int totalBet = 0;
  double endTime = 0;
  unsigned timeLeft = 0;
  bool rankingVisible = false;
  int panelSlide = 0;
  int panelTicks = 0;

  // ---- MachineListener
  // The player record is not saved while the battle plays (the battle record is kept on file
  // by the frame, above).
  void saveRecord() override {}

  // The game ends: a battle in play is kept for the next start (above), journaled once; the
  // player record is saved when it holds anything unsaved. The machine plays no further.
  void applicationWillTerminate() override;

 private:
  const Variant& variant() const override;
  machine::SlotMachine& slot() override { return slot_; }
  const machine::SlotMachine& slot() const override { return slot_; }

  // ---- Creation: the battle record read, IndexSelect, the clock, lines and bet from the battle
  // record; the coin box with 500 coins; the restore after a bonus game and the machine; entering
  // play without the auto-spin first, the battle request of `BattleInfo.status` (not while the
  // buy-in is unpaid), the live standing allowed, then the first spin when auto-spin is on.
  void setUp() override;
  void IndexSelect();
  void loadCoinBox() override;
  void takeUpMachine() override;
  void restoreFromBonusGame();
  void enterPlay() override;

  // ---- The frame: a frame after a pause of more than 3 s (the game came back from the
  // background) shows the live standing again; the opening of the battle is followed up.
  void onFrame(float dt, const machine::TimerStep& step) override;
  void drawReady(engine::Canvas& canvas) override;
  void drawOverMachine(engine::Canvas& canvas) override { drawTime(canvas); }
  void drawOutOfPlay(engine::Canvas& canvas) override { drawGreatJob(canvas); }
  void drawOverPopups(engine::Canvas& canvas) override;
  void drawTime(engine::Canvas& canvas);
  void drawGreatJob(engine::Canvas& canvas);
  void drawGreatJobClose(engine::Canvas& canvas);
  void drawRankingInfo(engine::Canvas& canvas);

  // ---- Touches: none at their end while the buy-in is unpaid, the battle closing or kept.
  bool takesTouches() const override;
  void leaveForDouble() override;
  void leaveOutOfPlay() override { closeBattle(); }
  void confirmLeave() override;
  void closeBattle();
  // The machine still plays its battle: not unpaid, closed, handed over, given back or kept for
  // the next start.
  bool onScreen() const;
  void serviceOpening();
  void adoptIdentifier();
  void refundBuyIn();
  void writeHandOver(bool storeBet, std::string_view detail);

  void saveBattleRecord();
  // The set-up just paid, on file as a kept battle (see IndexSelect).
  void saveKeptSetUp();
  // Closes the server seat of a battle given back, fire and forget.
  void closeSeat(const records::_Battletag& battle);

  machine::MachineBindings bindings() {
    return {{battleGold, box.spins, box.boxFreeSpins, box.coinStock, lastWin},
            {lineCount, betIndex, BattleInfo.SymbolType},
            {BattleInfo.autoSpin, MyInfo.effectOn}};
  }

  machine::SlotMachine slot_{machine::BattleRules, bindings(), *this};
  bool closing = false;     // the close ran: a second touch in the same frame does nothing more
  bool handedOver = false;  // a bonus game has the battle now
  bool refunded = false;    // the battle could not be opened: its buy-in was given back
  bool keptForNextStart = false;  // the game ended: the battle record holds the machine
  // While the battle plays, the record on file is kept as the game's end would leave it, at most
  // kKeepSeconds of play behind the machine: a game that stops without an end (killed, crashed,
  // out of power) resumes the battle at the next start instead of losing it and its buy-in.
  static constexpr float kKeepSeconds = 2.f;
  void keepOnFile();
  float keepTimer_ = 0.f;  // play until the next keep; the first frame keeps at once
  std::optional<battle::BattleFigures> kept_;  // the figures last kept on file
  std::string keptId_;                         // and the identifier they were kept with
  std::vector<battle::StandingBox>
      standingBoxes_;  // the live standing's boxes, kept between frames
};

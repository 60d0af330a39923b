#pragma once
// The slot machine's rules, shared by the free-play and the battle machine: what a spin costs,
// how the reels move frame by frame, what the stop pays and what follows from it, the line, bet
// and auto-spin controls and the machine state.
//
// The scene owns one SlotMachine and stays thin: it turns buttons, touches and timer ticks into
// the calls below, draws the state the getters show, and performs the side effects the machine
// asks of it through MachineListener. The figures the machine works on (gold, spin credits, free
// spins, coins, the win, lines and bet) stay in the scene's record and coin box; the machine holds
// references to them (MachineBindings), so a record read again in place stays bound.
//
// What differs between the two machines is MachineRules: who pays the stake, what max bet sets,
// whether a spin saves, which shower and bet table are used. Wins always go to Wallet::gold,
// which the battle machine binds to its battle score.
//
// Free play binds it like this (the scene is the listener):
//   SlotMachine slot{FreePlayRules,
//                    {{MyInfo.gold, box.spins, box.boxFreeSpins, box.coinStock, MyInfo.WinGold},
//                     {MyInfo.lineCount, MyInfo.betIndex, MyInfo.SymbolType},
//                     {MyInfo.autoSpin, MyInfo.effectOn}},
//                    *this};
// and the battle machine with BattleRules, battleGold and lastWin in place of gold and WinGold,
// its own lineCount and betIndex, BattleInfo.SymbolType and BattleInfo.autoSpin.

#include <cstdint>
#include <string_view>

#include "machine/logic/CoinShower.h"
#include "machine/logic/Estimate.h"
#include "machine/logic/Random.h"
#include "machine/logic/Reels.h"
#include "machine/logic/SlotTables.h"
#include "machine/logic/WinPresentation.h"
#include "records/Ledger.h"

namespace machine {

// Three or more scatters anywhere on a stop add this many free spins; three or more bonus symbols
// without a line win start the treasure game.
inline constexpr int kFreeSpinsPerScatter = 10;
inline constexpr int kFeatureSymbols = 3;

// The machine states; the numbers are the ones logged and stored.
enum class SlotState {
  Ready = 1,        // waiting for a spin
  Spinning = 2,     // reels moving
  Stopped = 3,      // reels stopped on a win, celebrating for 4 s
  ShowingWins = 5,  // winning lines shown one by one; the double button is live
  OutOfPlay = 6,    // no credits, no coins, no win: only a spin with new credits or leaving
};

enum class Effect { Reel, NormalWin, SuperWin, ButtonOne };

// The sound file of an effect.
constexpr std::string_view effectFile(Effect effect) {
  switch (effect) {
    case Effect::Reel:
      return "reel.mp3";
    case Effect::NormalWin:
      return "nomalwin.mp3";
    case Effect::SuperWin:
      return "superwin.mp3";
    case Effect::ButtonOne:
      return "btnone.mp3";
  }
  return "";
}

// The sound of a stop's total win: none without a win, "superwin.mp3" above 100.
constexpr bool winHasSound(int win) {
  return win > 0;
}
constexpr Effect winEffect(int win) {
  return win > 100 ? Effect::SuperWin : Effect::NormalWin;
}

// Side effects only the scene can perform. Each arrives during the machine call that causes it,
// in the order of the rules.
class MachineListener {
 public:
  virtual ~MachineListener() = default;
  // Plays an effect once and returns its handle. Called only while effects are switched on.
  virtual int playEffect(Effect effect) = 0;
  virtual void stopEffect(int handle) = 0;
  // Writes the record that holds the bound figures (free play: the player record).
  virtual void saveRecord() = 0;
  // Three or more bonus symbols and no line win: copy the coin box into the record and start the
  // change to the treasure game. The box's free spins already include this stop's scatter award.
  // The machine starts no further spin after it, auto-spin or not.
  virtual void handOverToTreasure() = 0;
};

// The ledger accounts of the figures a machine moves (see Wallet).
struct WalletAccounts {
  records::Account gold;
  records::Account spins;
  records::Account freeSpins;
  records::Account winGold;
};
inline constexpr WalletAccounts PlayerWalletAccounts{
    records::Account::Gold, records::Account::SpinCredits, records::Account::FreeSpins,
    records::Account::WinGold};
inline constexpr WalletAccounts BattleWalletAccounts{
    records::Account::BattleScore, records::Account::BattleSpinCredits,
    records::Account::BattleFreeSpins, records::Account::BattleWinGold};

struct MachineRules {
  bool stakeInGold;          // a paid spin also costs lines x bet in gold
  bool savesRecord;          // a spin start and the auto-spin switch save the record
  bool maxBetTakesAllLines;  // max bet sets the machine's most lines (else nine)
  bool popupBlocksSpin;      // no spin while the not-enough popup is open
  const BetTable* betPerLine;
  CoinShower* coinShower;
  // Where every change of the wallet's figures is journaled (stake, win, free spins); null: not
  // journaled.
  const WalletAccounts* journal;
};

// The free-play machine: stakes in gold, saves as it goes, journals the player's figures.
inline constexpr MachineRules FreePlayRules{
    true, true, true, false, &BetPerLineGold, &CoinAnimation, &PlayerWalletAccounts};
// The battle machine: spins cost only credits, nothing is saved, max bet is nine lines; while
// the buy-in is unpaid (not-enough popup) nothing spins. Its figures are the scene's own until
// it writes them into the battle record; it journals none here (BattleWalletAccounts names the
// accounts for when it does).
inline constexpr MachineRules BattleRules{
    false, false, false, true, &BattleBetPerLineArray, &CoinAnimationBattle, nullptr};

// The figures a spin moves. Free play: the record's gold and WinGold, the coin box's counters.
// Battle: the battle score and the last win instead of gold and WinGold.
struct Wallet {
  int& gold;       // pays the stake (when the rules say so) and receives every win
  int& spins;      // spin credits
  int& freeSpins;  // free spins, used before credits
  int& coinStock;  // coins left in the coin box
  int& winGold;    // total win of the last stop
};

struct BetSettings {
  int& lineCount;   // lines played, 1..the machine's most
  int& betIndex;    // 0..9
  int& symbolType;  // machine 1..4
};

struct Switches {
  std::uint8_t& autoSpin;
  const std::uint8_t& effectOn;
};

struct MachineBindings {
  Wallet wallet;
  BetSettings bet;
  Switches switches;
};

// What OnTimer asks the scene to do after it.
struct TimerStep {
  bool coinBoxStep = false;  // run the coin box's step now (every > 0.03 s)
  bool longPause = false;    // this frame came 4 s or more after the last one
};

class SlotMachine {
 public:
  // `draw` defaults to lrand48; the scene seeds it.
  SlotMachine(const MachineRules& rules, MachineBindings bindings, MachineListener& listener,
              Draw draw = {});

  SlotMachine(const SlotMachine&) = delete;
  SlotMachine& operator=(const SlotMachine&) = delete;

  // ---- Entry, in this order: IndexSelect (free play) or selectMachine (battle), the coin box's
  // loading by the scene, then enterPlay.

  // The lobby's choice `gIndex` (the scene resets its global afterwards). A machine 1..4 resets
  // lines and bet to its entry values, becomes the record's machine, saves the record and opens
  // the not-enough popup when the gold cannot pay one stake. Any other value keeps the record's
  // machine, lines and bet. Then selects the machine as selectMachine does.
  void IndexSelect(int gIndex);

  // Takes the machine of the bound `symbolType` (an unknown one pays nothing and plays with
  // machine 1's lines and pictures, logged) and brings lines and bet into range.
  void selectMachine();

  // Brings line count (1..the machine's most) and bet index (0..9) into range, logging each
  // correction. selectMachine does this; call it again after the record was read anew.
  void checkRecordValues();

  // Ready, or out of play without credits, coins or win; every reel on a random stop; and the
  // first spin at once when auto-spin is on.
  void enterPlay();

  // ---- Controls

  // Ignored while spinning or stopped (and, in battle, while the not-enough popup is open), and
  // without credits and free spins. A free spin goes first and costs nothing else; otherwise one
  // credit and, in free play, lines x bet in gold: too little gold opens the not-enough popup
  // and takes nothing. Works in every other state, also out of play.
  void menuSpinCallback();
  void menuLineCallback();    // +1 line, 1 after the machine's most; not while spinning
  void menuBetCallback();     // next bet, 0 after 9; not while spinning
  void menuMaxBetCallback();  // bet 9 and most lines; not while spinning
  void toggleAutoSpin();      // in any state

  // The battle clock ran out: out of play at once; moving reels stay where they are.
  void goOutOfPlay() { slotState_ = SlotState::OutOfPlay; }

  void setNotEnoughPopupOpen(bool open) { notEnoughPopupOpen_ = open; }
  void clearFreeGameNotice() { showFreeGame_ = false; }

  // ---- Timer

  // One frame: reels, celebration timer, coin-box and sea pacing. A bad dt counts as 0.
  TimerStep OnTimer(float dt);
  // One tick of the reels while spinning; the 180th evaluates the stop.
  void ReelTimer();
  // True once per sea step (every > 0.25 s); clears the request.
  bool takeSeaAdvance();

  // ---- Presentation

  // Per frame while winning lines are shown: moves to the next winning line every 101 frames.
  // True on the first frame of a line (star bursts and their sound).
  bool stepLinePresentation();
  // Per frame of the celebration: both win pictures grow by 0.05 up to 1.
  void growWinScales();
  // The double button works: wins are being shown and there is a win.
  bool canDouble() const;

  // ---- State
  SlotState slotState() const { return slotState_; }
  const MachineInfo& machine() const { return *machine_; }
  const PayTable& payTable() const { return *machine_->payTable; }
  int reelPos(int reel) const { return reels_.reelPos(reel); }
  int reelTravel(int reel) const { return reels_.reelTravel(reel); }
  int reelTick() const { return reelTick_; }
  const ReelWindow& reelWindow() const { return reelWindow_; }
  const LineResults& lineResults() const { return lineResults_; }
  int shownLine() const { return shownLine_; }
  float presentTimer() const { return presentTimer_; }
  float bigWinScale() const { return bigWinScale_; }
  float superWinScale() const { return superWinScale_; }
  bool notEnoughPopupOpen() const { return notEnoughPopupOpen_; }
  bool showFreeGame() const { return showFreeGame_; }
  // Handle of this spin's "reel.mp3"; the machine stops it itself when the reels stop.
  int reelSound() const { return reelSound_; }
  // Stops this spin's "reel.mp3" if it still plays: the screen is left while the reels move, or
  // the battle clock ran out under them. Once stopped it is not stopped again.
  void stopReelSound();
  // The rules and the figures the machine is bound to, as the scene's drawing shows them.
  const MachineRules& rules() const { return rules_; }
  const Wallet& wallet() const { return wallet_; }
  const BetSettings& bets() const { return bet_; }
  const Switches& switches() const { return switches_; }
  // Lines and bet as played: the bound values brought into range.
  int playedLines() const;
  int betPerLine() const;
  int totalBet() const { return playedLines() * betPerLine(); }

 private:
  void ReelCountInit();
  void settleSpin();
  bool outOfMeans() const;
  void play(Effect effect);
  // Moves (sets) one wallet figure, journaled when the rules name its account.
  void change(int& field, records::Account WalletAccounts::*account, std::int64_t amount,
              records::Cause cause, std::string_view detail = {});
  void set(int& field, records::Account WalletAccounts::*account, std::int64_t value,
           records::Cause cause, std::string_view detail = {});

  const MachineRules& rules_;
  Wallet wallet_;
  BetSettings bet_;
  Switches switches_;
  MachineListener& listener_;
  Draw draw_;
  const MachineInfo* machine_ = &UnknownMachine;

  SlotState slotState_ = SlotState::Ready;
  Reels reels_;
  int reelTick_ = 0;
  ReelWindow reelWindow_{};
  LineResults lineResults_{};
  float presentTimer_ = 0;
  float coinTick_ = 0;
  float seaTick_ = 0;
  bool seaAdvance_ = false;
  int reelSound_ = 0;
  bool reelSoundPlaying_ = false;
  bool notEnoughPopupOpen_ = false;
  bool showFreeGame_ = false;
  int shownLine_ = 0;
  float bigWinScale_ = 0;
  float superWinScale_ = 0;
};

}  // namespace machine

/*
 * Runs a spin from stake to payout on figures that belong to the scene. After a machine is
 * selected and enterPlay has placed the reels, menuSpinCallback takes the stake and sets the state
 * to Spinning. OnTimer then drives ReelTimer once per frame until the movement table ends, and
 * settleSpin evaluates the window, credits the wallet and picks the next state. A win leads
 * through Stopped to ShowingWins; a stop without one returns to Ready or goes straight into the
 * next auto-spin. Wallet figures are moved through change and set, which journal them when the
 * rules name accounts.
 */
#include "machine/logic/SlotMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/io/Log.h"
#include "records/Bounds.h"

namespace machine {

namespace {

constexpr float kCelebrationSeconds = 4.0f;
// At 150 the first stepLinePresentation call finds 150 / 50 = 3, above 2, and so moves to a
// winning line at once.
constexpr float kShowWinsStart = 150;  // line presentation counter when the wins come up
constexpr float kCoinBoxStepSeconds = 0.03f;
constexpr float kSeaStepSeconds = 0.25f;
constexpr float kLongPauseSeconds = 4.0f;
constexpr int kMaxBetIndex = kBetLevels - 1;
constexpr int kBattleMaxBetLines = 9;

// a + b without overflowing: a damaged record's figure near the limit stays at the limit.
int addSaturated(int a, int b) {
  // The sum is formed in 64 bits, so it cannot overflow before the clamp: 2147483647 + 5 stays at
  // 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

// The rules, the listener and the bound figures are held by reference and must outlive the
// machine. An empty `draw` is replaced by drawLrand48.
SlotMachine::SlotMachine(const MachineRules& rules, MachineBindings bindings,
                         MachineListener& listener, Draw draw)
    : rules_(rules),
      wallet_(bindings.wallet),
      bet_(bindings.bet),
      switches_(bindings.switches),
      listener_(listener),
      draw_(draw ? std::move(draw) : Draw(&drawLrand48)) {}

// ---- Entry --------------------------------------------------------------------------------

void SlotMachine::IndexSelect(int gIndex) {
  if (isMachine(gIndex)) {
    const MachineInfo& chosen = machineInfo(gIndex);
    bet_.lineCount = chosen.entryLines;
    bet_.betIndex = chosen.entryBetIndex;
    bet_.symbolType = gIndex;
    listener_.saveRecord();
    const std::int64_t stake = static_cast<std::int64_t>(chosen.entryLines) *
                               machine::betPerLine(*rules_.betPerLine, chosen.entryBetIndex);
    // Gold equal to the stake is enough. The flag is only ever raised in this class's own steps;
    // lowering it is left to setNotEnoughPopupOpen.
    if (wallet_.gold - stake < 0) notEnoughPopupOpen_ = true;
  }
  selectMachine();
}

void SlotMachine::selectMachine() {
  if (!isMachine(bet_.symbolType)) {
    engine::logWarning(
        "SlotMachine: unknown machine SymbolType=%d: no line pays, machine 1's lines",
        bet_.symbolType);
  }
  // Must be set before checkRecordValues, which takes the line limit from it.
  machine_ = &machineInfo(bet_.symbolType);
  checkRecordValues();
}

void SlotMachine::checkRecordValues() {
  if (const records::Bounded lines = records::boundLineCount(bet_.lineCount, machine_->maxLines);
      lines.changed) {
    // Logged before the assignment so that the message still shows the rejected value.
    engine::logWarning("SlotMachine: lineCount=%d out of range, set to %d", bet_.lineCount,
                       lines.value);
    bet_.lineCount = lines.value;
  }
  if (const records::Bounded bet = records::boundBetIndex(bet_.betIndex); bet.changed) {
    engine::logWarning("SlotMachine: betIndex=%d out of range, set to %d", bet_.betIndex,
                       bet.value);
    bet_.betIndex = bet.value;
  }
}

void SlotMachine::enterPlay() {
  // The state is set before the auto-spin call, which may change it to Spinning; set afterwards,
  // it would cancel that spin.
  slotState_ = outOfMeans() ? SlotState::OutOfPlay : SlotState::Ready;
  reels_.setStartPositions(draw_);
  if (switches_.autoSpin) menuSpinCallback();
}

// ---- Controls -----------------------------------------------------------------------------

void SlotMachine::menuSpinCallback() {
  if (rules_.popupBlocksSpin && notEnoughPopupOpen_) return;
  // ShowingWins is let through, so a new spin may cut the line presentation short.
  if (slotState_ == SlotState::Spinning || slotState_ == SlotState::Stopped) return;
  if (wallet_.spins <= 0 && wallet_.freeSpins <= 0) return;

  if (wallet_.freeSpins > 0) {
    change(wallet_.freeSpins, &WalletAccounts::freeSpins, -1, records::Cause::FreeSpin, "played");
  } else {
    if (rules_.stakeInGold) {
      const std::int64_t rest = static_cast<std::int64_t>(wallet_.gold) - totalBet();
      // Tested before anything is taken, so a refused spin costs neither gold nor a credit.
      if (rest < 0) {
        notEnoughPopupOpen_ = true;
        return;
      }
      char detail[48];
      std::snprintf(detail, sizeof detail, "lines %d bet %d", playedLines(), betPerLine());
      set(wallet_.gold, &WalletAccounts::gold, rest, records::Cause::Stake, detail);
    }
    change(wallet_.spins, &WalletAccounts::spins, -1, records::Cause::Stake);
  }

  if (switches_.effectOn) {
    reelSound_ = listener_.playEffect(Effect::Reel);
    reelSoundPlaying_ = true;
  }
  slotState_ = SlotState::Spinning;
  ReelCountInit();
  reelTick_ = 0;
  presentTimer_ = 0;
  // Saved last, so the record already holds the paid stake and the cleared win.
  if (rules_.savesRecord) listener_.saveRecord();
}

void SlotMachine::menuLineCallback() {
  // Lines and bet are read again when the reels stop, so changing them in mid-spin would change
  // what that spin pays.
  if (slotState_ == SlotState::Spinning) return;
  const int lines = bet_.lineCount;
  bet_.lineCount = (lines < 1 || lines >= machine_->maxLines) ? 1 : lines + 1;
  play(Effect::ButtonOne);
}

void SlotMachine::menuBetCallback() {
  if (slotState_ == SlotState::Spinning) return;
  const int bet = bet_.betIndex;
  bet_.betIndex = (bet < 0 || bet >= kMaxBetIndex) ? 0 : bet + 1;
  play(Effect::ButtonOne);
}

void SlotMachine::menuMaxBetCallback() {
  if (slotState_ == SlotState::Spinning) return;
  bet_.betIndex = kMaxBetIndex;
  // The battle's nine lines are not checked against the machine here; playedLines bounds the count
  // wherever it is used.
  bet_.lineCount = rules_.maxBetTakesAllLines ? machine_->maxLines : kBattleMaxBetLines;
  play(Effect::ButtonOne);
}

void SlotMachine::toggleAutoSpin() {
  // Flipping the switch starts no spin. It is read in enterPlay and after a stop without a win.
  switches_.autoSpin = switches_.autoSpin ? 0 : 1;
  if (rules_.savesRecord) listener_.saveRecord();
  play(Effect::ButtonOne);
}

// ---- Timer --------------------------------------------------------------------------------

TimerStep SlotMachine::OnTimer(float dt) {
  // A NaN added to a timer would stay there and make every later comparison false, so the timer
  // would never fire again.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  TimerStep step;
  step.longPause = dt >= kLongPauseSeconds;

  // Runs before the state test, so the frame that stops on a win already counts towards the
  // celebration.
  ReelTimer();

  if (slotState_ == SlotState::Stopped) {
    presentTimer_ += dt;
    if (presentTimer_ > kCelebrationSeconds) {
      slotState_ = SlotState::ShowingWins;
      // From here on the same counter counts frames instead of seconds.
      presentTimer_ = kShowWinsStart;
    }
  } else if (slotState_ == SlotState::ShowingWins) {
    presentTimer_ += 1;
  }

  coinTick_ += dt;
  if (coinTick_ > kCoinBoxStepSeconds) {
    step.coinBoxStep = true;
    // The surplus is dropped, so a call asks for at most one step. At 0.016 s a frame the sum
    // passes 0.03 on every second frame.
    coinTick_ = 0;
  }
  seaTick_ += dt;
  if (seaTick_ > kSeaStepSeconds) {
    seaTick_ = 0;
    // Stays raised until takeSeaAdvance collects it; several steps in between merge into one.
    seaAdvance_ = true;
  }
  return step;
}

void SlotMachine::stopReelSound() {
  if (!reelSoundPlaying_) return;
  listener_.stopEffect(reelSound_);
  reelSoundPlaying_ = false;
}

void SlotMachine::ReelTimer() {
  if (slotState_ != SlotState::Spinning) return;
  ++reelTick_;
  if (reelTick_ >= kMovementTicks) {
    // The sound, the tick and the state are all dealt with before settleSpin, because that call
    // may start the next spin, which sets each of them anew.
    stopReelSound();
    reelTick_ = kMovementTicks - 1;
    slotState_ = SlotState::Stopped;
    settleSpin();
  }
  // After the evaluation this plays entry 179 (no movement), or entry 0 of the next spin that
  // auto-spin started (no movement either).
  reels_.play(reelTick_, draw_);
}

bool SlotMachine::takeSeaAdvance() {
  const bool advance = seaAdvance_;
  seaAdvance_ = false;
  return advance;
}

// ---- Presentation -------------------------------------------------------------------------

bool SlotMachine::stepLinePresentation() {
  // The limit is passed at 101, not 100. Expects one call per OnTimer: a second call in the same
  // frame would report a line's first frame again.
  if (presentTimer_ / 50 > 2) {
    presentTimer_ = 0;
    shownLine_ = nextWinningLine(lineResults_, playedLines(), shownLine_);
  }
  return presentTimer_ == 0;
}

void SlotMachine::growWinScales() {
  // Grows from 0 to full size in about 20 calls; ReelCountInit sets it back.
  bigWinScale_ = std::min(bigWinScale_ + 0.05f, 1.0f);
  superWinScale_ = std::min(superWinScale_ + 0.05f, 1.0f);
}

bool SlotMachine::canDouble() const {
  return slotState_ == SlotState::ShowingWins && wallet_.winGold > 0;
}

int SlotMachine::playedLines() const {
  return records::boundLineCount(bet_.lineCount, machine_->maxLines).value;
}

int SlotMachine::betPerLine() const {
  // The member hides the free function of the same name, so the namespace has to be written out.
  return machine::betPerLine(*rules_.betPerLine, bet_.betIndex);
}

// ---- Spin ---------------------------------------------------------------------------------

void SlotMachine::ReelCountInit() {
  reels_.resetTravel();
  bigWinScale_ = 0;
  superWinScale_ = 0;
  refillCoinShower(*rules_.coinShower, draw_);
  set(wallet_.winGold, &WalletAccounts::winGold, 0, records::Cause::Win, "a new spin");
}

void SlotMachine::settleSpin() {
  reelWindow_ = reels_.window();
  const Estimate result = estimate(reelWindow_, playedLines(), *machine_->payTable, betPerLine());
  lineResults_ = result.lines;
  engine::log("BonusCount=%d scatterSpin=%d", result.bonus, result.scatter);

  const int win = result.total;
  set(wallet_.winGold, &WalletAccounts::winGold, win, records::Cause::Win);
  change(wallet_.gold, &WalletAccounts::gold, win, records::Cause::Win);

  // Free spins are credited before a hand-over, so that the treasure game's record keeps them.
  if (result.scatter >= kFeatureSymbols) {
    change(wallet_.freeSpins, &WalletAccounts::freeSpins, kFreeSpinsPerScatter,
           records::Cause::FreeSpin, "three scatters");
    showFreeGame_ = true;
  }
  bool leaving = false;
  // Bonus symbols count only on a stop without a line win; with one, the win is celebrated
  // instead.
  if (result.bonus >= kFeatureSymbols && win <= 0) {
    listener_.handOverToTreasure();
    engine::log("estimate:BonusCount=%d", result.bonus);
    leaving = true;
  }

  if (win <= 0) {
    // Ready has to come first, because menuSpinCallback refuses to start from Stopped.
    slotState_ = SlotState::Ready;
    // A scene that is leaving for the treasure game must not take another stake.
    if (switches_.autoSpin && !leaving) menuSpinCallback();
  }
  // A spin that auto-spin just started is played to its end; the test runs again after it.
  if (slotState_ != SlotState::Spinning && outOfMeans()) slotState_ = SlotState::OutOfPlay;

  if (winHasSound(win)) play(winEffect(win));
}

bool SlotMachine::outOfMeans() const {
  // Free spins are not looked at here, but menuSpinCallback still accepts them while out of play.
  return wallet_.spins < 1 && wallet_.coinStock == 0 && wallet_.winGold < 1;
}

// The member pointer names the figure, and the rules' journal supplies the account for it. Without
// a journal the amount is cut to the int range and added with saturation.
void SlotMachine::change(int& field, records::Account WalletAccounts::*account, std::int64_t amount,
                         records::Cause cause, std::string_view detail) {
  if (rules_.journal) {
    records::ledger::change(field, rules_.journal->*account, amount, cause, detail);
  } else {
    field = addSaturated(
        field, static_cast<int>(std::clamp<std::int64_t>(amount, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max())));
  }
}

void SlotMachine::set(int& field, records::Account WalletAccounts::*account, std::int64_t value,
                      records::Cause cause, std::string_view detail) {
  if (rules_.journal) {
    records::ledger::set(field, rules_.journal->*account, value, cause, detail);
  } else {
    field = static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
  }
}

void SlotMachine::play(Effect effect) {
  // The handle is discarded; the reel sound is started directly through the listener because it
  // must be stopped later.
  if (switches_.effectOn) listener_.playEffect(effect);
}

}  // namespace machine

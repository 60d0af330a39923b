/*
 * Runs a SlotMachine against plain integer fields that play the player's record, a listener that
 * writes each callback into a list of strings, and a queue of numbers that replaces the random
 * draws. A test sets the fields, calls make and enterPlay, queues the draws of one or more spins,
 * presses the spin button and steps time with frames. It then compares fields, state and event
 * list with what estimate gives for the same reel window. The order matters: the start positions
 * take the first five draws of a session, so a spin's numbers are queued after the machine has
 * been entered.
 */
#include "machine/logic/SlotMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Log.h"

namespace machine {
namespace {

using Tops = std::array<int, kReels>;  // the top stop of each reel at rest

// The drawn number (1..38) that brings each reel to rest on a given top stop, found by playing
// the reels, so that tests can ask for a stop by its symbols.
const std::array<std::map<int, int>, kReels>& drawnNumberForTop() {
  // The table is built on the first call and kept for the whole run. The drawn number can't serve
  // as the top stop itself, because a reel moves on after taking its number; some reels come to
  // rest on stop 40 although the numbers end at 38.
  static const auto table = [] {
    std::array<std::map<int, int>, kReels> kFor;
    for (int k = 1; k <= 38; ++k) {
      // One constant answers both the start draw and the stop draw. That does no harm, since the
      // position a reel takes at its stop draw comes from that draw alone and not from where the
      // reel started.
      const Draw draw = [k] { return static_cast<long>(k - 1); };
      Reels reels;
      reels.setStartPositions(draw);
      for (int tick = 1; tick < kMovementTicks; ++tick) reels.play(tick, draw);
      for (int reel = 0; reel < kReels; ++reel) {
        // Where two numbers bring a reel to rest on the same top, the larger one overwrites the
        // smaller; either would do, as both end on the same stop. Tops that a reel never rests on
        // get no entry.
        kFor[static_cast<std::size_t>(reel)][reels.reelPos(reel) / kStopPixels] = k;
      }
    }
    return kFor;
  }();
  return table;
}

ReelWindow windowOf(const Tops& tops) {
  ReelPositions positions{};
  for (std::size_t reel = 0; reel < kReels; ++reel) positions[reel] = tops[reel] * kStopPixels;
  return windowAt(positions);
}

// A reachable resting stop whose window satisfies `wanted` (a fixed walk through the stops).
Tops findTops(const std::function<bool(const ReelWindow&)>& wanted) {
  // Only tops found in the table are candidates, so whatever the search returns can be turned back
  // into draws by queueSpin.
  std::array<std::vector<int>, kReels> reachable;
  for (int reel = 0; reel < kReels; ++reel) {
    for (const auto& [top, k] : drawnNumberForTop()[static_cast<std::size_t>(reel)]) {
      reachable[static_cast<std::size_t>(reel)].push_back(top);
    }
  }
  // The seed is fixed, so each run finds the same stops and a failure can be repeated.
  unsigned long long state = 12345;
  for (int attempt = 0; attempt < 500000; ++attempt) {
    Tops tops{};
    for (std::size_t reel = 0; reel < kReels; ++reel) {
      // Unsigned arithmetic wraps on overflow, which this generator relies on. The low bits of
      // such a sequence repeat after short periods, so the pick uses the value shifted right by
      // 33.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      tops[reel] = reachable[reel][(state >> 33) % reachable[reel].size()];
    }
    if (wanted(windowOf(tops))) return tops;
  }
  // ADD_FAILURE records the failure and lets the test run on. The zero tops returned next are no
  // resting stops, so handing them to queueSpin makes its at() throw instead of playing some
  // unrelated spin.
  ADD_FAILURE() << "no resting stop has the wanted window";
  return {};
}

// Turns a condition on an Estimate into a condition on a window, the form findTops takes. Lines,
// bet and the inner condition are copied into the result, but the pay table is held by reference
// and has to outlive it.
std::function<bool(const ReelWindow&)> pays(int lines, const PayTable& table, int bet,
                                            std::function<bool(const Estimate&)> wanted) {
  return [=, &table](const ReelWindow& w) { return wanted(estimate(w, lines, table, bet)); };
}

const PayTable& m1 = BattleReturnToPlayers1;

// Stops used by several tests: machine 1, 9 lines, 10 a line.
const Tops& losingTops() {
  // Besides paying nothing, the window has fewer than three bonus and three scatter symbols, so
  // neither the treasure game nor free spins disturb the tests that use it. The search runs once
  // and its result is shared.
  static const Tops tops = findTops(pays(
      9, m1, 10, [](const Estimate& e) { return e.total == 0 && e.bonus < 3 && e.scatter < 3; }));
  return tops;
}
const Tops& winningTops() {
  // The same limits on bonus and scatter apply here, so the line win is the only thing that
  // follows from this stop.
  static const Tops tops = findTops(pays(
      9, m1, 10, [](const Estimate& e) { return e.total > 0 && e.bonus < 3 && e.scatter < 3; }));
  return tops;
}

// Keeps all callbacks in one list, so a test can check their order relative to each other and not
// just their number.
class Recorder final : public MachineListener {
 public:
  std::vector<std::string> events;
  std::function<void()> onTreasure;

  int playEffect(Effect effect) override {
    events.push_back("play " + std::string(effectFile(effect)));
    // Handles count up from 7, so the first effect of a test, usually the reel sound, is stopped
    // as "stop 7". Clearing events doesn't reset the counter; a test that plays several rounds
    // must ask the machine for its handle.
    return nextHandle_++;
  }
  void stopEffect(int handle) override { events.push_back("stop " + std::to_string(handle)); }
  void saveRecord() override { events.push_back("save"); }
  void handOverToTreasure() override {
    events.push_back("treasure");
    // Runs while the machine is still inside the hand-over call, which lets a test read the fields
    // as they are at that moment.
    if (onTreasure) onTreasure();
  }
  int count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }

 private:
  int nextHandle_ = 7;
};

// The machine works directly on these fields: it books stakes and wins into them, and a test that
// changes one after make changes what the machine sees next.
class SlotMachineTest : public ::testing::Test {
 protected:
  int gold = 100000;
  int spins = 10;
  int freeSpins = 0;
  int coinStock = 100;
  int winGold = 0;
  int lineCount = 9;
  int betIndex = 3;  // 10 a line
  int symbolType = 1;
  std::uint8_t autoSpin = 0;
  std::uint8_t effectOn = 1;
  Recorder listener;
  std::deque<long> draws;  // answered in order, then 0
  // Declared last and therefore destroyed first, while the fields, the listener and the draw queue
  // it refers to still exist.
  std::unique_ptr<SlotMachine> machine;

  // A machine on the fixture's figures, ready to play (start positions drawn).
  void make(const MachineRules& rules = FreePlayRules, bool realRandom = false,
            bool select = true) {
    Draw draw;
    // With realRandom the Draw stays empty, and the machine then takes its numbers from lrand48.
    if (!realRandom) {
      draw = [this] {
        // The literal has to be 0L: both return statements of the lambda must deduce the same
        // type, long.
        if (draws.empty()) return 0L;
        const long value = draws.front();
        draws.pop_front();
        return value;
      };
    }
    machine =
        std::make_unique<SlotMachine>(rules,
                                      MachineBindings{{gold, spins, freeSpins, coinStock, winGold},
                                                      {lineCount, betIndex, symbolType},
                                                      {autoSpin, effectOn}},
                                      listener, std::move(draw));
    if (select) machine->selectMachine();
  }

  // The draws of one spin that comes to rest on `tops`: the coin shower, then one stop a reel.
  void queueSpin(const Tops& tops) {
    // Each coin takes four draws: x, y, picture and speed. They come before the stops, so leaving
    // them out would feed the stop numbers to the first coins.
    draws.insert(draws.end(), 4 * kCoinParticles, 0);
    for (std::size_t reel = 0; reel < kReels; ++reel) {
      // The machine computes draw % 38 + 1, so the number k from the table is queued as k - 1.
      draws.push_back(drawnNumberForTop()[reel].at(tops[reel]) - 1);
    }
  }

  void frames(int n, float dt = 1.0f / 60) {
    // One call is one movement tick of the reels, so n counts ticks as well as frames.
    for (int i = 0; i < n; ++i) machine->OnTimer(dt);
  }
  // From a spin start to the evaluation.
  void playSpin() { frames(kMovementTicks); }
};

// ---- What a spin costs ------------------------------------------------------------------------

TEST_F(SlotMachineTest, WhatASpinCosts) {
  // The first group of figures is set before the spin button is pressed, the second is expected
  // after it. An empty event list also means that no spin started.
  struct Case {
    const char* name;
    const MachineRules* rules;
    int gold, spins, freeSpins;
    bool popupOpen;
    int goldAfter, spinsAfter, freeAfter;
    bool popupAfter;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"9 lines at 1,000 cost 9,000 and a credit",
       &FreePlayRules,
       9000,
       1,
       0,
       false,
       0,
       0,
       0,
       false,
       {"play reel.mp3", "save"}},
      {"8,999 gold opens the not-enough popup and keeps the credit",
       &FreePlayRules,
       8999,
       1,
       0,
       false,
       8999,
       1,
       0,
       true,
       {}},
      {"a free spin goes first and costs no gold",
       &FreePlayRules,
       5,
       3,
       2,
       false,
       5,
       3,
       1,
       false,
       {"play reel.mp3", "save"}},
      {"no credits and no free spins: nothing",
       &FreePlayRules,
       100000,
       0,
       0,
       false,
       100000,
       0,
       0,
       false,
       {}},
      {"negative counters are none",
       &FreePlayRules,
       100000,
       -3,
       -1,
       false,
       100000,
       -3,
       -1,
       false,
       {}},
      {"an open popup does not stop a free-play spin",
       &FreePlayRules,
       9000,
       1,
       0,
       true,
       0,
       0,
       0,
       true,
       {"play reel.mp3", "save"}},
      {"battle spins take a credit and no gold, and save nothing",
       &BattleRules,
       0,
       1,
       0,
       false,
       0,
       0,
       0,
       false,
       {"play reel.mp3"}},
      {"battle: no spin while the buy-in is unpaid",
       &BattleRules,
       0,
       1,
       0,
       true,
       0,
       1,
       0,
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gold = c.gold;
    spins = c.spins;
    freeSpins = c.freeSpins;
    lineCount = 9;
    // Index 9 is 1,000 gold a line, so nine lines cost 9,000 and the rows with 9,000 and 8,999
    // gold lie on either side of one stake.
    betIndex = 9;
    listener.events.clear();
    make(*c.rules);
    machine->enterPlay();
    machine->setNotEnoughPopupOpen(c.popupOpen);
    // Read after the popup flag is set and just before the press, so that a refused spin can be
    // shown to leave the state as it was.
    const SlotState before = machine->slotState();
    machine->menuSpinCallback();
    EXPECT_EQ(gold, c.goldAfter);
    EXPECT_EQ(spins, c.spinsAfter);
    EXPECT_EQ(freeSpins, c.freeAfter);
    EXPECT_EQ(machine->notEnoughPopupOpen(), c.popupAfter);
    EXPECT_EQ(listener.events, c.events);
    EXPECT_EQ(machine->slotState(), c.events.empty() ? before : SlotState::Spinning);
  }
}

// ---- A winning spin from start to presentation ------------------------------------------------

TEST_F(SlotMachineTest, AWinningSpinIsEvaluatedAtItsLastTickAndPresentedAfterFourSeconds) {
  make();
  machine->enterPlay();
  queueSpin(winningTops());
  machine->menuSpinCallback();
  ASSERT_EQ(machine->slotState(), SlotState::Spinning);
  // Nine lines at 10 gold are 90, taken when the spin starts and not when it ends.
  EXPECT_EQ(gold, 100000 - 90);

  frames(kMovementTicks - 1);
  EXPECT_EQ(machine->slotState(), SlotState::Spinning);
  EXPECT_EQ(listener.count("stop 7"), 0);
  machine->menuSpinCallback();  // ignored while spinning
  EXPECT_EQ(spins, 9);

  frames(1);
  ASSERT_EQ(machine->slotState(), SlotState::Stopped);
  // The expected result is worked out from the window alone, without the machine, and so checks
  // its choice of pay table, lines and bet too.
  const Estimate expected = estimate(windowOf(winningTops()), 9, m1, 10);
  EXPECT_EQ(machine->reelWindow(), windowOf(winningTops()));
  EXPECT_EQ(machine->lineResults(), expected.lines);
  EXPECT_EQ(winGold, expected.total);
  EXPECT_EQ(gold, 100000 - 90 + expected.total);
  // The order is part of the check: the reel sound ends before the win sound begins, and the one
  // save belongs to the start of the spin.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"play reel.mp3", "save", "stop 7",
                                      "play " + std::string(effectFile(winEffect(winGold)))}));

  machine->menuSpinCallback();  // ignored while the stop is celebrated
  EXPECT_EQ(spins, 9);
  EXPECT_FALSE(machine->canDouble());

  // The stop's own frame already counted 1/60 s; 3.5 s more keep the celebration going.
  frames(7, 0.5f);
  EXPECT_EQ(machine->slotState(), SlotState::Stopped);
  frames(1, 0.5f);  // past 4 s
  ASSERT_EQ(machine->slotState(), SlotState::ShowingWins);
  // The timer begins at 150, beyond the 101 frames for which a line is held, so the first call
  // below brings up a line without waiting.
  EXPECT_EQ(machine->presentTimer(), 150);
  EXPECT_TRUE(machine->canDouble());

  // The first winning line comes up at once and each stays for 101 frames.
  EXPECT_TRUE(machine->stepLinePresentation());
  const int first = machine->shownLine();
  // Line results are read from index 1. The search that follows ends because winningTops has a
  // total above 0, so at least one of the nine lines pays.
  int lowestWinning = 1;
  while (expected.lines[static_cast<std::size_t>(lowestWinning)].win < 1) ++lowestWinning;
  EXPECT_EQ(first, lowestWinning);
  for (int frame = 1; frame <= 100; ++frame) {
    frames(1);
    EXPECT_FALSE(machine->stepLinePresentation()) << frame;
  }
  frames(1);
  EXPECT_TRUE(machine->stepLinePresentation());
  EXPECT_EQ(machine->shownLine(), nextWinningLine(machine->lineResults(), 9, first));

  queueSpin(losingTops());
  machine->menuSpinCallback();  // a spin ends the presentation
  EXPECT_EQ(machine->slotState(), SlotState::Spinning);
  EXPECT_EQ(spins, 8);
  EXPECT_EQ(winGold, 0);
}

TEST_F(SlotMachineTest, WinSoundsAreNormalUpTo100AndSuperAbove) {
  struct Case {
    int total;
    int symbolType, lines, betIndex;
    const char* sound;
  };
  // The two totals sit on the border: 100 still gets the normal sound, 101 the super one. Machine,
  // lines and bet differ between the rows because each needs a combination that can pay exactly
  // that sum.
  const Case cases[] = {{100, 1, 9, 2, "play nomalwin.mp3"}, {101, 4, 25, 0, "play superwin.mp3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    symbolType = c.symbolType;
    lineCount = c.lines;
    betIndex = c.betIndex;
    effectOn = 1;
    listener.events.clear();
    make();
    machine->enterPlay();
    const Tops tops =
        findTops(pays(c.lines, *machineInfo(c.symbolType).payTable, BetPerLineGold[c.betIndex],
                      [&](const Estimate& e) { return e.total == c.total && e.bonus < 3; }));
    queueSpin(tops);
    machine->menuSpinCallback();
    playSpin();
    EXPECT_EQ(winGold, c.total);
    EXPECT_EQ(listener.events.back(), c.sound);
  }
  // Sounds are silent while effects are off: the spin still runs. Machine 1, 9 lines, 10 a line.
  symbolType = 1;
  lineCount = 9;
  betIndex = 3;
  effectOn = 0;
  listener.events.clear();
  make();
  machine->enterPlay();
  queueSpin(winningTops());
  machine->menuSpinCallback();
  playSpin();
  EXPECT_EQ(winGold, estimate(windowOf(winningTops()), 9, m1, 10).total);
  // With effects off neither the reel sound nor the win sound reaches the listener, but the save
  // at the start of the spin still does.
  EXPECT_EQ(listener.events, std::vector<std::string>{"save"});
}

// ---- Features -----------------------------------------------------------------------------------

TEST_F(SlotMachineTest, BonusSymbolsStartTheTreasureGameOnlyWithoutALineWin) {
  struct Case {
    const char* name;
    bool lineWin;
  };
  for (const Case c : {Case{"no line win", false}, Case{"with a line win", true}}) {
    SCOPED_TRACE(c.name);
    listener.events.clear();
    make();
    machine->enterPlay();
    queueSpin(findTops(pays(9, m1, 10, [&](const Estimate& e) {
      return e.bonus == 3 && (e.total > 0) == c.lineWin && e.scatter < 3;
    })));
    engine::LogCapture log;
    machine->menuSpinCallback();
    playSpin();
    EXPECT_EQ(listener.count("treasure"), c.lineWin ? 0 : 1);
    EXPECT_EQ(log.count("estimate:BonusCount="), c.lineWin ? 0 : 1);
    // The shorter text is also found inside the longer one, so the difference counts the plain
    // messages alone: 2 - 1 without a line win, 1 - 0 with one. Both cases give 1.
    EXPECT_EQ(log.count("BonusCount=") - log.count("estimate:BonusCount="), 1);
  }
}

TEST_F(SlotMachineTest, AHandOverToTheTreasureGameTakesTheFreeSpinsAndStartsNoFurtherSpin) {
  make();
  machine->enterPlay();
  // Set after enterPlay, because entering with auto-spin already on starts a spin at once, before
  // the wanted draws are queued.
  autoSpin = 1;
  queueSpin(findTops(pays(9, m1, 10, [](const Estimate& e) {
    return e.bonus == 3 && e.scatter == 3 && e.total == 0;
  })));
  int freeSpinsAtHandOver = -1;
  listener.onTreasure = [&] { freeSpinsAtHandOver = freeSpins; };
  machine->menuSpinCallback();
  playSpin();
  EXPECT_EQ(listener.count("treasure"), 1);
  // The ten free spins are booked before the hand-over, so the treasure game already finds them in
  // the record.
  EXPECT_EQ(freeSpinsAtHandOver, 10);
  EXPECT_TRUE(machine->showFreeGame());
  // The scene is leaving: auto-spin takes no further stake.
  EXPECT_EQ(machine->slotState(), SlotState::Ready);
  EXPECT_EQ(spins, 9);
  EXPECT_EQ(gold, 100000 - 90);
  // This count is what rules out a second spin: such a spin would use one of the new free spins
  // and leave both credits and gold unchanged.
  EXPECT_EQ(listener.count("play reel.mp3"), 1);
}

TEST_F(SlotMachineTest, ThreeScattersAddTenFreeSpinsWithOrWithoutALineWin) {
  for (bool lineWin : {false, true}) {
    SCOPED_TRACE(lineWin);
    freeSpins = 2;
    make();
    machine->enterPlay();
    queueSpin(findTops(pays(9, m1, 10, [&](const Estimate& e) {
      return e.scatter == 3 && e.bonus < 3 && (e.total > 0) == lineWin;
    })));
    machine->menuSpinCallback();  // uses a free spin
    EXPECT_FALSE(machine->showFreeGame());
    playSpin();
    // Two free spins less the one just used leave 1, and the three scatters add 10, which makes
    // 11. The credits stay at 10 because the free spin was used in their place.
    EXPECT_EQ(freeSpins, 1 + 10);
    EXPECT_TRUE(machine->showFreeGame());
    EXPECT_EQ(spins, 10);
  }
}

// ---- Auto-spin --------------------------------------------------------------------------------

TEST_F(SlotMachineTest, AutoSpinChainsLosingSpinsAndStopsOnAWin) {
  make();
  machine->enterPlay();
  autoSpin = 1;
  queueSpin(losingTops());
  queueSpin(losingTops());
  queueSpin(winningTops());
  machine->menuSpinCallback();
  playSpin();
  EXPECT_EQ(machine->slotState(), SlotState::Spinning);  // the second spin started at once
  // The first spin took the count from 10 to 9, and the second, started in the frame that
  // evaluated the first, took it to 8.
  EXPECT_EQ(spins, 8);
  playSpin();
  playSpin();
  EXPECT_EQ(machine->slotState(), SlotState::Stopped);
  EXPECT_EQ(spins, 7);
  EXPECT_EQ(winGold, estimate(windowOf(winningTops()), 9, m1, 10).total);
  frames(kMovementTicks * 3);  // the win holds the sequence
  EXPECT_EQ(spins, 7);
  EXPECT_EQ(machine->slotState(), SlotState::ShowingWins);
  EXPECT_EQ(listener.count("play reel.mp3"), 3);
}

TEST_F(SlotMachineTest, AutoSpinOnTheLastCreditPlaysThatSpinToItsEnd) {
  spins = 2;
  // Without coins in stock, the machine goes out of play as soon as the credits are gone and
  // nothing was won, which is the condition this test needs to reach.
  coinStock = 0;
  make();
  machine->enterPlay();
  autoSpin = 1;
  queueSpin(losingTops());
  queueSpin(losingTops());
  machine->menuSpinCallback();
  playSpin();
  // The last credit went into the next spin; it is not cut short by going out of play.
  ASSERT_EQ(spins, 0);
  EXPECT_EQ(machine->slotState(), SlotState::Spinning);
  playSpin();
  EXPECT_EQ(machine->slotState(), SlotState::OutOfPlay);
  EXPECT_EQ(machine->reelWindow(), windowOf(losingTops()));
}

TEST_F(SlotMachineTest, AutoSpinWithoutTheStakeOpensTheNotEnoughPopup) {
  // Both spins are paid in full, 180 - 90 - 90 = 0. The third start fails for lack of gold, so
  // eight credits remain and the machine waits in Ready with the popup open.
  gold = 180;  // two stakes of 90
  make();
  machine->enterPlay();
  autoSpin = 1;
  queueSpin(losingTops());
  queueSpin(losingTops());
  machine->menuSpinCallback();
  playSpin();
  playSpin();
  EXPECT_EQ(gold, 0);
  EXPECT_EQ(spins, 8);
  EXPECT_EQ(machine->slotState(), SlotState::Ready);
  EXPECT_TRUE(machine->notEnoughPopupOpen());
}

// ---- Out of play --------------------------------------------------------------------------------

TEST_F(SlotMachineTest, OutOfPlayAtEntryOnlyWithoutCreditsCoinsAndWin) {
  struct Case {
    int spins, coinStock, winGold;
    SlotState state;
  };
  // Each of the three middle rows has just one figure above zero, which is enough to stay in play.
  // The last row shows that negative figures count as nothing.
  const Case cases[] = {{0, 0, 0, SlotState::OutOfPlay},
                        {1, 0, 0, SlotState::Ready},
                        {0, 10, 0, SlotState::Ready},
                        {0, 0, 5, SlotState::Ready},
                        {-2, 0, -1, SlotState::OutOfPlay}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spins << " " << c.coinStock << " " << c.winGold);
    spins = c.spins;
    coinStock = c.coinStock;
    winGold = c.winGold;
    make();
    machine->enterPlay();
    EXPECT_EQ(machine->slotState(), c.state);
  }
}

TEST_F(SlotMachineTest, OutOfPlayAfterALosingSpinAndBackInPlayWithNewCredits) {
  spins = 1;
  coinStock = 0;
  make();
  machine->enterPlay();
  queueSpin(losingTops());
  machine->menuSpinCallback();
  playSpin();
  ASSERT_EQ(machine->slotState(), SlotState::OutOfPlay);
  // 600 frames are 10 s, well past the 4 s after which a stopped win moves on by itself.
  frames(600);
  EXPECT_EQ(machine->slotState(), SlotState::OutOfPlay);  // no timer leaves it
  machine->menuSpinCallback();
  EXPECT_EQ(machine->slotState(), SlotState::OutOfPlay);
  // The machine isn't told about the new credits; the next press of the spin button finds them in
  // the field and leaves OutOfPlay.
  spins = 2;  // coins still in the air landed
  machine->menuSpinCallback();
  EXPECT_EQ(machine->slotState(), SlotState::Spinning);
}

TEST_F(SlotMachineTest, ClockRunOutStopsTheReelsWhereTheyAre) {
  make(BattleRules);
  machine->enterPlay();
  queueSpin(winningTops());
  machine->menuSpinCallback();
  // By tick 20 each reel has drawn its stop, so at 30 the winning stops are already settled while
  // the reels still move.
  frames(30);
  const ReelPositions before{machine->reelPos(0), machine->reelPos(1), machine->reelPos(2),
                             machine->reelPos(3), machine->reelPos(4)};
  machine->goOutOfPlay();
  frames(kMovementTicks);
  EXPECT_EQ(machine->slotState(), SlotState::OutOfPlay);
  for (std::size_t reel = 0; reel < kReels; ++reel) {
    EXPECT_EQ(machine->reelPos(static_cast<int>(reel)), before[reel]);
  }
  // The queued stops would pay, but the spin is never evaluated, so nothing is won. The reel sound
  // isn't stopped by goOutOfPlay either; that is left to stopReelSound.
  EXPECT_EQ(winGold, 0);
  EXPECT_EQ(listener.count("stop 7"), 0);
}

// The reels' sound is stopped once, whoever asks first: the scene leaving mid-spin or under reels
// the clock stood, or the reels stopping by themselves.
TEST_F(SlotMachineTest, TheReelSoundIsStoppedOnceWhoeverAsks) {
  struct Case {
    const char* name;
    bool clockRunsOut;
    int framesBeforeTheScene;
  };
  const Case cases[] = {
      {"left mid-spin", false, 30},
      {"left under reels the clock stood", true, 30},
      {"left after the reels stopped", false, kMovementTicks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener.events.clear();
    make(BattleRules);
    machine->enterPlay();
    queueSpin(losingTops());
    machine->menuSpinCallback();
    frames(c.framesBeforeTheScene);
    if (c.clockRunsOut) machine->goOutOfPlay();
    machine->stopReelSound();
    machine->stopReelSound();
    // Long enough for a spin left running to reach its own end, where the machine would stop the
    // sound a second time if it didn't remember having done so.
    frames(kMovementTicks);
    // The recorder's handles carry on from one row to the next, so the handle is asked of the
    // machine and not written as 7.
    EXPECT_EQ(listener.count("stop " + std::to_string(machine->reelSound())), 1);
  }
}

// ---- Entry ------------------------------------------------------------------------------------

TEST_F(SlotMachineTest, AMachineChosenInTheLobbyStartsWithItsLinesAndBet) {
  struct Case {
    int gIndex, lines, betIndex;
  };
  for (const Case c : {Case{1, 9, 3}, Case{2, 15, 5}, Case{3, 20, 7}, Case{4, 25, 9}}) {
    SCOPED_TRACE(c.gIndex);
    // Four lines and bet index 1 match none of the expected rows, so a choice that left the old
    // values in place would show.
    lineCount = 4;
    betIndex = 1;
    symbolType = 2;
    listener.events.clear();
    make();
    machine->IndexSelect(c.gIndex);
    EXPECT_EQ(symbolType, c.gIndex);
    EXPECT_EQ(lineCount, c.lines);
    EXPECT_EQ(betIndex, c.betIndex);
    EXPECT_EQ(&machine->payTable(), machineInfo(c.gIndex).payTable);
    EXPECT_EQ(listener.events, std::vector<std::string>{"save"});
    EXPECT_FALSE(machine->notEnoughPopupOpen());
  }
}

TEST_F(SlotMachineTest, ReenteringKeepsTheRecordsMachineLinesAndBet) {
  // Only 1 to 4 are choices from the lobby. Anything else keeps the machine held in the record,
  // neither saves nor checks the stake, and so opens no popup even with 0 gold.
  for (int gIndex : {0, 5, -1}) {
    SCOPED_TRACE(gIndex);
    lineCount = 4;
    betIndex = 1;
    symbolType = 2;
    gold = 0;
    listener.events.clear();
    make();
    machine->IndexSelect(gIndex);
    EXPECT_EQ(symbolType, 2);
    EXPECT_EQ(lineCount, 4);
    EXPECT_EQ(betIndex, 1);
    EXPECT_EQ(&machine->payTable(), &BattleReturnToPlayers2);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(machine->notEnoughPopupOpen());  // only a lobby choice checks the stake
  }
}

TEST_F(SlotMachineTest, EnteringMachine3WithoutOneStakeOpensTheNotEnoughPopup) {
  // Machine 3 starts with 20 lines and bet index 7, a stake of 6,000. One gold less opens the
  // popup; entering takes no gold in either case.
  for (int g : {5999, 6000}) {
    SCOPED_TRACE(g);
    gold = g;
    make();
    machine->IndexSelect(3);
    EXPECT_EQ(machine->notEnoughPopupOpen(), g < 6000);
    EXPECT_EQ(gold, g);
  }
}

TEST_F(SlotMachineTest, OutOfRangeRecordValuesAreBroughtIntoRangeAndLogged) {
  struct Case {
    int symbolType, lineCount, betIndex;
    int maxLines, linesAfter, betAfter;
    std::vector<std::string> logged;
  };
  // An unknown machine allows nine lines, so 30 becomes 9 and 0 becomes 1. Machine 2 allows 15, so
  // 16 becomes 15, while the last row sits exactly on its limits and logs nothing.
  const Case cases[] = {
      {7,
       30,
       12,
       9,
       9,
       9,
       {"unknown machine SymbolType=7", "lineCount=30 out of range, set to 9",
        "betIndex=12 out of range, set to 9"}},
      {-1,
       0,
       -5,
       9,
       1,
       0,
       {"unknown machine SymbolType=-1", "lineCount=0 out of range, set to 1",
        "betIndex=-5 out of range, set to 0"}},
      {2, 16, 3, 15, 15, 3, {"lineCount=16 out of range, set to 15"}},
      {4, 25, 9, 25, 25, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbolType);
    symbolType = c.symbolType;
    lineCount = c.lineCount;
    betIndex = c.betIndex;
    engine::LogCapture log;
    // The selection in make is skipped so that IndexSelect(0) is the one whose messages are
    // counted.
    make(FreePlayRules, false, /*select=*/false);
    machine->IndexSelect(0);
    EXPECT_EQ(symbolType, c.symbolType);  // the record keeps its value
    EXPECT_EQ(machine->machine().maxLines, c.maxLines);
    EXPECT_EQ(lineCount, c.linesAfter);
    EXPECT_EQ(betIndex, c.betAfter);
    for (const std::string& line : c.logged) EXPECT_EQ(log.count(line), 1) << line;
    if (c.logged.empty()) {
      EXPECT_EQ(log.count("out of range"), 0);
    }
  }

  // An unknown machine plays, and pays nothing; values damaged after entry stay in bounds.
  symbolType = 9;
  make();
  machine->enterPlay();
  // These stops pay by machine 1's table, so the win of 0 further down comes from the unknown
  // machine and not from a losing window.
  const Tops rich = findTops(pays(9, m1, 10, [](const Estimate& e) { return e.total > 0; }));
  queueSpin(rich);
  lineCount = 1000;
  betIndex = 1 << 20;
  machine->menuSpinCallback();
  // The limits are applied again when the stake is worked out: 1000 lines count as 9 and the index
  // as 9, which is 1,000 a line.
  EXPECT_EQ(machine->totalBet(), 9 * 1000);
  playSpin();
  EXPECT_EQ(winGold, 0);
  EXPECT_EQ(machine->reelWindow(), windowOf(rich));
}

// ---- Buttons ----------------------------------------------------------------------------------

TEST_F(SlotMachineTest, LineBetAndMaxBetButtons) {
  symbolType = 2;
  lineCount = 15;
  betIndex = 9;
  make();
  machine->enterPlay();
  // Machine 2 has 15 lines, so a press at 15 goes round to 1. The bet index goes round in the same
  // way, from 9 to 0.
  machine->menuLineCallback();
  EXPECT_EQ(lineCount, 1);
  machine->menuLineCallback();
  EXPECT_EQ(lineCount, 2);
  machine->menuBetCallback();
  EXPECT_EQ(betIndex, 0);
  machine->menuMaxBetCallback();
  EXPECT_EQ(lineCount, 15);
  EXPECT_EQ(betIndex, 9);
  EXPECT_EQ(listener.count("play btnone.mp3"), 4);

  // Not while the reels move.
  gold = 1 << 30;
  queueSpin(losingTops());
  machine->menuSpinCallback();
  machine->menuLineCallback();
  machine->menuBetCallback();
  machine->menuMaxBetCallback();
  EXPECT_EQ(lineCount, 15);
  EXPECT_EQ(betIndex, 9);
  EXPECT_EQ(listener.count("play btnone.mp3"), 4);

  // Max bet: the machine's most lines in free play, nine in battle.
  for (const MachineRules* rules : {&FreePlayRules, &BattleRules}) {
    symbolType = 4;
    lineCount = 3;
    betIndex = 0;
    make(*rules);
    machine->enterPlay();
    machine->menuMaxBetCallback();
    // Machine 4 has 25 lines, so the nine in battle come from the rules and not from the machine.
    EXPECT_EQ(lineCount, rules == &FreePlayRules ? 25 : 9);
    EXPECT_EQ(betIndex, 9);
  }

  // Values damaged after entry (a record read anew) start the cycle over.
  for (const int damaged : {std::numeric_limits<int>::max(), 26, 0, -7}) {
    SCOPED_TRACE(damaged);
    lineCount = damaged;
    betIndex = damaged;
    machine->menuLineCallback();
    machine->menuBetCallback();
    EXPECT_EQ(lineCount, 1);
    EXPECT_EQ(betIndex, damaged == 0 ? 1 : 0);
  }

  // Silent while effects are off.
  effectOn = 0;
  listener.events.clear();
  machine->menuLineCallback();
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(SlotMachineTest, AutoSpinSwitchWorksInAnyStateAndSavesOnlyInFreePlay) {
  for (const MachineRules* rules : {&FreePlayRules, &BattleRules}) {
    autoSpin = 0;
    listener.events.clear();
    make(*rules);
    machine->enterPlay();
    machine->menuSpinCallback();
    listener.events.clear();
    machine->toggleAutoSpin();
    EXPECT_EQ(autoSpin, 1);
    machine->toggleAutoSpin();
    EXPECT_EQ(autoSpin, 0);
    // In free play the save comes before the click, once for each switch. The spin's own events
    // were cleared above, and the reels are still moving at this point.
    const std::vector<std::string> freePlay{"save", "play btnone.mp3", "save", "play btnone.mp3"};
    const std::vector<std::string> battle{"play btnone.mp3", "play btnone.mp3"};
    EXPECT_EQ(listener.events, rules == &FreePlayRules ? freePlay : battle);
  }
}

TEST_F(SlotMachineTest, AutoSpinAtEntryStartsSpinning) {
  autoSpin = 1;
  make();
  machine->enterPlay();
  EXPECT_EQ(machine->slotState(), SlotState::Spinning);
  EXPECT_EQ(spins, 9);
}

// ---- Random draws -------------------------------------------------------------------------------

// The order of lrand48 draws is part of the rules: a fixed seed replays a session exactly.
TEST_F(SlotMachineTest, DrawsComeFromLrand48InTheStatedOrder) {
  srand48(20240601);
  // Five start positions, four draws for each of 100 coins, and one stop for each of five reels.
  std::vector<long> stream(5 + 400 + 5);
  for (long& value : stream) value = lrand48();

  srand48(20240601);
  make(FreePlayRules, /*realRandom=*/true);
  machine->enterPlay();
  for (int reel = 0; reel < kReels; ++reel) {
    // There are 40 stops of 150 pixels, so a start can be any stop from 0 to 39.
    EXPECT_EQ(machine->reelPos(reel), 150 * (stream[static_cast<std::size_t>(reel)] % 40));
  }
  machine->menuSpinCallback();
  for (std::size_t i : {std::size_t{0}, std::size_t{57}, std::size_t{99}}) {
    const CoinParticle& coin = CoinAnimation[i];
    // The five start draws are skipped, then four for each earlier coin; coin 57 begins at 5 + 228
    // = 233.
    const long* d = &stream[5 + 4 * i];
    EXPECT_EQ(coin.x, d[0] % 550 + 50);
    EXPECT_EQ(coin.y, d[1] % 200 + 500);
    EXPECT_EQ(coin.picture, d[2] % 12);
    EXPECT_EQ(coin.speed, d[3] % 3 + 3);
  }
  // Each reel draws its stop at the tick its travel reaches 150, reels in order.
  const int stopTick[] = {7, 9, 12, 15, 20};
  int tick = 0;
  for (int reel = 0; reel < kReels; ++reel) {
    // Steps only the ticks since the previous reel's stop: 7 for the first reel, then 9 - 7 = 2
    // for the second.
    frames(stopTick[reel] - tick);
    tick = stopTick[reel];
    EXPECT_EQ(machine->reelTravel(reel), 150);
    EXPECT_EQ(machine->reelPos(reel), 150 * (stream[405 + static_cast<std::size_t>(reel)] % 38 + 1))
        << "reel " << reel + 1;
  }
}

TEST_F(SlotMachineTest, TheBattleMachineFillsItsOwnCoinShower) {
  // Both showers are globals that outlive a test, so they are cleared to keep coins from earlier
  // spins out of the checks.
  CoinAnimation = {};
  CoinAnimationBattle = {};
  draws.assign(4 * kCoinParticles, 1);
  make(BattleRules);
  machine->menuSpinCallback();
  EXPECT_EQ(CoinAnimation[0].x, 0);
  // With draws of 1, x is 1 % 550 + 50 = 51 and the speed is 1 % 3 + 3 = 4.
  EXPECT_EQ(CoinAnimationBattle[0].x, 51);
  EXPECT_EQ(CoinAnimationBattle[99].speed, 4);
}

// ---- Frame pacing -------------------------------------------------------------------------------

TEST_F(SlotMachineTest, FramePacingOfCoinBoxAndSea) {
  make();
  machine->enterPlay();
  std::vector<int> coinSteps;
  std::vector<int> seaSteps;
  for (int frame = 1; frame <= 40; ++frame) {
    if (machine->OnTimer(0.016f).coinBoxStep) coinSteps.push_back(frame);
    if (machine->takeSeaAdvance()) seaSteps.push_back(frame);
  }
  EXPECT_EQ(coinSteps.size(), 20u);  // every second frame at 60 frames a second
  EXPECT_EQ(coinSteps.front(), 2);
  // Fifteen frames of 0.016 s make 0.240 s and sixteen make 0.256 s; the sea's step falls due
  // between the two.
  EXPECT_EQ(seaSteps, (std::vector<int>{16, 32}));
  // Taking an advance uses it up, so asking again without a new frame gives false.
  EXPECT_FALSE(machine->takeSeaAdvance());

  EXPECT_FALSE(machine->OnTimer(3.9f).longPause);
  EXPECT_TRUE(machine->OnTimer(4.0f).longPause);
  // Discards the advance that the two long frames made due; otherwise the last check would see it
  // and blame the broken frame.
  machine->takeSeaAdvance();
  // A broken frame time changes nothing.
  const TimerStep bad = machine->OnTimer(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(bad.coinBoxStep);
  EXPECT_FALSE(machine->takeSeaAdvance());
}

}  // namespace
}  // namespace machine

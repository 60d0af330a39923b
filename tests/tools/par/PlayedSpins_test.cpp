// The sheets against the real machine: many spins of SlotMachine, as the scene plays them, agree
// with the exact figures within their confidence intervals.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "engine/io/Log.h"
#include "machine/logic/SlotMachine.h"
#include "tools/par/ParReport.h"

namespace par {
namespace {

class CountingListener final : public machine::MachineListener {
 public:
  int treasures = 0;
  int playEffect(machine::Effect) override { return 0; }
  void stopEffect(int) override {}
  void saveRecord() override {}
  void handOverToTreasure() override { ++treasures; }
};

struct Tally {
  int spins = 0;
  double win = 0, winSquared = 0;
  int hits = 0, scatters = 0, treasures = 0;
};

// Plays `spins` spins of machine `machineNo` at `lines` lines and 1 a line.
Tally play(int machineNo, int lines, int spins) {
  engine::setLogToStderr(false);
  int gold = 1'000'000'000, credits = spins + 1, freeSpins = 0, coinStock = 0, winGold = 0;
  int lineCount = lines, betIndex = 0, symbolType = machineNo;
  std::uint8_t autoSpin = 0, effectOn = 0;
  CountingListener listener;
  auto state = std::make_shared<std::array<unsigned short, 3>>(
      std::array<unsigned short, 3>{0x5eed, 0x2024, 0x330e});
  machine::SlotMachine slot{machine::FreePlayRules,
                            {{gold, credits, freeSpins, coinStock, winGold},
                             {lineCount, betIndex, symbolType},
                             {autoSpin, effectOn}},
                            listener,
                            [state] { return nrand48(state->data()); }};
  slot.selectMachine();
  slot.enterPlay();

  Tally t;
  while (t.spins < spins) {
    slot.clearFreeGameNotice();
    slot.menuSpinCallback();
    if (slot.slotState() != machine::SlotState::Spinning) break;
    for (int tick = 0; tick < machine::kMovementTicks; ++tick) slot.ReelTimer();
    ++t.spins;
    t.win += winGold;
    t.winSquared += static_cast<double>(winGold) * winGold;
    if (winGold > 0) ++t.hits;
    if (slot.showFreeGame()) ++t.scatters;
    if (slot.slotState() == machine::SlotState::Stopped) slot.OnTimer(5.0f);  // to the wins shown
  }
  t.treasures = listener.treasures;
  engine::setLogToStderr(true);
  return t;
}

// A count of `n` events in `spins` against an exact chance, at 99.9 %.
void expectChance(int n, int spins, const mpq_class& chance, const char* what) {
  const double p = chance.get_d();
  const double sigma = std::sqrt(p * (1 - p) / spins);
  EXPECT_NEAR(n / double(spins), p, 3.29 * sigma) << what;
}

TEST(PlayedSpins, AgreeWithTheSheetWithinItsConfidenceInterval) {
  struct Case {
    int machine, lines;
  };
  constexpr int kSpins = 20000;
  for (const Case c : {Case{4, 25}, Case{1, 3}}) {
    SCOPED_TRACE(c.machine * 100 + c.lines);
    const Sheet sheet = gameSheets({{c.machine}, c.lines, false})[0].sheets[0];
    const Tally t = play(c.machine, c.lines, kSpins);
    ASSERT_EQ(t.spins, kSpins);
    // Every spin, paid or free, has the same odds, so each is one sample of a spin.
    const double meanWin = mpq_class(sheet.lineReturn * c.lines).get_d();
    const double sdWin = sheet.lineStandardDeviation * c.lines;
    EXPECT_NEAR(t.win / kSpins, meanWin, 3.29 * sdWin / std::sqrt(double(kSpins)));
    const double sampleSd = std::sqrt(t.winSquared / kSpins - std::pow(t.win / kSpins, 2));
    EXPECT_NEAR(sampleSd / sdWin, 1.0, 0.25);  // heavy tails: a loose band
    expectChance(t.hits, kSpins, sheet.hitFrequency, "hit frequency");
    expectChance(t.scatters, kSpins, sheet.scatterChance, "free spins");
    expectChance(t.treasures, kSpins, sheet.treasureChance, "treasure game");
  }
}

}  // namespace
}  // namespace par

// Cost of one coin box step at its heaviest: all 15 coins in flight, each
// checked against all 39 pegs. A machine runs one step every other frame.
#include <benchmark/benchmark.h>

#include "coinbox/CoinBox.h"

namespace {

void BM_CoinTimerFullBox(benchmark::State& state) {
  CoinBox box;
  box.Init();
  box.coinStock = 1 << 30;
  for (auto _ : state) {
    // Keep every slot busy: a coin launches each step, so all 15 stay in
    // flight, and spin credits are spent as the machine would.
    box.launchTick = CoinBox::kLaunchInterval;
    box.spins = 0;
    box.CoinTimer();
    benchmark::DoNotOptimize(box.boxCoins.data());
  }
}
BENCHMARK(BM_CoinTimerFullBox);

}  // namespace

BENCHMARK_MAIN();

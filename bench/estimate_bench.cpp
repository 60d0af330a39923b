// Line evaluation speed: `estimate` on random stops at 25 lines, evaluations per second on one
// core (items_per_second).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "machine/logic/Estimate.h"

namespace {

std::vector<machine::ReelWindow> randomWindows(std::size_t count) {
  // The fixed seed gives the same windows on each run with the same standard library, so timings
  // can be compared.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> stop(0, machine::kStops);
  std::vector<machine::ReelWindow> windows;
  windows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    machine::ReelPositions positions{};
    // A whole number of stops, in pixels: no reel rests between two stops.
    for (int& position : positions) position = stop(random) * machine::kStopPixels;
    windows.push_back(machine::windowAt(positions));
  }
  return windows;
}

void BM_Estimate25Lines(benchmark::State& state) {
  // Built before the loop, so drawing the windows is not timed.
  const std::vector<machine::ReelWindow> windows = randomWindows(4096);
  const machine::PayTable& payTable = *machine::machineInfo(4).payTable;
  std::size_t next = 0;
  for (auto _ : state) {
    const machine::Estimate result = machine::estimate(windows[next], 25, payTable, 1000);
    benchmark::DoNotOptimize(result);
    // Wraps from 4095 to 0, so the iteration count may exceed the number of windows.
    next = (next + 1) % windows.size();
  }
  // One call over all 25 lines counts as one item, not 25.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Estimate25Lines);

}  // namespace

BENCHMARK_MAIN();

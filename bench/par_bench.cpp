// PAR sheets: the exact count of every spin outcome (38^5 draws) for all four machines at once,
// on one core, and the whole report (counts, exact figures, text) as `tindarels-par` prints it.

#include <benchmark/benchmark.h>

#include <vector>

#include "tools/par/ParCounts.h"
#include "tools/par/ParReport.h"

namespace {

void BM_CountSpinsFourMachines(benchmark::State& state) {
  std::vector<machine::PayTable> pays;
  for (const auto& m : machine::Machines) pays.push_back(*m.payTable);
  const par::StopWeights weights = par::restingStopWeights();
  for (auto _ : state) {
    benchmark::DoNotOptimize(par::countSpins(machine::SymbolReelStrips, pays, weights));
  }
}
BENCHMARK(BM_CountSpinsFourMachines)->Unit(benchmark::kMillisecond);

void BM_EverySheetAsText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(par::formatText(par::gameSheets({})));
}
BENCHMARK(BM_EverySheetAsText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

/*
 * Tallies the weighted outcomes of a spin in whole numbers, by a pruned walk and by a plain visit
 * of every window. restingStopWeights plays the reels to find how often each stop is reached, and
 * either count takes these weights as input. The walk fixes reels from the left, books each win at
 * the line that causes it, and lets prefixSums turn the sums per line into sums per line count.
 * The plain visit adds to each line count directly and needs a prefix sum only for the runs.
 */
#include "tools/par/ParCounts.h"

#include <algorithm>
#include <bit>

#include "machine/logic/Reels.h"

namespace par {
namespace {

using machine::kRows;
using machine::kStopPixels;

// Lying just past the last line, it makes a stop without a win look like one whose first win is
// beyond any number of lines played, which is what the treasure tallies need.
constexpr int kNoLine = kLines + 1;    // "first winning line" of a stop without a win
constexpr int kCap = kFeatureSymbols;  // feature counts above three change nothing

// Every line takes its reel-r symbol from reel r: the walk below relies on it.
constexpr bool linesReadReelsInOrder() {
  // A table cell holds row * 10 + reel, so 23 means row 2 on reel 3. Lines count from 1, so entry
  // 0 of the table is not checked.
  for (int line = 1; line <= kLines; ++line) {
    for (int reel = 0; reel < kReels; ++reel) {
      const int cell =
          machine::BattlePayTables[static_cast<std::size_t>(line)][static_cast<std::size_t>(reel)];
      if (cell % 10 != reel || cell / 10 >= kRows) return false;
    }
  }
  return true;
}
// If the table broke this order, rowOf would still return a row but the walk would pair it with
// the wrong reel, so the build stops instead.
static_assert(linesReadReelsInOrder());

// Only the row digit is needed: cell 23 gives 2, and the other digit is known to equal the reel.
int rowOf(int line, int reel) {
  return machine::BattlePayTables[static_cast<std::size_t>(line)][static_cast<std::size_t>(reel)] /
         10;
}

// The stops one reel can rest on, with what each shows.
struct ReelStops {
  // The four lists run in parallel: index s means the same stop in each of them.
  std::vector<std::int64_t> weight;
  std::vector<std::array<int, kRows>> symbols;
  std::vector<int> bonus;    // bonus symbols in the three rows
  std::vector<int> scatter;  // scatter symbols in the three rows
  // Sum of the weights above; Walk multiplies these totals to weigh the reels it has not fixed
  // yet.
  std::int64_t total = 0;
};

// Stops of weight 0 are left out, so the walk never branches on them. An index into these lists is
// therefore not the number of the top stop.
std::array<ReelStops, kReels> reelStops(const machine::StripTable& strips,
                                        const StopWeights& weights) {
  std::array<ReelStops, kReels> reels;
  for (int r = 0; r < kReels; ++r) {
    ReelStops& reel = reels[static_cast<std::size_t>(r)];
    for (int top = 0; top < kTops; ++top) {
      const std::int64_t w = weights[static_cast<std::size_t>(r)][static_cast<std::size_t>(top)];
      if (w <= 0) continue;
      const auto shown = machine::reelSymbols(r, top * kStopPixels, strips);
      reel.weight.push_back(w);
      reel.symbols.push_back(shown);
      reel.bonus.push_back(
          static_cast<int>(std::count(shown.begin(), shown.end(), machine::kBonus)));
      reel.scatter.push_back(
          static_cast<int>(std::count(shown.begin(), shown.end(), machine::kScatter)));
      reel.total += w;
    }
  }
  return reels;
}

// Sums kept at the line that changes them; SpinCounts is their prefix sum over lines.
struct LineTally {
  // These three do not depend on how many lines are played, so they are kept once and not per
  // line.
  std::int64_t outcomes = 0, scatter = 0, bonus = 0;
  std::array<std::int64_t, kLines + 1> win{}, winSquared{}, winWithScatter{};
  std::array<int, kLines + 1> maxWin{};
  // One slot longer than the arrays per line, to make room for kNoLine.
  std::array<std::int64_t, kNoLine + 1> firstWin{};         // outcomes by first winning line
  std::array<std::int64_t, kNoLine + 1> bonusByFirstWin{};  // bonus stops by first winning line
  std::array<std::int64_t, kNoLine + 1> bothByFirstWin{};   // bonus and scatter stops
};

using RunTally =
    std::array<std::array<std::array<std::int64_t, kReels + 1>, kSymbolSlots>, kLines + 1>;

// Adds `weight` outcomes whose winning lines are the bits of `lines` with `pays`.
void addStop(LineTally& t, std::int64_t weight, std::uint32_t lines,
             const std::array<int, kLines + 1>& pays, bool bonus, bool scatter) {
  t.outcomes += weight;
  if (bonus) t.bonus += weight;
  if (scatter) t.scatter += weight;
  int first = kNoLine;
  std::int64_t partial = 0;
  for (std::uint32_t rest = lines; rest != 0; rest &= rest - 1) {
    const int line = std::countr_zero(rest);
    const auto at = static_cast<std::size_t>(line);
    const std::int64_t pay = pays[at];
    if (first == kNoLine) first = line;
    const std::int64_t next = partial + pay;
    t.win[at] += weight * pay;
    t.winSquared[at] += weight * (next * next - partial * partial);
    if (scatter) t.winWithScatter[at] += weight * pay;
    // The total changes only at a winning line, so noting it there is enough for the running
    // maximum in prefixSums.
    t.maxWin[at] = std::max(t.maxWin[at], static_cast<int>(next));
    partial = next;
  }
  // A stop without any winning line lands in the slot kNoLine.
  t.firstWin[static_cast<std::size_t>(first)] += weight;
  if (bonus) t.bonusByFirstWin[static_cast<std::size_t>(first)] += weight;
  if (bonus && scatter) t.bothByFirstWin[static_cast<std::size_t>(first)] += weight;
}

// Counts a run whether it pays or not. Runs shorter than 2 and symbols without a slot are passed
// over, which also keeps the indexes inside the table.
void addRun(RunTally& runs, int line, const machine::LineResult& run, std::int64_t weight) {
  if (run.count < 2 || run.count > kReels || run.symbol >= kSymbolSlots) return;
  runs[static_cast<std::size_t>(line)][run.symbol][run.count] += weight;
}

SpinCounts prefixSums(const LineTally& t, const RunTally& runs) {
  SpinCounts c;
  c.outcomes = t.outcomes;
  c.scatter = t.scatter;
  c.bonus = t.bonus;
  std::int64_t treasureAbove = 0, bothAbove = 0;
  for (int f = 1; f <= kNoLine; ++f) {
    treasureAbove += t.bonusByFirstWin[static_cast<std::size_t>(f)];
    bothAbove += t.bothByFirstWin[static_cast<std::size_t>(f)];
  }
  for (int lines = 1; lines <= kLines; ++lines) {
    const auto l = static_cast<std::size_t>(lines);
    c.win[l] = c.win[l - 1] + t.win[l];
    c.winSquared[l] = c.winSquared[l - 1] + t.winSquared[l];
    c.winWithScatter[l] = c.winWithScatter[l - 1] + t.winWithScatter[l];
    c.hits[l] = c.hits[l - 1] + t.firstWin[l];
    // A maximum cannot be added up, so it is carried along from one line count to the next.
    c.maxWin[l] = std::max(c.maxWin[l - 1], t.maxWin[l]);
    // Bonus stops whose first win lies beyond the lines played start the treasure game.
    treasureAbove -= t.bonusByFirstWin[l];
    bothAbove -= t.bothByFirstWin[l];
    c.treasure[l] = treasureAbove;
    c.treasureAndScatter[l] = bothAbove;
    for (int s = 0; s < kSymbolSlots; ++s) {
      for (int n = 2; n <= kReels; ++n) {
        c.runs[l][static_cast<std::size_t>(s)][static_cast<std::size_t>(n)] =
            c.runs[l - 1][static_cast<std::size_t>(s)][static_cast<std::size_t>(n)] +
            runs[l][static_cast<std::size_t>(s)][static_cast<std::size_t>(n)];
      }
    }
  }
  c.hits[0] = 0;
  return c;
}

// The walk: reels are fixed from the left; a line is settled as soon as its run ends on a fixed
// reel, and once no line is open the reels not yet fixed matter only through their bonus and
// scatter symbols, whose counts are tallied once beforehand.
class Walk {
 public:
  // Keeps only a view of the pay tables, so they must outlive the object. Tallies, pays and
  // winning lines have one element per pay table, in the same order.
  Walk(const machine::StripTable& strips, std::span<const machine::PayTable> payTables,
       const StopWeights& weights)
      : reels_(reelStops(strips, weights)),
        payTables_(payTables),
        tallies_(payTables.size()),
        pays_(payTables.size()),
        winning_(payTables.size(), 0) {
    // restWeight_[d] is the weight of all settings of reels d and up, built from the right. With a
    // total of 38 on each reel, restWeight_[3] is 38 * 38 = 1444; past the last reel it is 1, the
    // empty product.
    restWeight_[kReels] = 1;
    for (int d = kReels - 1; d >= 0; --d) {
      restWeight_[static_cast<std::size_t>(d)] =
          restWeight_[static_cast<std::size_t>(d + 1)] * reels_[static_cast<std::size_t>(d)].total;
    }
    tallyRestFeatures();
  }

  // Meant to be called once per object, because visit adds to tallies_ and runs_ without clearing
  // them.
  std::vector<SpinCounts> run() {
    std::array<std::uint8_t, kLines> open{};
    for (int line = 1; line <= kLines; ++line)
      open[static_cast<std::size_t>(line - 1)] = static_cast<std::uint8_t>(line);
    // The product is 0 when some reel has no stop to rest on. Then there are no outcomes and all
    // counts stay zero.
    if (restWeight_[0] > 0) visit(0, 1, 0, 0, open.data(), kLines);
    std::vector<SpinCounts> counts;
    for (const LineTally& t : tallies_) counts.push_back(prefixSums(t, runs_));
    return counts;
  }

 private:
  // rest_[d][b][c][feature class]: weight of the settings of reels d..4 that, with b bonus and c
  // scatter symbols on the fixed reels (each counted up to three), make the stop a bonus stop
  // (class bit 1) and a scatter stop (class bit 0).
  void tallyRestFeatures() {
    // The last pass, d == kReels, has no reel left to add, so all its weight stays on zero further
    // symbols. settle needs that case when every reel is fixed.
    for (int d = 0; d <= kReels; ++d) {
      // Distribution of (bonus, scatter) on reels d..4, each capped at three.
      std::array<std::array<std::int64_t, kCap + 1>, kCap + 1> dist{};
      dist[0][0] = 1;
      for (int r = d; r < kReels; ++r) {
        const ReelStops& reel = reels_[static_cast<std::size_t>(r)];
        std::array<std::array<std::int64_t, kCap + 1>, kCap + 1> next{};
        // Adds one reel to the distribution by combining each pair of counts with each stop of
        // that reel. Two bonus symbols so far and two more give min(3, 4) = 3.
        for (int b = 0; b <= kCap; ++b) {
          for (int c = 0; c <= kCap; ++c) {
            const std::int64_t w = dist[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)];
            if (w == 0) continue;
            for (std::size_t s = 0; s < reel.weight.size(); ++s) {
              const int nb = std::min(kCap, b + reel.bonus[s]);
              const int nc = std::min(kCap, c + reel.scatter[s]);
              next[static_cast<std::size_t>(nb)][static_cast<std::size_t>(nc)] +=
                  w * reel.weight[s];
            }
          }
        }
        // The result is built in a separate table, since updating `dist` in place would count the
        // same reel more than once.
        dist = next;
      }
      // Sorts the distribution by what it completes. With 2 bonus symbols fixed and 1 still to
      // come, and too few scatters, the weight goes to class 2. Several pairs can share a class,
      // hence the adding.
      for (int have = 0; have <= kCap; ++have) {
        for (int haveC = 0; haveC <= kCap; ++haveC) {
          auto& classes = rest_[static_cast<std::size_t>(d)][static_cast<std::size_t>(have)]
                               [static_cast<std::size_t>(haveC)];
          for (int b = 0; b <= kCap; ++b) {
            for (int c = 0; c <= kCap; ++c) {
              const bool bonus = have + b >= kFeatureSymbols;
              const bool scatter = haveC + c >= kFeatureSymbols;
              classes[static_cast<std::size_t>((bonus ? 2 : 0) + (scatter ? 1 : 0))] +=
                  dist[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)];
            }
          }
        }
      }
    }
  }

  // Tries each stop of reel `depth` and goes on to the next reel with the lines still undecided.
  // winning_ and pays_ are shared by all levels and describe the lines settled on the way down, so
  // each level must take back its own. On the last reel every line settles, so the recursion
  // cannot run past it.
  void visit(int depth, std::int64_t weight, int bonus, int scatter, const std::uint8_t* open,
             int openCount) {
    const ReelStops& reel = reels_[static_cast<std::size_t>(depth)];
    const int fixed = depth + 1;
    for (std::size_t s = 0; s < reel.weight.size(); ++s) {
      // Must be set before the lines are read, as the symbols of all fixed reels are looked up
      // through tops_.
      tops_[static_cast<std::size_t>(depth)] = s;
      const std::int64_t w = weight * reel.weight[s];
      const int b = std::min(kCap, bonus + reel.bonus[s]);
      const int c = std::min(kCap, scatter + reel.scatter[s]);

      std::array<std::uint8_t, kLines> stillOpen{};
      int stillOpenCount = 0;
      std::uint32_t settledHere = 0;
      for (int i = 0; i < openCount; ++i) {
        const int line = open[i];
        std::array<int, kReels> symbols{};
        for (int r = 0; r < kReels; ++r) {
          // Reels not yet fixed show symbols that match nothing and no two alike.
          symbols[static_cast<std::size_t>(r)] =
              r < fixed ? reels_[static_cast<std::size_t>(r)]
                              .symbols[tops_[static_cast<std::size_t>(r)]]
                                      [static_cast<std::size_t>(rowOf(line, r))]
                        : -1 - r;
        }
        const machine::LineResult run = machine::lineRun(symbols);
        // Past reel 1 the run's symbol is known; a run shorter than the fixed reels has ended.
        const bool settled = fixed == kReels || (fixed >= 2 && run.count < fixed);
        // With three reels fixed, a run of 2 has ended, but a run of 3 may still grow and stays
        // open.
        if (!settled) {
          stillOpen[static_cast<std::size_t>(stillOpenCount++)] = static_cast<std::uint8_t>(line);
          continue;
        }
        settledHere |= 1u << line;
        // The reels not yet fixed cannot change this run any more, so it counts once for each of
        // their settings.
        addRun(runs_, line, run, w * restWeight_[static_cast<std::size_t>(fixed)]);
        for (std::size_t m = 0; m < payTables_.size(); ++m) {
          const int pay = machine::runPay(run, payTables_[m]);
          if (pay > 0) {
            // An old pay may remain here from another stop; it is read only while the line's bit
            // in winning_ is set.
            pays_[m][static_cast<std::size_t>(line)] = pay;
            winning_[m] |= 1u << line;
          }
        }
      }

      if (stillOpenCount == 0) {
        settle(fixed, w, b, c);
      } else {
        visit(fixed, w, b, c, stillOpen.data(), stillOpenCount);
      }
      // Takes back only the lines settled by this stop. Without it the next stop of the reel would
      // inherit their wins, while those settled on earlier reels must remain.
      for (std::uint32_t& lines : winning_) lines &= ~settledHere;
    }
  }

  // No line is open after `fixed` reels: the rest only adds bonus and scatter symbols.
  void settle(int fixed, std::int64_t weight, int bonus, int scatter) {
    // Both counts were capped by visit, which keeps them inside the table.
    const auto& classes = rest_[static_cast<std::size_t>(fixed)][static_cast<std::size_t>(bonus)]
                               [static_cast<std::size_t>(scatter)];
    // Each class is booked as one stop with the combined weight of its settings, so at most four
    // calls per pay table replace a visit of all the remaining reels.
    for (int k = 0; k < 4; ++k) {
      const std::int64_t q = classes[static_cast<std::size_t>(k)];
      if (q == 0) continue;
      for (std::size_t m = 0; m < payTables_.size(); ++m) {
        addStop(tallies_[m], weight * q, winning_[m], pays_[m], (k & 2) != 0, (k & 1) != 0);
      }
    }
  }

  std::array<ReelStops, kReels> reels_;
  std::span<const machine::PayTable> payTables_;
  std::vector<LineTally> tallies_;
  std::vector<std::array<int, kLines + 1>> pays_;  // pay of each settled winning line
  std::vector<std::uint32_t> winning_;             // settled winning lines, one bit each
  // One table is enough for all pay tables, because a run is counted without regard to what it
  // pays.
  RunTally runs_{};
  // Index into the lists of ReelStops for each fixed reel, not a stop number on the strip.
  std::array<std::size_t, kReels> tops_{};
  std::array<std::int64_t, kReels + 1> restWeight_{};
  std::array<std::array<std::array<std::array<std::int64_t, 4>, kCap + 1>, kCap + 1>, kReels + 1>
      rest_{};
};

}  // namespace

// Each pass gives all reels the same number k. As every reel is tallied on its own, kDrawnStops
// passes are enough and no combinations need to be played.
StopWeights restingStopWeights() {
  StopWeights weights{};
  for (int k = 0; k < machine::kDrawnStops; ++k) {
    // Returns k on every call, so any draw asked for during the pass gets the same number.
    const machine::Draw draw = [k] { return static_cast<long>(k); };
    machine::Reels reels;
    reels.setStartPositions(draw);
    reels.resetTravel();
    for (int tick = 1; tick < machine::kMovementTicks; ++tick) reels.play(tick, draw);
    for (int r = 0; r < kReels; ++r) {
      // The window reads a position as the stop above it, kept within the strip.
      const int top = std::clamp(reels.reelPos(r) / kStopPixels, 0, kTops - 1);
      // Each pass adds one to exactly one stop per reel, so the weights of a reel sum to
      // kDrawnStops.
      ++weights[static_cast<std::size_t>(r)][static_cast<std::size_t>(top)];
    }
  }
  return weights;
}

std::vector<SpinCounts> countSpins(const machine::StripTable& strips,
                                   std::span<const machine::PayTable> payTables,
                                   const StopWeights& weights) {
  return Walk(strips, payTables, weights).run();
}

// Uses none of the walk's shortcuts, so it can serve as a check on them; the two share only addRun
// for the tallying.
std::vector<SpinCounts> countSpinsByVisit(const machine::StripTable& strips,
                                          std::span<const machine::PayTable> payTables,
                                          const StopWeights& weights) {
  std::vector<SpinCounts> counts(payTables.size());
  RunTally runs{};
  std::array<int, kReels> top{};
  // Reads `top` by reference, so it gives the weight of the stop the loops are at now.
  const auto w = [&](int r) {
    return weights[static_cast<std::size_t>(r)]
                  [static_cast<std::size_t>(top[static_cast<std::size_t>(r)])];
  };
  for (top[0] = 0; top[0] < kTops; ++top[0]) {
    // A stop that is never reached is skipped here together with every combination of the reels
    // inside it.
    if (w(0) == 0) continue;
    for (top[1] = 0; top[1] < kTops; ++top[1]) {
      if (w(1) == 0) continue;
      for (top[2] = 0; top[2] < kTops; ++top[2]) {
        if (w(2) == 0) continue;
        for (top[3] = 0; top[3] < kTops; ++top[3]) {
          if (w(3) == 0) continue;
          for (top[4] = 0; top[4] < kTops; ++top[4]) {
            if (w(4) == 0) continue;
            const std::int64_t weight = w(0) * w(1) * w(2) * w(3) * w(4);
            machine::ReelPositions positions{};
            for (std::size_t r = 0; r < kReels; ++r) positions[r] = top[r] * kStopPixels;
            const machine::ReelWindow window = machine::windowAt(positions, strips);
            for (std::size_t m = 0; m < payTables.size(); ++m) {
              const machine::Estimate e = machine::estimate(window, kLines, payTables[m], 1);
              // The runs are taken from the first pay table only; adding them for each table would
              // count every window several times.
              if (m == 0) {
                for (int line = 1; line <= kLines; ++line) {
                  addRun(runs, line, e.lines[static_cast<std::size_t>(line)], weight);
                }
              }
              SpinCounts& c = counts[m];
              const bool bonus = e.bonus >= kFeatureSymbols;
              const bool scatter = e.scatter >= kFeatureSymbols;
              c.outcomes += weight;
              if (bonus) c.bonus += weight;
              if (scatter) c.scatter += weight;
              // After line L this is the win of a stop with L lines played, so each tally below is
              // already complete for L and needs no prefix sum.
              std::int64_t total = 0;
              for (int lines = 1; lines <= kLines; ++lines) {
                const auto l = static_cast<std::size_t>(lines);
                total += e.lines[l].win;
                c.win[l] += weight * total;
                c.winSquared[l] += weight * total * total;
                if (total > 0) c.hits[l] += weight;
                // A bonus stop starts the treasure game only if the lines played have won nothing,
                // so the same stop may count for few lines and not for more.
                if (bonus && total <= 0) c.treasure[l] += weight;
                if (bonus && scatter && total <= 0) c.treasureAndScatter[l] += weight;
                if (scatter) c.winWithScatter[l] += weight * total;
                c.maxWin[l] = std::max(c.maxWin[l], static_cast<int>(total));
              }
            }
          }
        }
      }
    }
  }
  // The runs were kept per line and still have to be summed over the lines; each pay table
  // receives the same result.
  for (SpinCounts& c : counts) {
    for (int lines = 1; lines <= kLines; ++lines) {
      const auto l = static_cast<std::size_t>(lines);
      for (std::size_t s = 0; s < kSymbolSlots; ++s) {
        for (std::size_t n = 2; n <= kReels; ++n)
          c.runs[l][s][n] = c.runs[l - 1][s][n] + runs[l][s][n];
      }
    }
  }
  return counts;
}

}  // namespace par

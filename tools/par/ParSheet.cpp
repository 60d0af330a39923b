/*
 * Turns the counts of an enumerated set of spins into the exact figures of one PAR sheet.
 * treasureOdds and firstHiddenCardOdds work from the game's constants alone, so a caller computes
 * them once and hands them to makeSheet for each machine and line count. makeSheet then derives
 * the line wins, the free spins, the treasure game and the double-up in that order, as the later
 * figures build on the earlier ones. Values stay GMP rationals until a square root is needed, and
 * only standard deviations and spin counts are doubles. decimal and fraction write the rationals
 * out for the reports.
 */
#include "tools/par/ParSheet.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "bonus/logic/CardGame.h"
#include "machine/logic/Estimate.h"
#include "machine/logic/SlotMachine.h"

namespace par {
namespace {

// Two-sided 95 % normal quantile.
constexpr double kZ95 = 1.959963984540054;

// num / den in lowest terms (gmpxx leaves a fraction built from two numbers as it is).
mpq_class ratio(std::int64_t num, std::int64_t den) {
  mpq_class q{mpz_class{static_cast<long>(num)}, mpz_class{static_cast<long>(den)}};
  // GMP compares and prints rationals correctly only in canonical form. den must not be zero.
  q.canonicalize();
  return q;
}

double toDouble(const mpq_class& q) {
  return q.get_d();
}

// Chance of each prize index winning once the board holds `boxes[i]` boxes of prize i, the
// prizes coming up in uniformly random order (empty boxes change nothing of the order).
PrizeOdds firstToThree(const std::array<int, bonus::kPrizes>& boxes) {
  PrizeOdds odds;
  // State: open boxes per prize, each 0..2 (a third decides the game).
  std::map<std::array<int, bonus::kPrizes>, mpq_class> states{{{}, mpq_class{1}}};
  // Each round opens one more box in every state. The loop ends because a state either reaches a
  // decision, or runs out of boxes and passes nothing on.
  while (!states.empty()) {
    std::map<std::array<int, bonus::kPrizes>, mpq_class> next;
    for (const auto& [open, chance] : states) {
      int left = 0;
      for (int i = 0; i < bonus::kPrizes; ++i) {
        left += boxes[static_cast<std::size_t>(i)] - open[static_cast<std::size_t>(i)];
      }
      for (int i = 0; i < bonus::kPrizes; ++i) {
        const int rest = boxes[static_cast<std::size_t>(i)] - open[static_cast<std::size_t>(i)];
        // Also keeps ratio from dividing by zero: with no box left, every prize is skipped here.
        if (rest <= 0) continue;
        // With 3 of 10 unopened boxes holding this prize, the state passes on 3/10 of its chance.
        const mpq_class step = chance * ratio(rest, left);
        if (open[static_cast<std::size_t>(i)] + 1 == kFeatureSymbols) {
          odds[static_cast<std::size_t>(i)] += step;
        } else {
          auto after = open;
          ++after[static_cast<std::size_t>(i)];
          // Different orders of the same boxes meet in one state, so their chances add up.
          next[after] += step;
        }
      }
    }
    states = std::move(next);
  }
  return odds;
}

}  // namespace

// Splits on how many different boxes prize 0 ends up in, plays firstToThree for each number, and
// weights the results by the chance of that number.
PrizeOdds treasureOdds() {
  // Prize 0 is thrown kPrizeBoxes[0] times at any of the boxes: the number of different boxes it
  // reaches.
  std::vector<mpq_class> reached(1, mpq_class{1});
  for (int throwNo = 0; throwNo < bonus::kPrizeBoxes[0]; ++throwNo) {
    std::vector<mpq_class> next(reached.size() + 1);
    for (std::size_t d = 0; d < reached.size(); ++d) {
      const auto fresh = static_cast<long>(bonus::kBoxes) - static_cast<long>(d);
      // After each throw, reached[d] is the chance that d different boxes have been hit. A throw
      // hits a new box in kBoxes - d of kBoxes cases, and otherwise d stays.
      next[d + 1] += reached[d] * ratio(fresh, bonus::kBoxes);
      next[d] += reached[d] * ratio(static_cast<long>(d), bonus::kBoxes);
    }
    reached = std::move(next);
  }
  PrizeOdds odds;
  for (std::size_t d = 1; d < reached.size(); ++d) {
    // Skips numbers that cannot occur, such as more different boxes than the board has.
    if (reached[d] == 0) continue;
    std::array<int, bonus::kPrizes> boxes = bonus::kPrizeBoxes;
    boxes[0] = static_cast<int>(d);
    const PrizeOdds given = firstToThree(boxes);
    for (std::size_t i = 0; i < odds.size(); ++i) odds[i] += reached[d] * given[i];
  }
  return odds;
}

// What one random swap leaves of a card's bias towards a position: the chance to stay, (n-2)/n,
// less the chance of moving to one given other position, 2/(n(n-1)). That comes to (n-3)/(n-1), or
// 37/39 for 40 cards.
mpq_class mixingFactor() {
  return ratio(bonus::kDeckCards - 3, bonus::kDeckCards - 1);
}

SuitOdds firstHiddenCardOdds() {
  // where[x]: chance that the card which started at the hidden position lies at position x. A
  // card moves only when its position is one of the two swapped, to the other one. The swap rule
  // is symmetric, so where[c] is also the chance that card c lies at the hidden position.
  constexpr int n = bonus::kDeckCards;
  std::vector<mpq_class> where(n);
  where[bonus::kHistoryStart] = 1;
  const mpq_class stays = ratio(n - 2, n);
  // One pair out of n(n-1)/2 joins two given positions. For 40 cards that is 1/780 for each of 39
  // others, together 1/20, which with the 19/20 for staying makes 1.
  const mpq_class toEach = ratio(2, n * (n - 1));
  for (int swap = 0; swap < bonus::kMixSwaps; ++swap) {
    mpq_class total = 0;
    for (const mpq_class& w : where) total += w;
    std::vector<mpq_class> next(n);
    for (int y = 0; y < n; ++y) {
      next[static_cast<std::size_t>(y)] = where[static_cast<std::size_t>(y)] * stays +
                                          (total - where[static_cast<std::size_t>(y)]) * toEach;
    }
    where = std::move(next);
  }
  SuitOdds odds;
  for (int card = 0; card < n; ++card) {
    odds[static_cast<std::size_t>(bonus::suitOf(card))] += where[static_cast<std::size_t>(card)];
  }
  return odds;
}

// Goes through every split of the face-up cards over the suits, takes the guess with the highest
// expected payback for each, and averages by the chance of the split.
mpq_class readingPlayerEffect() {
  // Suit counts among the face-up cards, drawn from a uniform deck of ten cards a suit.
  constexpr int shown = bonus::kHistoryStart;
  constexpr int perSuit = bonus::kRanks;
  const auto choose = [](int n, int k) {
    mpz_class r;
    mpz_bin_uiui(r.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
    return r;
  };
  const mpz_class hands = choose(bonus::kDeckCards, shown);
  const int hidden = bonus::kDeckCards - shown;
  mpq_class expected = 0;
  std::array<int, bonus::kSuits> seen{};
  for (seen[0] = 0; seen[0] <= shown; ++seen[0]) {
    for (seen[1] = 0; seen[0] + seen[1] <= shown; ++seen[1]) {
      for (seen[2] = 0; seen[0] + seen[1] + seen[2] <= shown; ++seen[2]) {
        seen[3] = shown - seen[0] - seen[1] - seen[2];
        mpz_class ways = 1;
        // For four face-up cards of one suit this gives 210 ways, out of 91390 hands from 40
        // cards.
        for (int n : seen) ways *= choose(perSuit, n);
        mpq_class best = 0;
        for (const bonus::Guess guess : kAllGuesses) {
          int winning = 0;
          for (int suit = 0; suit < bonus::kSuits; ++suit) {
            if (bonus::guessWins(guess, static_cast<bonus::Suit>(suit))) {
              winning += perSuit - seen[static_cast<std::size_t>(suit)];
            }
          }
          // The hidden card is equally likely to be any unseen one. With four spades up, a heart
          // guess wins in 10 of 36 cases.
          best = std::max(best, mpq_class(bonus::guessMultiplier(guess) * ratio(winning, hidden)));
        }
        mpq_class chance{ways, hands};
        chance.canonicalize();
        expected += chance * best;
      }
    }
  }
  // Takes off the win that was put at risk, so 0 means a fair game.
  return expected - 1;
}

// The words also form figure names in the CSV and JSON reports, such as double_up_black_effect, so
// changing one renames those figures.
std::string_view guessName(bonus::Guess guess) {
  switch (guess) {
    case bonus::Guess::Black:
      return "black";
    case bonus::Guess::Red:
      return "red";
    case bonus::Guess::Spade:
      return "spade";
    case bonus::Guess::Diamond:
      return "diamond";
    case bonus::Guess::Heart:
      return "heart";
    case bonus::Guess::Club:
      return "club";
  }
  return "";
}

// Solves kZ95 * sd / sqrt(n) = 0.01 for n, with sd in stakes. An sd of 5 needs about 960,365
// spins.
double spinsToOnePoint(double sd) {
  const double half = kZ95 * sd / 0.01;
  return half * half;
}

// counts must have been made with the same pays, since wins come from counts and the pay of each
// combination from pays.
Sheet makeSheet(int machineNo, int lines, const SpinCounts& counts, const machine::PayTable& pays,
                const PrizeOdds& prizes, const SuitOdds& suits) {
  Sheet s;
  s.machine = machineNo;
  // Keeps l a valid index into the per-line-count arrays of counts.
  s.lines = std::clamp(lines, 1, kLines);
  const auto l = static_cast<std::size_t>(s.lines);
  s.outcomes = counts.outcomes;
  // Without outcomes the denominator becomes 1 instead of 0.
  const std::int64_t d = std::max<std::int64_t>(counts.outcomes, 1);
  const mpq_class stakeUnits{s.lines};

  const mpq_class meanWin = ratio(counts.win[l], d);
  const mpq_class meanWinSquared = ratio(counts.winSquared[l], d);
  // Wins are counted in bets per line and the stake is one bet on each line: a mean win of 18 at
  // 20 lines returns 0.9.
  s.lineReturn = meanWin / stakeUnits;
  s.hitFrequency = ratio(counts.hits[l], d);
  s.scatterChance = ratio(counts.scatter, d);
  s.bonusChance = ratio(counts.bonus, d);
  s.treasureChance = ratio(counts.treasure[l], d);
  s.bothChance = ratio(counts.treasureAndScatter[l], d);
  s.maxWin = counts.maxWin[l];
  const mpq_class lineVariance = meanWinSquared - meanWin * meanWin;
  s.lineStandardDeviation = std::sqrt(toDouble(lineVariance)) / s.lines;
  s.lineSpinsToOnePoint = spinsToOnePoint(s.lineStandardDeviation);

  const mpq_class freeAward{machine::kFreeSpinsPerScatter};
  // The expected spins N satisfy N = 1 + 10 p N, as free spins can award more. With p = 1/50, keep
  // is 0.8 and N is 1.25. At p = 1/10 or above the sum has no finite value.
  const mpq_class keep = 1 - freeAward * s.scatterChance;  // 1 - 10 p
  s.freeSpinsBounded = keep > 0;
  if (s.freeSpinsBounded) {
    s.spinsPerPaidSpin = 1 / keep;
    s.returnWithFreeSpins = s.lineReturn * s.spinsPerPaidSpin;
  }

  // The treasure game, grouped by bet indexes whose prizes are the same multiple of the bet.
  const mpq_class winWithScatter = ratio(counts.winWithScatter[l], d);
  std::map<std::pair<mpq_class, mpq_class>, std::vector<int>> groups;
  // The map sorts by value, so order remembers which group came up first.
  std::vector<std::pair<mpq_class, mpq_class>> order;
  for (int b = 0; b < bonus::kBetLevels; ++b) {
    const int bet = machine::BetPerLineGold[static_cast<std::size_t>(b)];
    mpq_class value = 0, square = 0;
    for (int i = 0; i < bonus::kPrizes; ++i) {
      const mpq_class prize =
          ratio(bonus::WinGolds[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)], bet);
      value += prizes[static_cast<std::size_t>(i)] * prize;
      square += prizes[static_cast<std::size_t>(i)] * prize * prize;
    }
    // Both moments form the key because the standard deviation needs the square too; equal means
    // alone would merge groups that differ in spread.
    const auto key = std::make_pair(value, square);
    if (!groups.contains(key)) order.push_back(key);
    groups[key].push_back(b);
  }
  // The group that holds most bet indexes first.
  std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    return groups[a].size() > groups[b].size();
  });
  for (const auto& key : order) {
    BetGroup g;
    g.betIndexes = groups[key];
    g.treasureValue = key.first;
    if (s.freeSpinsBounded) {
      const mpq_class value = meanWin + s.treasureChance * key.first;  // one spin, x bet
      const mpq_class m = value * s.spinsPerPaidSpin;  // a paid spin and its free spins
      g.returnWithTreasure = m / stakeUnits;
      // There is no cross term between line win and prize, so this relies on a spin that leads to
      // the treasure game having no line win.
      const mpq_class valueSquared = meanWinSquared + s.treasureChance * key.second;
      const mpq_class valueOnScatter = winWithScatter + s.bothChance * key.first;
      const mpq_class p = s.scatterChance;
      const mpq_class& award = freeAward;
      // Second moment of a paid spin with all its free spins. The total T is the spin's own value
      // plus, on a scatter, 10 independent copies of T. Squaring gives the own square, the cross
      // term 2 * 10 * m * valueOnScatter, 10 * 9 * p * m * m for pairs of copies, and 10 p times
      // the second moment itself. Moving that last part to the left gives the division by keep.
      const mpq_class totalSquared =
          (valueSquared + 2 * award * m * valueOnScatter + award * (award - 1) * p * m * m) / keep;
      g.standardDeviation = std::sqrt(toDouble(totalSquared - m * m)) / s.lines;
      g.spinsToOnePoint = spinsToOnePoint(g.standardDeviation);
    }
    s.betGroups.push_back(std::move(g));
  }

  for (int symbol = 0; symbol < kSymbolSlots; ++symbol) {
    for (int count = 2; count <= kReels; ++count) {
      const machine::LineResult run{static_cast<std::uint16_t>(symbol),
                                    static_cast<std::uint16_t>(count), 0};
      const int pay = machine::runPay(run, pays);
      if (pay <= 0) continue;
      Combination c;
      c.symbol = symbol;
      c.count = count;
      c.pay = pay;
      // An expected number of lines, not a chance, since several lines can show the same run in
      // one spin.
      c.perSpin = ratio(
          counts.runs[l][static_cast<std::size_t>(symbol)][static_cast<std::size_t>(count)], d);
      if (meanWin > 0) c.returnShare = c.perSpin * pay / meanWin;
      s.combinations.push_back(std::move(c));
    }
  }
  std::stable_sort(s.combinations.begin(), s.combinations.end(),
                   [](const Combination& a, const Combination& b) { return a.pay > b.pay; });

  mpq_class fade = 1;
  for (int i = 0; i < bonus::kMixSwaps; ++i) fade *= mixingFactor();
  for (const bonus::Guess guess : kAllGuesses) {
    GuessEffect e{guess, 0, 0, 0, 0};
    for (int suit = 0; suit < bonus::kSuits; ++suit) {
      if (bonus::guessWins(guess, static_cast<bonus::Suit>(suit))) {
        e.winChance += suits[static_cast<std::size_t>(suit)];
      }
    }
    e.effect = bonus::guessMultiplier(guess) * e.winChance - 1;
    // The reports print the effect as this coefficient times the written-out power, which keeps
    // the fraction short.
    e.coefficient = e.effect / fade;
    // The guess is made on line wins, free spins included, but not on treasure prizes.
    e.returnEffect = s.returnWithFreeSpins * e.effect;
    s.doubleUp.push_back(std::move(e));
  }
  s.readingPlayerEffect = readingPlayerEffect();
  s.readingPlayerReturnEffect = s.returnWithFreeSpins * s.readingPlayerEffect;
  return s;
}

// Rounds exactly, without going through a double. For -1/8 at 2 places, 12.5 + 1/2 gives 13,
// padded to 013 and written as -0.13. With 0 places there is no point, which returnPerMille relies
// on when it parses the text.
std::string decimal(const mpq_class& q, int places) {
  mpz_class scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  const mpq_class scaled = q * scale;
  const bool negative = scaled < 0;
  const mpq_class magnitude = negative ? mpq_class(-scaled) : scaled;
  // Round half away from zero: floor(magnitude + 1/2).
  const mpq_class shifted = magnitude + mpq_class{1, 2};
  mpz_class whole = shifted.get_num() / shifted.get_den();
  std::string digits = whole.get_str();
  if (places > 0) {
    if (digits.size() <= static_cast<std::size_t>(places)) {
      digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(places), ".");
  }
  // A negative value that rounds to zero is written without a sign.
  if (negative && whole != 0) digits.insert(0, "-");
  return digits;
}

// Whole numbers come out without a denominator. q must be in lowest terms, or 4/2 would be written
// as it is.
std::string fraction(const mpq_class& q) {
  if (q.get_den() == 1) return q.get_num().get_str();
  return q.get_num().get_str() + "/" + q.get_den().get_str();
}

}  // namespace par

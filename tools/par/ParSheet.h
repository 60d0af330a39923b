#pragma once
// A machine's PAR sheet at one line count: exact return, hit rate, feature rates and volatility,
// computed from the tallies of ParCounts.h and the rules of the free spins, the treasure game and
// the card double-up game.
//
// Units: a return is a fraction of the stake (lines x bet per line); a win or prize "x bet" is a
// multiple of the bet per line. Figures that need a square root (standard deviations, spins to a
// confidence) are decimals; the rest are exact fractions.
//
// The features, as the game plays them:
// - Three or more scatters add ten free spins, which play like a paid spin at no stake, retrigger
//   alike and are used before any paid spin. Every spin, paid or free, has the same odds, so one
//   paid spin leads to 1 / (1 - 10 p) spins on average (p the trigger chance): a geometric series,
//   exact; it has no finite sum when 10 p >= 1.
// - Three or more bonus symbols without a line win start the treasure game, also on a free spin.
//   Its board is exchangeable (every fill step is uniform over the boxes or the empty boxes) and
//   the boxes look alike closed, so whatever boxes the player opens, the prizes come up in a
//   uniformly random order: the odds of each prize do not depend on how the player picks.
// - The double-up game: the first hidden card lies at position 4 of a deck mixed by 160 swaps of
//   two different positions. The swaps leave the deck close to, but not exactly, uniform: the
//   card that started there (the 5 of spades) stays a little more likely.

#include <gmpxx.h>

#include <array>
#include <string>
#include <vector>

#include "bonus/logic/Cards.h"
#include "bonus/logic/TreasureBoard.h"
#include "machine/logic/SlotTables.h"
#include "tools/par/ParCounts.h"

namespace par {

// Chance of each prize index 0..4 winning the treasure game.
using PrizeOdds = std::array<mpq_class, bonus::kPrizes>;
PrizeOdds treasureOdds();

// Chance of each suit (bonus::Suit order) for the first hidden card of the double-up game,
// computed swap by swap from the mixing rule.
using SuitOdds = std::array<mpq_class, bonus::kSuits>;
SuitOdds firstHiddenCardOdds();

// The per-swap factor by which the first hidden card's bias fades: 1 - 2 / (cards - 1). The odds
// above are 1/4 + c x factor^swaps for a small whole c per suit.
mpq_class mixingFactor();

inline constexpr int kGuesses = 6;
inline constexpr std::array<bonus::Guess, kGuesses> kAllGuesses = {
    bonus::Guess::Black,   bonus::Guess::Red,   bonus::Guess::Spade,
    bonus::Guess::Diamond, bonus::Guess::Heart, bonus::Guess::Club};
std::string_view guessName(bonus::Guess guess);

// A player who reads the four face-up cards and then names the guess most likely to pay (for
// example a suit none of them shows): the expected change of the doubled win, as a fraction of
// it. Exact for a uniformly mixed deck; the mixing's bias (of the order of mixingFactor()^160)
// is left out.
mpq_class readingPlayerEffect();

struct Combination {
  int symbol = 0;
  int count = 0;          // run length 2..5
  int pay = 0;            // x bet
  mpq_class perSpin;      // expected number of such lines per spin
  mpq_class returnShare;  // its part of the line return (fraction of the line return)
};

// The treasure game at the bet indexes whose prizes are the same multiple of the bet.
struct BetGroup {
  std::vector<int> betIndexes;
  mpq_class treasureValue;       // expected prize per game, x bet
  mpq_class returnWithTreasure;  // line wins, free spins and the treasure game
  double standardDeviation = 0;  // of one paid spin with everything it leads to, x stake
  double spinsToOnePoint = 0;    // paid spins until the return is within +-1 point at 95 %
};

struct GuessEffect {
  bonus::Guess guess;
  mpq_class winChance;
  mpq_class effect;        // expected change of the doubled win, as a fraction of it
  mpq_class coefficient;   // effect = coefficient x mixingFactor()^swaps
  mpq_class returnEffect;  // what doubling every win once adds to the return with free spins
};

struct Sheet {
  int machine = 0;  // 1..4, or 0 for tables of a test
  int lines = 0;
  std::int64_t outcomes = 0;
  mpq_class lineReturn;
  mpq_class hitFrequency;
  mpq_class scatterChance;       // free spins start
  mpq_class bonusChance;         // three or more bonus symbols, win or not
  mpq_class treasureChance;      // treasure game starts
  mpq_class bothChance;          // free spins and treasure game at once
  bool freeSpinsBounded = true;  // 10 p < 1
  mpq_class spinsPerPaidSpin;    // paid and free spins per paid spin
  mpq_class returnWithFreeSpins;
  int maxWin = 0;                    // x bet
  double lineStandardDeviation = 0;  // of one spin's line wins, x stake
  double lineSpinsToOnePoint = 0;
  std::vector<BetGroup> betGroups;
  std::vector<Combination> combinations;  // paying runs, best paid first
  std::vector<GuessEffect> doubleUp;
  mpq_class readingPlayerEffect;        // readingPlayerEffect()
  mpq_class readingPlayerReturnEffect;  // the same on the return with free spins
};

// The sheet for `lines` (1..30) lines of a machine whose counts are `counts`.
Sheet makeSheet(int machine, int lines, const SpinCounts& counts, const machine::PayTable& pays,
                const PrizeOdds& prizes, const SuitOdds& suits);

// The spins a player needs for the return to lie within +-1 percentage point of the expected one
// in 95 % of sessions, for a standard deviation per spin of `sd` (x stake).
double spinsToOnePoint(double sd);

// `q` with `places` decimals, rounded half away from zero.
std::string decimal(const mpq_class& q, int places);
// "num/den" (or "num" when whole).
std::string fraction(const mpq_class& q);

}  // namespace par

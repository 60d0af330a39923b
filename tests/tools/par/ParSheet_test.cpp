#include "tools/par/ParSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "bonus/logic/TreasureBoard.h"
#include "machine/logic/Random.h"

namespace par {
namespace {

mpq_class q(long num, long den) {
  mpq_class r{num, den};
  r.canonicalize();
  return r;
}

// A generator of the game's kind with a state of its own, so the sequence is fixed.
machine::Draw seededDraw(unsigned short seed) {
  auto state = std::make_shared<std::array<unsigned short, 3>>(
      std::array<unsigned short, 3>{seed, 0x1234, 0x330e});
  return [state] { return nrand48(state->data()); };
}

TEST(TreasureOdds, AddUpToOneAndMatchPlayingTheBoard) {
  const PrizeOdds odds = treasureOdds();
  mpq_class sum = 0;
  for (const mpq_class& p : odds) sum += p;
  EXPECT_EQ(sum, 1);
  // Three boxes of prize 4 against five of prize 1.
  EXPECT_LT(odds[4], odds[1]);
  EXPECT_EQ(odds[3], odds[4]);

  // The real board, opened in a random order of closed boxes.
  const machine::Draw draw = seededDraw(7);
  constexpr int kGames = 20000;
  std::array<int, bonus::kPrizes> won{};
  const bonus::PrizeRow& row = bonus::WinGolds[9];
  for (int game = 0; game < kGames; ++game) {
    bonus::TreasureGame t;
    t.start(row, draw);
    while (t.status() == bonus::TreasureStatus::Picking) {
      const int box = machine::drawBelow(draw, bonus::kBoxes);
      const bonus::OpenOutcome o = t.open({box % bonus::kBoxesPerRow, box / bonus::kBoxesPerRow});
      if (o.decided) {
        for (int i = 0; i < bonus::kPrizes; ++i) {
          if (row[static_cast<std::size_t>(i)] == o.prize) ++won[static_cast<std::size_t>(i)];
        }
      }
    }
  }
  for (int i = 0; i < bonus::kPrizes; ++i) {
    const double p = odds[static_cast<std::size_t>(i)].get_d();
    const double sigma = std::sqrt(p * (1 - p) / kGames);
    EXPECT_NEAR(won[static_cast<std::size_t>(i)] / double{kGames}, p, 4 * sigma) << "prize " << i;
  }
}

// The swap-by-swap odds of the first hidden card have the closed form of a lazy random walk:
// the card that starts there (a spade) keeps an extra 3/4 x (37/39)^160.
TEST(FirstHiddenCard, SpadesAreFavouredByTheFadingStartOfTheDeck) {
  const SuitOdds odds = firstHiddenCardOdds();
  mpq_class fade = 1;
  for (int i = 0; i < bonus::kMixSwaps; ++i) fade *= q(37, 39);
  EXPECT_EQ(mixingFactor(), q(37, 39));
  EXPECT_EQ(odds[static_cast<std::size_t>(bonus::Suit::Spade)], q(1, 4) + q(3, 4) * fade);
  for (bonus::Suit s : {bonus::Suit::Diamond, bonus::Suit::Heart, bonus::Suit::Club}) {
    EXPECT_EQ(odds[static_cast<std::size_t>(s)], q(1, 4) - q(1, 4) * fade);
  }
}

// Unless the four face-up cards show all four suits (10^4 of the C(40, 4) hands), a suit they do
// not show wins with 10 of the 36 hidden cards: 4 x 10/36 - 1 = 1/9 on the win. With one of each
// suit nothing beats 1 (a suit 9/36 x 4, a colour 18/36 x 2).
TEST(ReadingPlayer, NamesASuitTheFaceUpCardsDoNotShow) {
  EXPECT_EQ(readingPlayerEffect(), (1 - q(10000, 91390)) * q(1, 9));
}

// The tiny machine of ParCounts_test at one line: every spin pays 5, or 10 when reel 3 shows its
// single 9 in the middle (1 of 38 draws); three scatters come up with (3/38)^3.
TEST(Sheet, FiguresOfTheTinyMachineAsWorkedOutByHand) {
  SpinCounts c;
  const std::int64_t all = 38LL * 38 * 38 * 38 * 38, per38 = all / 38;
  c.outcomes = all;
  c.scatter = c.bonus = 27LL * 38 * 38;
  c.win[1] = 5 * all + 5 * per38;
  c.winSquared[1] = 25 * 37 * per38 + 100 * per38;
  c.hits[1] = all;
  c.maxWin[1] = 10;
  c.winWithScatter[1] = 5 * c.scatter;
  c.runs[1][9][2] = 37 * per38;
  c.runs[1][9][3] = per38;
  machine::PayTable pays{};
  pays[9] = {0, 5, 10, 0, 0};

  const Sheet s = makeSheet(0, 1, c, pays, treasureOdds(), firstHiddenCardOdds());
  EXPECT_EQ(s.lineReturn, q(195, 38));
  EXPECT_EQ(s.hitFrequency, 1);
  EXPECT_EQ(s.scatterChance, q(27, 54872));
  EXPECT_EQ(s.treasureChance, 0);
  EXPECT_EQ(s.spinsPerPaidSpin, q(54872, 54872 - 270));
  EXPECT_EQ(s.returnWithFreeSpins, q(195, 38) * q(54872, 54602));
  EXPECT_EQ(s.maxWin, 10);
  // Variance 1025/38 - (195/38)^2 = 925/1444.
  EXPECT_NEAR(s.lineStandardDeviation, std::sqrt(925.0) / 38, 1e-12);
  EXPECT_NEAR(s.lineSpinsToOnePoint, std::pow(1.959963984540054 * std::sqrt(925.0) / 38 / 0.01, 2),
              1e-6);
  ASSERT_EQ(s.combinations.size(), 2u);
  EXPECT_EQ(s.combinations[0].count, 3);  // best paid first
  EXPECT_EQ(s.combinations[0].returnShare, q(2, 39));
  EXPECT_EQ(s.combinations[1].perSpin, q(37, 38));
  EXPECT_EQ(s.combinations[1].returnShare, q(37, 39));
  // No treasure: every bet's return is the return with free spins.
  for (const BetGroup& g : s.betGroups) EXPECT_EQ(g.returnWithTreasure, s.returnWithFreeSpins);
}

// Free spins that retrigger at least as often as they run out have no finite return.
TEST(Sheet, FreeSpinsThatNeverEndHaveNoReturn) {
  SpinCounts c;
  c.outcomes = 10;
  c.scatter = 1;  // 10 x 1/10 = 1
  c.win[1] = 10;
  const Sheet s = makeSheet(0, 1, c, machine::PayTable{}, treasureOdds(), firstHiddenCardOdds());
  EXPECT_FALSE(s.freeSpinsBounded);
  EXPECT_EQ(s.lineReturn, 1);
}

TEST(Decimal, RoundsHalfAwayFromZeroWithLeadingZeros) {
  EXPECT_EQ(decimal(q(1, 8), 2), "0.13");
  EXPECT_EQ(decimal(q(-1, 8), 2), "-0.13");
  EXPECT_EQ(decimal(q(1, 3), 0), "0");
  EXPECT_EQ(decimal(q(12345, 10), 1), "1234.5");
  EXPECT_EQ(decimal(q(-1, 1000), 2), "0.00");
  EXPECT_EQ(fraction(q(6, 4)), "3/2");
  EXPECT_EQ(fraction(q(4, 2)), "2");
}

}  // namespace
}  // namespace par

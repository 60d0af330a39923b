/*
 * Pins down how a card number maps to suit, rank, colour and picture area, which suits win for
 * each guess, and how the deck is shuffled. The mapping checks compare pure lookups with
 * hand-written tables. The shuffle checks feed MixCard either a scripted number source, which
 * makes the swaps predictable, or the process-wide lrand48 generator, which has to be seeded just
 * before each shuffle that is to be repeated.
 */
#include "bonus/logic/Cards.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace bonus {
namespace {

// Hands out the listed numbers, then `rest` for ever.
machine::Draw scripted(std::vector<long> first, std::vector<long> rest) {
  // The position sits behind a shared_ptr, so copies of the returned source continue one sequence,
  // and the lambda can advance it without being mutable. `rest` must not be empty once `first` is
  // used up, because its size is the divisor.
  auto at = std::make_shared<std::size_t>(0);
  return [=] {
    const std::size_t i = (*at)++;
    if (i < first.size()) return first[i];
    return rest[(i - first.size()) % rest.size()];
  };
}

TEST(Cards, SuitRankColourAndTextOfEachKindOfCard) {
  struct Case {
    int card;
    Suit suit;
    const char* text;
    bool red;
  };
  // Ten cards make a suit, in the order spade, diamond, heart, club. Card 14 is 14 / 10 = 1,
  // diamond, and 14 % 10 = 4, the fifth rank, "5".
  constexpr Case kCases[] = {
      {0, Suit::Spade, "A", false},   {9, Suit::Spade, "10", false}, {10, Suit::Diamond, "A", true},
      {14, Suit::Diamond, "5", true}, {21, Suit::Heart, "2", true},  {29, Suit::Heart, "10", true},
      {30, Suit::Club, "A", false},   {39, Suit::Club, "10", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.card);
    EXPECT_EQ(suitOf(c.card), c.suit);
    EXPECT_EQ(rankText(c.card), c.text);
    EXPECT_EQ(isRed(suitOf(c.card)), c.red);
  }
}

TEST(Cards, NumbersOutsideTheDeckNeverLeaveTheTables) {
  for (const int card : {-1, -1000, 40, 1 << 30}) {
    SCOPED_TRACE(card);
    const PixelRect face = faceRect(card);
    EXPECT_LE(face.x + face.w, kAtlasWidth);
    EXPECT_LE(face.y + face.h, kAtlasHeight);
    EXPECT_FALSE(rankText(card).empty());
  }
}

TEST(Cards, EveryGuessAgainstEverySuit) {
  constexpr Suit kSuitsInOrder[] = {Suit::Spade, Suit::Diamond, Suit::Heart, Suit::Club};
  struct Row {
    Guess guess;
    int multiplier;
    bool wins[4];  // spade, diamond, heart, club
  };
  // The multiplier times the number of winning suits is 4 in every row: a colour pays 2 on two
  // suits, a single suit pays 4 on one.
  constexpr Row kRows[] = {
      {Guess::Black, 2, {true, false, false, true}},
      {Guess::Red, 2, {false, true, true, false}},
      {Guess::Spade, 4, {true, false, false, false}},
      {Guess::Diamond, 4, {false, true, false, false}},
      {Guess::Heart, 4, {false, false, true, false}},
      {Guess::Club, 4, {false, false, false, true}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(static_cast<int>(row.guess));
    EXPECT_EQ(guessMultiplier(row.guess), row.multiplier);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(guessWins(row.guess, kSuitsInOrder[s]), row.wins[s]) << s;
  }
}

TEST(Cards, FacesTileTheAtlasRankAcrossSuitDown) {
  EXPECT_EQ(faceRect(0), (PixelRect{0, 0, 177, 270}));
  // Card 13 is suit 1, rank 3, so x = 3 * 177 = 531 and y = 1 * 270. The extra parentheses keep
  // the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(faceRect(13), (PixelRect{531, 270, 177, 270}));
  EXPECT_EQ(faceRect(39), (PixelRect{1593, 810, 177, 270}));
  EXPECT_EQ(kAtlasWidth, 1770);
  EXPECT_EQ(kAtlasHeight, 1080);
  // The suit signs have their own layout: diamond lies below the origin and heart to its right.
  EXPECT_EQ(suitSignRect(Suit::Diamond), (PixelRect{0, 100, 100, 100}));
  EXPECT_EQ(suitSignRect(Suit::Heart), (PixelRect{100, 0, 100, 100}));
}

TEST(MixCard, RedrawsTheSecondPositionUntilItDiffersFromTheFirst) {
  // First swap: a = 3, b = 3 (drawn again), b = 7. Then 159 swaps of 0 and 1, an odd number.
  const Deck deck = MixCard(scripted({3, 3, 7}, {0, 1}));
  Deck expected{};
  for (int i = 0; i < kDeckCards; ++i) expected[static_cast<std::size_t>(i)] = i;
  std::swap(expected[3], expected[7]);
  std::swap(expected[0], expected[1]);
  EXPECT_EQ(deck, expected);
}

TEST(MixCard, AlwaysDealsEachCardOnceAndDependsOnTheSeed) {
  srand48(1700000000);
  const Deck first = MixCard(machine::drawLrand48);
  // The first shuffle has advanced the generator, so the same deck comes out only after seeding
  // again.
  srand48(1700000000);
  EXPECT_EQ(MixCard(machine::drawLrand48), first);
  EXPECT_TRUE(isFullDeck(first));
  srand48(1700000001);
  const Deck other = MixCard(machine::drawLrand48);
  EXPECT_TRUE(isFullDeck(other));
  EXPECT_NE(other, first);
  // Negative numbers from a source still land inside the deck.
  EXPECT_TRUE(isFullDeck(MixCard(scripted({}, {-5, -17, -39}))));
}

}  // namespace
}  // namespace bonus

#include "poker/PokerHand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

// "Ts" is the ten of spades: numbers A 2..9 T J Q K, suits s h d c (0..3).
cCard card(std::string_view text) {
  constexpr std::string_view kNumbers = "A23456789TJQK";
  constexpr std::string_view kSuits = "shdc";
  const auto number = static_cast<int>(kNumbers.find(text[0]));
  const auto suit = static_cast<eCardShape>(kSuits.find(text[1]));
  return cCard(MakeCard(suit, number), false);
}

// "As Kh 2c 9d Ts": cards separated by single spaces.
template <std::size_t N>
std::array<cCard, N> cards(std::string_view text) {
  std::array<cCard, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = card(text.substr(3 * i, 2));
  return out;
}

auto hand(std::string_view text) {
  return cards<5>(text);
}

TEST(PokerCard, CodesDecodeToNumberAndSuit) {
  EXPECT_EQ(MakeCard(eCardShape::kSpade, 0), 0);
  EXPECT_EQ(MakeCard(eCardShape::kClub, 12), 51);
  EXPECT_EQ(MakeCard(eCardShape::kHeart, 250), (250 + 13) % 256);  // cut to a byte

  const cCard kingOfDiamonds(MakeCard(eCardShape::kDiamond, 12), true);
  EXPECT_EQ(kingOfDiamonds.GetCode(), 38);
  EXPECT_EQ(kingOfDiamonds.GetNumber(), 12);
  EXPECT_EQ(kingOfDiamonds.GetShape(), eCardShape::kDiamond);
  EXPECT_TRUE(kingOfDiamonds.GetFlag());
  cCard copy;
  EXPECT_EQ(copy.GetCode(), 0);
  EXPECT_FALSE(copy.GetFlag());
  copy = kingOfDiamonds;
  EXPECT_EQ(copy.GetCode(), 38);
  EXPECT_TRUE(copy.GetFlag());
}

TEST(PokerCard, CountsLookAtTheFirstNCardsOnly) {
  const auto seven = cards<7>("Kh 2s Kd 9c Ks Kc 2d");
  EXPECT_EQ(GetSameNumberCardCount(seven.data(), 12, 5), 3);
  EXPECT_EQ(GetSameNumberCardCount(seven.data(), 12, 7), 4);
  EXPECT_EQ(GetSameNumberCardCount(seven.data(), 12, 0), 0);
  EXPECT_EQ(GetSameShapeCardCount(seven.data(), 0, 5), 2);
  EXPECT_EQ(GetSameShapeCardCount(seven.data(), 0, 1), 0);

  int suit = -1;
  EXPECT_EQ(GetSameNumberCardCount(seven.data(), 12, &suit, 5), 3);
  EXPECT_EQ(suit, 0);  // the last king among the five: Ks
  suit = -1;
  EXPECT_EQ(GetSameNumberCardCount(seven.data(), 0, &suit, 5), 0);
  EXPECT_EQ(suit, -1);  // no ace: untouched
}

struct HandCase {
  const char* cards;
  ePokerBook book;
  int detail;
  const char* why;
};

TEST(PokerHand, EstimateCardsClassifiesAndBreaksTies) {
  using B = ePokerBook;
  const HandCase cases[] = {
      {"Td Jd Qd Kd Ad", B::kRoyalStraightFlush, 2, "royal: the suit"},
      {"As Ks Qs Js Ts", B::kRoyalStraightFlush, 0, "royal in any order"},
      {"Th Js Qd Kc As", B::kTenToAceStraight, 1, "mixed suits: the ten's suit"},
      {"Th Jh Qh Kh As", B::kTenToAceStraight, 1, "four of a suit are no flush"},
      {"3s As 5s 2s 4s", B::kStraightFlush, 0, "ace to five of one suit"},
      {"5c 6c 7c 8c 9c", B::kStraightFlush, 4, "the lowest number"},
      {"Kd Qd Jd Td 9d", B::kStraightFlush, 8, "king high"},
      {"3h 7d 7c 7s 7h", B::kFourOfAKind, 2, "the first of the four"},
      {"2h Kd Ks 2c Kh", B::kFullHouse, 78, "three kings: 76 + the first king's suit"},
      {"Ah As Ad Kc Ks", B::kFullHouse, 81, "three aces"},
      {"2h 2d 2s Kc Kh", B::kFullHouse, 33, "three twos over kings: 32 + suit"},
      {"2h 7h 9h Jh Kh", B::kFlush, 1, "the suit"},
      {"Kd Ad 2d 3d 4d", B::kFlush, 2, "a run through the king is no straight"},
      {"Ah 2s 3d 4c 5s", B::kStraight, 0, "ace to five"},
      {"9s Th Jd Qc Kh", B::kStraight, 8, "nine to king"},
      {"Qc 5s Qh 2d Qs", B::kThreeOfAKind, 75, "queens: 72 + the first queen's suit"},
      {"4s Kc 4h Kd 9s", B::kTwoPair, 79, "the higher pair's first card"},
      {"Ad Ah 7s 9c Js", B::kOnePair, 0, "aces: rank position 0"},
      {"2s 2h 9c Jd Kh", B::kOnePair, 12, "twos: rank position 12"},
      {"Js Qh Kd Ac 2s", B::kNoPair, 83, "no wrap past the king: 80 + the ace's suit"},
      {"Qs Kh Ad 2c 3s", B::kNoPair, 82, "no wrap past the king"},
      {"Ks 9h 7d 5c 3s", B::kNoPair, 76, "king high"},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(std::string(c.cards) + ": " + c.why);
    const auto cardsInHand = hand(c.cards);
    ePokerBook book = ePokerBook::kNoPair;
    char detail = -1;
    EstimateCards(cardsInHand.data(), &book, &detail);
    EXPECT_EQ(static_cast<int>(book), static_cast<int>(c.book));
    EXPECT_EQ(static_cast<int>(detail), c.detail);
  }
}

struct ScoreCase {
  const char* cards;
  int score1;  // of the first card
  int score2, score3, score4;
};

TEST(PokerHand, PartialScores) {
  const ScoreCase cases[] = {
      // No pair: the best single card, 80 - 4 * rank position + suit.
      {"As 2s 3h 4d 6c", 130, 80, 80, 80},
      // Pair of twos: 180 - 48 + the suit of the last two.
      {"2s Kh 2d 9c 5s", 10, 134, 134, 134},
      // Three kings: score 2 finds no pair and takes the nine; the triple
      // counts from score 3 on with the first king's suit.
      {"Kh Kd Ks 2c 9h", 121, 61, 277, 377},
      // Four queens led by the first card: 480 - 8, no suit.
      {"Qd Qs Qh Qc 5s", 112, 44, 44, 472},
      // Four queens behind another first card are not seen by score 4.
      {"5s Qd Qs Qh Qc", 40, 44, 44, 44},
      // Jacks and fours: score 4 takes the first jack's suit, score 2 the last.
      {"Jh 4s Jc 4d 8h", 101, 171, 171, 269},
      // Kings full of aces: score 2 sees only the pair.
      {"Ks Kh Kd Ad As", 120, 180, 276, 376},
      // The same number five times: neither pair nor single.
      {"As As As As As", 130, 0, 0, 0},
      {"Th 3s 5d 7c 9s", 91, 65, 65, 65},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.cards);
    const auto cardsInHand = hand(c.cards);
    EXPECT_EQ(GetCardsScore1(cardsInHand.data()), c.score1);
    EXPECT_EQ(GetCardsScore2(cardsInHand.data()), c.score2);
    EXPECT_EQ(GetCardsScore3(cardsInHand.data()), c.score3);
    EXPECT_EQ(GetCardsScore4(cardsInHand.data()), c.score4);
  }
}

// Scores 3 and 4 accept a seven-card array. The two extra cards, here more of
// the scoring ranks in other suits, change nothing; and an array of exactly
// five is never read past its end (the sanitizer build checks the heap copy).
TEST(PokerHand, ScoresReadOnlyTheFirstFive) {
  const std::pair<const char*, int> cases[] = {{"Kh Kd Ks 2c 9h Kc Ks", 377},
                                               {"Jh 4s Jc 4d 8h Js 4h", 269}};
  for (const auto& [text, score4] : cases) {
    SCOPED_TRACE(text);
    const auto seven = cards<7>(text);
    const auto exact = std::make_unique<cCard[]>(5);
    for (std::size_t i = 0; i < 5; ++i) exact[i] = seven[i];
    EXPECT_EQ(GetCardsScore3(seven.data()), GetCardsScore3(exact.get()));
    EXPECT_EQ(GetCardsScore4(seven.data()), GetCardsScore4(exact.get()));
    EXPECT_EQ(GetCardsScore4(exact.get()), score4) << "as the five alone score";
  }
}

TEST(PokerHand, AnyCodeAndNullPointersAreSafe) {
  // Codes above 51 decode to suits above 3: classified without reading out of
  // any table.
  for (int code = 0; code < 256; ++code) {
    const cCard odd(static_cast<std::uint8_t>(code), false);
    const std::array<cCard, 5> mixed = {odd, cCard(7, false), odd, cCard(200, false), odd};
    ePokerBook book = ePokerBook::kNoPair;
    char detail = 0;
    EstimateCards(mixed.data(), &book, &detail);
    EXPECT_LE(static_cast<int>(book), 10);
    EXPECT_GT(GetCardsScore1(&odd), 0);
    EXPECT_GE(GetCardsScore4(mixed.data()), 0);
  }

  ePokerBook book = ePokerBook::kFlush;
  char detail = 9;
  EstimateCards(nullptr, &book, &detail);
  EXPECT_EQ(book, ePokerBook::kFlush);
  EXPECT_EQ(detail, 9);
  const auto cardsInHand = hand("As Ks Qs Js Ts");
  EstimateCards(cardsInHand.data(), nullptr, &detail);
  EstimateCards(cardsInHand.data(), &book, nullptr);
  EXPECT_EQ(book, ePokerBook::kFlush);
  EXPECT_EQ(GetCardsScore1(nullptr), 0);
  EXPECT_EQ(GetCardsScore2(nullptr), 0);
  EXPECT_EQ(GetCardsScore3(nullptr), 0);
  EXPECT_EQ(GetCardsScore4(nullptr), 0);
  EXPECT_EQ(GetSameNumberCardCount(nullptr, 0, 5), 0);
  EXPECT_EQ(GetSameShapeCardCount(nullptr, 0, 5), 0);
}

}  // namespace

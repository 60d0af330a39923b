#pragma once
// Playing cards and a five-card poker hand classifier, with scores for
// partial hands. Pure functions over caller-owned arrays: no state, no
// allocation, no user interface.
//
// Every function that takes `cards` reads exactly the first five entries
// (the counting functions: the first n), so the array must hold at least
// that many. A null array or null out pointer is ignored: nothing is written
// and counts and scores are 0.

#include <cstdint>

// The suit. The numbering is this library's own; the card double-up game
// numbers its cards differently.
enum class eCardShape : std::uint8_t {
  kSpade = 0,
  kHeart = 1,
  kDiamond = 2,
  kClub = 3,
};

// Hand classes, best last; the values are stable and may be stored or logged.
enum class ePokerBook : std::uint8_t {
  kNoPair = 0,
  kOnePair = 1,
  kTwoPair = 2,
  kThreeOfAKind = 3,
  kStraight = 4,
  kFlush = 5,
  kFullHouse = 6,
  kFourOfAKind = 7,
  kTenToAceStraight = 8,  // ten, jack, queen, king, ace in mixed suits
  kStraightFlush = 9,
  kRoyalStraightFlush = 10,
};

// A card: code = 13 * suit + number for the 52 cards (0..51), where number 0
// is the ace, 1 the two, ..., 9 the ten, 10 the jack, 11 the queen and 12 the
// king. Any byte is accepted and decoded the same way; a code above 51 simply
// yields a suit above 3, which no function uses as an index.
class cCard {
 public:
  static constexpr int kNumbers = 13;

  constexpr cCard() = default;
  // `faceUp` is carried along for the caller (true when the card lies face
  // up); nothing here reads it.
  constexpr cCard(std::uint8_t code, bool faceUp) : code_(code), faceUp_(faceUp) {}

  constexpr std::uint8_t GetCode() const { return code_; }
  constexpr bool GetFlag() const { return faceUp_; }
  constexpr int GetNumber() const { return code_ % kNumbers; }
  constexpr eCardShape GetShape() const { return static_cast<eCardShape>(code_ / kNumbers); }

 private:
  std::uint8_t code_ = 0;
  bool faceUp_ = false;
};

// The code of a card: number + 13 * suit, cut to a byte.
std::uint8_t MakeCard(eCardShape suit, int number);

// How many of the first n cards have that number.
int GetSameNumberCardCount(const cCard* cards, int number, int n);
// The same count; `suit` receives the suit of the last matching card and is
// left untouched when none matches.
int GetSameNumberCardCount(const cCard* cards, int number, int* suit, int n);
// How many of the first n cards have that suit.
int GetSameShapeCardCount(const cCard* cards, int suit, int n);

// Classifies the five cards. `detail` breaks ties within a class:
//   royal straight flush, flush, four of a kind, ten-to-ace straight: a suit
//     (that of the first matching card: for the ten-to-ace straight the ten);
//   straight flush, straight: the number of the lowest card (0 for
//     ace-to-five), higher is better;
//   full house, three of a kind, two pair, no pair: 80 - 4 * rank position +
//     suit of the first card of the deciding rank (the triple, the higher
//     pair, the highest single card), higher is better;
//   one pair: the rank position of the pair itself, 0 for aces ... 12 for
//     twos, so here the LOWER detail is the better pair.
// Rank positions run from the ace (0) and king (1) down to the two (12).
// Straights do not run past the king into the two. The class order puts the
// ten-to-ace straight above four of a kind.
void EstimateCards(const cCard* cards, ePokerBook* book, char* detail);

// Scores of partial hands, for comparing them; a better hand scores higher.
// GetCardsScore1 reads one card; the others read the first five cards.
// Two extra entries (a seven-card array) may follow: they never change a
// score, so they are not read.
int GetCardsScore1(const cCard* card);
int GetCardsScore2(const cCard* cards);
int GetCardsScore3(const cCard* cards);
int GetCardsScore4(const cCard* cards);

#pragma once
// The card double-up game's deck: 40 cards, four suits of ace and 2 to 10, no face cards.
//
// A card is a number 0..39: suit = card / 10, rank = card % 10 (0 the ace, 1..9 the numbers 2 to
// 10). Spades and clubs are black, diamonds and hearts red. A guess names a colour, which pays
// twice the stake, or a suit, which pays four times.

#include <array>
#include <string_view>

#include "machine/logic/Random.h"

namespace bonus {

inline constexpr int kDeckCards = 40;
inline constexpr int kRanks = 10;
inline constexpr int kSuits = 4;
static_assert(kRanks * kSuits == kDeckCards);

// The numbers are the suits' card numbers / 10; they also order the suit sheet and the atlas rows.
enum class Suit { Spade = 0, Diamond = 1, Heart = 2, Club = 3 };

// Position i holds a card number; every number 0..39 exactly once.
using Deck = std::array<int, kDeckCards>;

// A card number outside 0..39 counts as the nearest card, so nothing built from one indexes
// past a table.
constexpr int boundCard(int card) {
  return card < 0 ? 0 : (card >= kDeckCards ? kDeckCards - 1 : card);
}
constexpr Suit suitOf(int card) {
  return static_cast<Suit>(boundCard(card) / kRanks);
}
constexpr int rankOf(int card) {
  return boundCard(card) % kRanks;
}
constexpr bool isRed(Suit suit) {
  return suit == Suit::Diamond || suit == Suit::Heart;
}

// "A" for the ace, "2" .. "10" for the others.
std::string_view rankText(int card);

inline constexpr int kMixSwaps = 160;

// The deck in order (position i holds i), then kMixSwaps (160) swaps of two different positions a and b,
// each drawn as draw() mod 40, b drawn again until it differs from a. The scene seeds the
// generator from the clock just before.
Deck MixCard(const machine::Draw& draw);

// True when every card number appears exactly once.
bool isFullDeck(const Deck& deck);

enum class Guess { Black, Red, Spade, Diamond, Heart, Club };

constexpr bool isColourGuess(Guess guess) {
  return guess == Guess::Black || guess == Guess::Red;
}

// What a right guess multiplies the stake by.
constexpr int guessMultiplier(Guess guess) {
  return isColourGuess(guess) ? 2 : 4;
}

constexpr bool guessWins(Guess guess, Suit suit) {
  switch (guess) {
    case Guess::Black:
      return !isRed(suit);
    case Guess::Red:
      return isRed(suit);
    case Guess::Spade:
      return suit == Suit::Spade;
    case Guess::Diamond:
      return suit == Suit::Diamond;
    case Guess::Heart:
      return suit == Suit::Heart;
    case Guess::Club:
      return suit == Suit::Club;
  }
  return false;
}

// ---- The atlas of faces: one cell of 177 x 270 per card, rank across, suit up.

inline constexpr int kCardWidth = 177;
inline constexpr int kCardHeight = 270;
inline constexpr int kAtlasWidth = kCardWidth * kRanks;    // 1770
inline constexpr int kAtlasHeight = kCardHeight * kSuits;  // 1080

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The face of a card in the atlas's texture (pixels, origin top left). The atlas is composed with
// the cell of card v's lower left corner at (177 * rank, 270 * suit) and the vertical flip, which
// puts the same rectangle at the same place in the texture.
constexpr PixelRect faceRect(int card) {
  return {kCardWidth * rankOf(card), kCardHeight * static_cast<int>(suitOf(card)), kCardWidth,
          kCardHeight};
}

// The 100 x 100 sign of a suit on the suit sheet (pixels, origin top left): spade top left,
// heart top right, diamond bottom left, club bottom right.
constexpr PixelRect suitSignRect(Suit suit) {
  switch (suit) {
    case Suit::Spade:
      return {0, 0, 100, 100};
    case Suit::Diamond:
      return {0, 100, 100, 100};
    case Suit::Heart:
      return {100, 0, 100, 100};
    case Suit::Club:
      return {100, 100, 100, 100};
  }
  return {0, 0, 100, 100};
}

}  // namespace bonus

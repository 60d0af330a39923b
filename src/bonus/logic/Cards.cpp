/*
 * Builds a shuffled deck from a caller's random source, checks that a deck is complete, and names
 * ranks for display.
 */
#include "bonus/logic/Cards.h"

#include <utility>

namespace bonus {
namespace {

constexpr std::array<std::string_view, kRanks> kRankTexts = {"A", "2", "3", "4", "5",
                                                             "6", "7", "8", "9", "10"};

}  // namespace

std::string_view rankText(int card) {
  return kRankTexts[static_cast<std::size_t>(rankOf(card))];
}

Deck MixCard(const machine::Draw& draw) {
  Deck deck{};
  for (int i = 0; i < kDeckCards; ++i) deck[static_cast<std::size_t>(i)] = i;
  for (int swap = 0; swap < kMixSwaps; ++swap) {
    const int a = machine::drawBelow(draw, kDeckCards);
    // Drawn again on a match so that every swap really moves two cards; a source that kept
    // repeating one value would never leave this loop.
    int b = machine::drawBelow(draw, kDeckCards);
    while (b == a) b = machine::drawBelow(draw, kDeckCards);
    std::swap(deck[static_cast<std::size_t>(a)], deck[static_cast<std::size_t>(b)]);
  }
  return deck;
}

bool isFullDeck(const Deck& deck) {
  std::array<bool, kDeckCards> seen{};
  for (const int card : deck) {
    // The range test must come first, as the card indexes seen. Forty cards in range without a
    // repeat must include every number.
    if (card < 0 || card >= kDeckCards || seen[static_cast<std::size_t>(card)]) return false;
    seen[static_cast<std::size_t>(card)] = true;
  }
  return true;
}

}  // namespace bonus

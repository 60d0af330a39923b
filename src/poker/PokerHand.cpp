#include "poker/PokerHand.h"

#include <array>
#include <cstddef>

namespace {

constexpr int kHand = 5;
constexpr int kNumbers = cCard::kNumbers;
constexpr int kAce = 0;
constexpr int kTen = 9;
// Straights start at ace (0) up to ten (9); none runs past the king.
constexpr int kHighestStraightStart = kTen;

// Numbers from the best rank down: ace, king, queen, ..., two.
constexpr std::array<int, kNumbers> kRankOrder = {0, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
// Single-card values by number: the ace is worth most.
constexpr std::array<int, kNumbers> kCardValue = {13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The rank order is its own inverse: indexed by a number it gives that
// number's rank position, which rankPosition relies on.
constexpr bool rankOrderIsInvolution() {
  for (int n = 0; n < kNumbers; ++n) {
    if (kRankOrder[static_cast<std::size_t>(kRankOrder[static_cast<std::size_t>(n)])] != n) {
      return false;
    }
  }
  return true;
}
static_assert(rankOrderIsInvolution());
static_assert(kRankOrder[0] == kAce && kRankOrder[1] == 12 && kRankOrder[12] == 1);
static_assert(kCardValue[kAce] == 13 && kCardValue[1] == 1 && kCardValue[12] == 12);

constexpr int numberAt(int rankPos) {
  return kRankOrder[static_cast<std::size_t>(rankPos)];
}
constexpr int rankPosition(int number) {
  return kRankOrder[static_cast<std::size_t>(number)];
}

int suitOf(const cCard& card) {
  return static_cast<int>(card.GetShape());
}

// How often each number occurs among the first five cards.
struct NumberCounts {
  std::array<int, kNumbers> of{};

  explicit NumberCounts(const cCard* cards) {
    for (int i = 0; i < kHand; ++i) ++of[static_cast<std::size_t>(cards[i].GetNumber())];
  }
  int operator[](int number) const { return of[static_cast<std::size_t>(number)]; }

  bool otherNumberOccursTwice(int number) const {
    for (int n = 0; n < kNumbers; ++n) {
      if (n != number && of[static_cast<std::size_t>(n)] == 2) return true;
    }
    return false;
  }
};

bool hasNumber(const cCard* cards, int number) {
  for (int i = 0; i < kHand; ++i) {
    if (cards[i].GetNumber() == number) return true;
  }
  return false;
}

bool hasCard(const cCard* cards, int number, int suit) {
  for (int i = 0; i < kHand; ++i) {
    if (cards[i].GetNumber() == number && suitOf(cards[i]) == suit) return true;
  }
  return false;
}

// Index of the first of the five cards with that number, or -1.
int firstWithNumber(const cCard* cards, int number) {
  for (int i = 0; i < kHand; ++i) {
    if (cards[i].GetNumber() == number) return i;
  }
  return -1;
}

// Suit of the last of the five cards with that number (the count's suit out).
int lastSuitOf(const cCard* cards, int number) {
  int suit = 0;
  GetSameNumberCardCount(cards, number, &suit, kHand);
  return suit;
}

int rankTerm(int rankPos) {
  return 80 - 4 * rankPos;
}

// Whether the cards hold a straight from number `start` upwards; with
// sameSuit >= 0 every card of it must be of that suit.
bool straightFrom(const cCard* cards, int start, int sameSuit) {
  for (int k = 1; k < kHand; ++k) {
    const int number = (start + k) % kNumbers;
    if (sameSuit >= 0 ? !hasCard(cards, number, sameSuit) : !hasNumber(cards, number)) {
      return false;
    }
  }
  return true;
}

// The best rank that occurs exactly `times` among the five cards, as a rank
// position with the first card of that rank (in array order); when
// `needSecondPair` is set, some other rank must occur exactly twice as well.
struct RankHit {
  int rankPos = -1;
  int card = -1;
  bool found() const { return rankPos >= 0; }
};

RankHit bestRankOccurring(const cCard* cards, const NumberCounts& counts, int times,
                          bool needSecondPair) {
  for (int j = 0; j < kNumbers; ++j) {
    const int number = numberAt(j);
    if (counts[number] != times) continue;
    if (needSecondPair && !counts.otherNumberOccursTwice(number)) continue;
    return {j, firstWithNumber(cards, number)};
  }
  return {};
}

// Score 2's rule, the fallback of scores 3 and 4: the best pair, else the
// best single card, each with the suit of the last card of its rank.
int pairOrHighCardScore(const cCard* cards, const NumberCounts& counts) {
  if (const RankHit pair = bestRankOccurring(cards, counts, 2, false); pair.found()) {
    return 180 - 4 * pair.rankPos + lastSuitOf(cards, numberAt(pair.rankPos));
  }
  if (const RankHit single = bestRankOccurring(cards, counts, 1, false); single.found()) {
    return 80 - 4 * single.rankPos + lastSuitOf(cards, numberAt(single.rankPos));
  }
  return 0;
}

int tripsScore(const cCard* cards, const NumberCounts& counts, int base) {
  const RankHit hit = bestRankOccurring(cards, counts, 3, false);
  return hit.found() ? base - 4 * hit.rankPos + suitOf(cards[hit.card]) : -1;
}

void classify(const cCard* cards, ePokerBook& book, int& detail) {
  const NumberCounts counts(cards);

  for (int start = kHighestStraightStart; start >= 0; --start) {
    for (int i = 0; i < kHand; ++i) {
      if (cards[i].GetNumber() != start) continue;
      const int suit = suitOf(cards[i]);
      if (!straightFrom(cards, start, suit)) continue;
      if (start == kTen) {
        book = ePokerBook::kRoyalStraightFlush;
        detail = suit;
      } else {
        book = ePokerBook::kStraightFlush;
        detail = start;
      }
      return;
    }
  }

  if (const int ten = firstWithNumber(cards, kTen); ten >= 0 && straightFrom(cards, kTen, -1)) {
    book = ePokerBook::kTenToAceStraight;
    detail = suitOf(cards[ten]);
    return;
  }

  for (int i = 0; i < kHand; ++i) {
    if (counts[cards[i].GetNumber()] == 4) {
      book = ePokerBook::kFourOfAKind;
      detail = suitOf(cards[i]);
      return;
    }
  }

  if (const RankHit hit = bestRankOccurring(cards, counts, 3, true); hit.found()) {
    book = ePokerBook::kFullHouse;
    detail = rankTerm(hit.rankPos) + suitOf(cards[hit.card]);
    return;
  }

  const int firstSuit = suitOf(cards[0]);
  if (GetSameShapeCardCount(cards, firstSuit, kHand) == kHand) {
    book = ePokerBook::kFlush;
    detail = firstSuit;
    return;
  }

  for (int start = kHighestStraightStart; start >= 0; --start) {
    if (hasNumber(cards, start) && straightFrom(cards, start, -1)) {
      book = ePokerBook::kStraight;
      detail = start;
      return;
    }
  }

  if (const RankHit hit = bestRankOccurring(cards, counts, 3, false); hit.found()) {
    book = ePokerBook::kThreeOfAKind;
    detail = rankTerm(hit.rankPos) + suitOf(cards[hit.card]);
    return;
  }

  if (const RankHit hit = bestRankOccurring(cards, counts, 2, true); hit.found()) {
    book = ePokerBook::kTwoPair;
    detail = rankTerm(hit.rankPos) + suitOf(cards[hit.card]);
    return;
  }

  if (const RankHit hit = bestRankOccurring(cards, counts, 2, false); hit.found()) {
    book = ePokerBook::kOnePair;
    detail = hit.rankPos;
    return;
  }

  book = ePokerBook::kNoPair;
  // Five cards with no pair always have a single; only an array holding the
  // same number five times has none, and gets 0.
  const RankHit single = bestRankOccurring(cards, counts, 1, false);
  detail = single.found() ? rankTerm(single.rankPos) + suitOf(cards[single.card]) : 0;
}

}  // namespace

std::uint8_t MakeCard(eCardShape suit, int number) {
  // Unsigned, so any number wraps into the byte instead of overflowing.
  return static_cast<std::uint8_t>(static_cast<unsigned>(number) +
                                   13u * static_cast<unsigned>(suit));
}

int GetSameNumberCardCount(const cCard* cards, int number, int n) {
  return GetSameNumberCardCount(cards, number, nullptr, n);
}

int GetSameNumberCardCount(const cCard* cards, int number, int* suit, int n) {
  if (cards == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (cards[i].GetNumber() != number) continue;
    ++count;
    if (suit != nullptr) *suit = suitOf(cards[i]);
  }
  return count;
}

int GetSameShapeCardCount(const cCard* cards, int suit, int n) {
  if (cards == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < n; ++i) count += suitOf(cards[i]) == suit ? 1 : 0;
  return count;
}

void EstimateCards(const cCard* cards, ePokerBook* book, char* detail) {
  if (cards == nullptr || book == nullptr || detail == nullptr) return;
  ePokerBook found = ePokerBook::kNoPair;
  int tieBreak = 0;
  classify(cards, found, tieBreak);
  *book = found;
  // At most 80 + the largest suit a byte can decode to (19): fits a char.
  *detail = static_cast<char>(tieBreak);
}

int GetCardsScore1(const cCard* card) {
  if (card == nullptr) return 0;
  return 10 * kCardValue[static_cast<std::size_t>(card->GetNumber())] + suitOf(*card);
}

int GetCardsScore2(const cCard* cards) {
  if (cards == nullptr) return 0;
  return pairOrHighCardScore(cards, NumberCounts(cards));
}

int GetCardsScore3(const cCard* cards) {
  if (cards == nullptr) return 0;
  const NumberCounts counts(cards);
  if (const int trips = tripsScore(cards, counts, 280); trips >= 0) return trips;
  return pairOrHighCardScore(cards, counts);
}

int GetCardsScore4(const cCard* cards) {
  if (cards == nullptr) return 0;
  const NumberCounts counts(cards);
  // Four of a kind counts only when the first card belongs to it; behind
  // another first card it is neither a triple nor a pair, and the hand
  // scores by the card left over.
  const int lead = cards[0].GetNumber();
  if (counts[lead] == 4) return 480 - 4 * rankPosition(lead);
  if (const int trips = tripsScore(cards, counts, 380); trips >= 0) return trips;
  if (const RankHit hit = bestRankOccurring(cards, counts, 2, true); hit.found()) {
    return 280 - 4 * hit.rankPos + suitOf(cards[hit.card]);
  }
  return pairOrHighCardScore(cards, counts);
}

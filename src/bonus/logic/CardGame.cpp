/*
 * Runs one card double-up game as a small state machine over a stake that lives in the caller's
 * record. deal() fixes the starting stake, guess() judges the hidden card, and a right guess hands
 * its gain to countUp(), which feeds it in frame by frame and reopens guessing. Changes to the
 * stake or the coins go through the ledger, while settlement() only computes the balance
 * correction and leaves applying it to the caller.
 */
#include "bonus/logic/CardGame.h"

#include <algorithm>
#include <utility>

#include "engine/io/Log.h"

namespace bonus {

float exitFade(const CardRules& rules, CardExit exit, bool treasureVisited) {
  if (!rules.quickLossFades) return 0.8f;
  switch (exit) {
    case CardExit::BackToGame:
      return 0.8f;
    case CardExit::NextTime:
      return treasureVisited ? 0.5f : 0.3f;
    case CardExit::RetryRefused:
      return 0.3f;
  }
  return 0.8f;
}

// The stake is brought into range before startWin_ is copied from it, so settlement() works from
// the corrected figure.
void CardGame::deal(const Deck& deck) {
  if (stake_ < 0) {
    engine::logWarning("card game: a stake of %d read; playing for 0", stake_);
    records::ledger::set(stake_, rules_.stakeAccount, 0, records::Cause::Correction);
  }
  if (stake_ > kStakeCeiling) {
    engine::logWarning("card game: a stake of %d read; playing for %d", stake_, kStakeCeiling);
    records::ledger::set(stake_, rules_.stakeAccount, kStakeCeiling, records::Cause::Correction);
  }
  deck_ = deck;
  if (!isFullDeck(deck_)) {
    engine::logWarning("card game: the deck is not 40 different cards; using the cards in order");
    for (int i = 0; i < kDeckCards; ++i) deck_[static_cast<std::size_t>(i)] = i;
  }
  startWin_ = stake_;
  drawCount_ = kHistoryStart;
  status_ = GameStatus::Choosing;
  pendingWin_ = 0;
  cardInFlight_ = false;
}

GuessOutcome CardGame::guess(Guess guess, const machine::Draw& draw) {
  if (status_ != GameStatus::Choosing) return {};
  if (cardInFlight_) {
    engine::log("card game: the last card is still on its way; the guess waits");
    return {};
  }

  GuessOutcome outcome;
  outcome.judged = true;
  if (drawCount_ < kHistoryMax) {
    outcome.turnsCard = true;
    cardInFlight_ = true;
  } else {
    drawCount_ = kHistoryMax;
    // A fresh card from those not on the table takes the hidden place.
    const int pick = kHistoryMax + machine::drawBelow(draw, kDeckCards - kHistoryMax);
    // The swap keeps the deck a permutation and must come before the suit is read below, since
    // EstimateMiniGame() looks at this position.
    std::swap(deck_[static_cast<std::size_t>(kHistoryMax)], deck_[static_cast<std::size_t>(pick)]);
  }
  outcome.position = drawCount_;
  outcome.card = deck_[static_cast<std::size_t>(drawCount_)];

  const Suit suit = static_cast<Suit>(EstimateMiniGame());
  outcome.right = guessWins(guess, suit);
  if (!outcome.right) {
    // The stake keeps its amount here, because tryAgain() prices the retry from it and lets it be
    // gambled again.
    status_ = GameStatus::Lost;
    return outcome;
  }

  const std::int64_t gain = static_cast<std::int64_t>(guessMultiplier(guess) - 1) * stake_;
  const std::int64_t room = static_cast<std::int64_t>(kStakeCeiling) - stake_;
  if (gain > room) {
    engine::log("card game: the stake cannot grow past %d", kStakeCeiling);
  }
  // Room is at most kStakeCeiling, one below the int maximum, so the extra one still fits. A suit
  // guess on 50 gains 150 and leaves 151 pending.
  pendingWin_ = static_cast<int>(std::min(gain, room)) + 1;
  status_ = GameStatus::CountingUp;
  return outcome;
}

int CardGame::EstimateMiniGame() const {
  return static_cast<int>(suitOf(deck_[static_cast<std::size_t>(drawCount_)]));
}

void CardGame::cardReachedHistory() {
  cardInFlight_ = false;
  if (drawCount_ < kHistoryMax) ++drawCount_;
}

CountUpStep CardGame::countUp() {
  if (status_ != GameStatus::CountingUp) return {};
  int step = 0;
  // With 151 pending and a middle step of 100, one step of 100 leaves 51 single steps, the last
  // adding nothing: 150 in all.
  if (pendingWin_ > kCountUpLargestStep) {
    step = kCountUpLargestStep;
  } else if (pendingWin_ > 1000) {
    step = 1000;
  } else if (pendingWin_ > 100) {
    step = rules_.middleStep;
  } else if (pendingWin_ >= 1) {
    step = 1;
  }
  pendingWin_ -= step;
  const bool finished = pendingWin_ <= 0;
  // One more than the gain is counted in; the one comes off with the last step.
  records::ledger::change(stake_, rules_.stakeAccount, finished ? step - 1 : step,
                          records::Cause::DoubleUp);

  CountUpStep result{step, false};
  if (finished) {
    status_ = GameStatus::Choosing;
    pendingWin_ = 0;
    result.finished = true;
  }
  return result;
}

void CardGame::countRestIn() {
  while (status_ == GameStatus::CountingUp) countUp();
}

// Collecting mid-count abandons the pending rest, so countRestIn() has to run first if it should
// be kept.
bool CardGame::collect() {
  if (status_ != GameStatus::Choosing && status_ != GameStatus::CountingUp) return false;
  status_ = GameStatus::Collected;
  return true;
}

RetryOutcome CardGame::tryAgain(int& coins) {
  if (status_ != GameStatus::Lost || !rules_.retryForCoins) return RetryOutcome::Ignored;
  const int cost = retryCost();
  // Coins equal to the cost are refused: a stake of 50 costs 5 and needs at least 6.
  if (coins <= cost) return RetryOutcome::Refused;
  records::ledger::change(coins, records::Account::Coins, -cost, records::Cause::DoubleUp, "retry");
  status_ = GameStatus::Choosing;
  return RetryOutcome::Retried;
}

// Starting at 50 and collecting at 100 gives +50; losing at 100 gives -50.
std::int64_t CardGame::settlement(CardExit exit) const {
  if (exit == CardExit::BackToGame) return static_cast<std::int64_t>(stake_) - startWin_;
  return -static_cast<std::int64_t>(startWin_);
}

}  // namespace bonus

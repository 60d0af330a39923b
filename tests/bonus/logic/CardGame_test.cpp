/*
 * Checks the rules of the card game without a scene: guessing, counting a win into the stake,
 * collecting, retrying and settling the gold. The game works directly on the caller's stake
 * variable, so tests read results from it after each call. A round runs deal(), guess(), then
 * countUp() once a frame after a win or tryAgain() after a loss; cardReachedHistory() must follow
 * before the next guess is judged. Decks are arranged by hand so that the hidden card is known,
 * except where a full history needs a shuffled one.
 */
#include "bonus/logic/CardGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

namespace bonus {
namespace {

// Passed wherever a guess must use the dealt deck: any draw from it is reported as a failure.
const machine::Draw kNeverDrawn = [] {
  ADD_FAILURE() << "nothing should be drawn";
  return 0L;
};

// The deck in order with `hidden` at position 4, the first card guessed.
Deck deckHiding(int hidden) {
  Deck deck{};
  for (int i = 0; i < kDeckCards; ++i) deck[static_cast<std::size_t>(i)] = i;
  std::swap(deck[4], deck[static_cast<std::size_t>(hidden)]);
  return deck;
}

// Counts the win in frame by frame; returns the frames it took.
int countUpToTheEnd(CardGame& game) {
  // The limit keeps a count-up that makes no progress from hanging the test. The largest win
  // counted here is under 650 million, at most 65,000 frames in steps of 10000.
  int frames = 0;
  while (game.status() == GameStatus::CountingUp && frames < 1000000) {
    game.countUp();
    ++frames;
  }
  return frames;
}

// One card of each suit, so the rounds below can be right or wrong on every suit and colour.
constexpr int kSpadeTwo = 1;
constexpr int kDiamondFive = 14;
constexpr int kHeartAce = 20;
constexpr int kClubTen = 39;

struct RoundCase {
  const CardRules* rules;
  int stake;
  int hidden;
  Guess guess;
  bool right;
  int finalStake;
  int frames;  // of the count-up
};

// A right colour doubles the stake and a right suit makes it four times as large. The pending win
// is the gain plus 1, taken off in steps that shrink with what remains. For 12345 on a suit that
// is 37036: 3 x 10000, 7 x 1000, then 36 x 1, or 46 frames. Battle rules step by 10 and then 1, so
// a pending 201 takes 11 + 91 = 102 frames.
TEST(CardGame, OneGuessPaysTwiceOrFourTimesAndAWrongOneLoses) {
  const RoundCase kCases[] = {
      {&FreePlayCardRules, 12345, kHeartAce, Guess::Heart, true, 49380, 46},
      {&FreePlayCardRules, 12345, kHeartAce, Guess::Red, true, 24690, 52},
      {&FreePlayCardRules, 200, kSpadeTwo, Guess::Black, true, 400, 3},
      {&FreePlayCardRules, 200, kClubTen, Guess::Club, true, 800, 7},
      {&FreePlayCardRules, 0, kDiamondFive, Guess::Diamond, true, 0, 1},
      {&FreePlayCardRules, 500, kDiamondFive, Guess::Black, false, 500, 0},
      {&FreePlayCardRules, 500, kDiamondFive, Guess::Heart, false, 500, 0},
      {&FreePlayCardRules, 500, kClubTen, Guess::Spade, false, 500, 0},
      {&BattleCardRules, 200, kSpadeTwo, Guess::Black, true, 400, 102},
      {&BattleCardRules, 150, kDiamondFive, Guess::Diamond, true, 600, 127},
      {&BattleCardRules, 150, kClubTen, Guess::Red, false, 150, 0},
  };
  for (const RoundCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "stake " << c.stake << " card " << c.hidden << " guess "
                                    << static_cast<int>(c.guess));
    int stake = c.stake;
    // The game keeps working on this variable, so it has to outlive the game.
    CardGame game(*c.rules, stake);
    game.deal(deckHiding(c.hidden));
    EXPECT_EQ(game.EstimateMiniGame(), static_cast<int>(suitOf(c.hidden)));

    const GuessOutcome outcome = game.guess(c.guess, kNeverDrawn);
    EXPECT_TRUE(outcome.judged);
    EXPECT_TRUE(outcome.turnsCard);
    // Four cards lie open after the deal, which makes position 4 the first to be guessed.
    EXPECT_EQ(outcome.position, 4);
    EXPECT_EQ(outcome.card, c.hidden);
    EXPECT_EQ(outcome.right, c.right);
    EXPECT_EQ(game.status(), c.right ? GameStatus::CountingUp : GameStatus::Lost);
    // After a wrong guess there is nothing to count, and the helper returns 0 at once.
    EXPECT_EQ(countUpToTheEnd(game), c.frames);
    EXPECT_EQ(stake, c.finalStake);
    EXPECT_EQ(game.status(), c.right ? GameStatus::Choosing : GameStatus::Lost);
    EXPECT_EQ(game.pendingWin(), 0);
  }
}

// A step is used while the pending win is greater than it, not equal to it. A stake of 9999 leaves
// 10000 pending and moves 1000, while 10000 leaves 10001 and moves 10000.
TEST(CardGame, EachBandOfTheCountUpStartsAboveItsStep) {
  struct Case {
    const CardRules* rules;
    int stake;  // won on a colour: pending = stake + 1
    int firstStep;
  };
  constexpr Case kCases[] = {
      {&FreePlayCardRules, 10000, 10000}, {&FreePlayCardRules, 9999, 1000},
      {&FreePlayCardRules, 1000, 1000},   {&FreePlayCardRules, 999, 100},
      {&FreePlayCardRules, 100, 100},     {&FreePlayCardRules, 99, 1},
      {&BattleCardRules, 999, 10},        {&BattleCardRules, 100, 10},
      {&BattleCardRules, 99, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stake);
    int stake = c.stake;
    CardGame game(*c.rules, stake);
    game.deal(deckHiding(kSpadeTwo));
    game.guess(Guess::Black, kNeverDrawn);
    EXPECT_EQ(game.pendingWin(), c.stake + 1);
    EXPECT_EQ(game.countUp().moved, c.firstStep);
  }
}

TEST(CardGame, CollectingDuringTheCountUpKeepsWhatWasCountedAndNeverMore) {
  for (int framesCounted = 0; framesCounted <= 3; ++framesCounted) {
    SCOPED_TRACE(framesCounted);
    int stake = 300;
    CardGame game(FreePlayCardRules, stake);
    game.deal(deckHiding(kHeartAce));
    game.guess(Guess::Heart, kNeverDrawn);  // 901 to count: 9 x 100, then 1
    for (int i = 0; i < framesCounted; ++i) game.countUp();
    ASSERT_TRUE(game.collect());
    EXPECT_EQ(game.status(), GameStatus::Collected);
    // The stake holds what has been counted so far: two frames give 500, and the rest of the win
    // is dropped.
    EXPECT_EQ(stake, 300 + 100 * framesCounted);
    EXPECT_EQ(game.settlement(CardExit::BackToGame), 100 * framesCounted);
    game.countUp();
    EXPECT_EQ(stake, 300 + 100 * framesCounted) << "the count-up stops with the collect";
  }
  // Collected on the frame before the last: the full win, not the one extra counted in.
  int stake = 100;
  CardGame game(FreePlayCardRules, stake);
  game.deal(deckHiding(kSpadeTwo));
  game.guess(Guess::Black, kNeverDrawn);  // 101: one step of 100, then 1
  game.countUp();
  // The 1 still pending is not part of the win, so nothing is lost by collecting here.
  game.collect();
  EXPECT_EQ(stake, 200);
}

TEST(CardGame, SettlementCorrectsTheBalanceByTheGainOrTheStartingStake) {
  int stake = 1000;
  CardGame game(FreePlayCardRules, stake);
  game.deal(deckHiding(kSpadeTwo));
  game.guess(Guess::Spade, kNeverDrawn);
  countUpToTheEnd(game);
  ASSERT_EQ(stake, 4000);
  // Reading the settlement changes nothing, so the game can go on to the next card afterwards.
  EXPECT_EQ(game.settlement(CardExit::BackToGame), 3000);
  // The next card is wrong for hearts: the loss takes off the stake the game began with.
  game.cardReachedHistory();
  // Guards the arrangement: if the next card were a heart, the guess would win and the loss could
  // not be tested.
  ASSERT_NE(suitOf(game.deck()[5]), Suit::Heart);
  game.guess(Guess::Heart, kNeverDrawn);
  EXPECT_EQ(game.status(), GameStatus::Lost);
  EXPECT_EQ(game.startWin(), 1000);
  EXPECT_EQ(game.settlement(CardExit::NextTime), -1000);
  EXPECT_EQ(game.settlement(CardExit::RetryRefused), -1000);
}

// The price is the stake divided by 10, rounded down: 509 costs 50 and 9 costs 0. The coins must
// exceed the price, so 50 coins do not buy a retry for 500. Battle rules offer no retry and leave
// the loss standing.
TEST(CardGame, ARetryCostsATenthOfTheStakeAndNeedsMoreCoinsThanThat) {
  struct Case {
    const CardRules* rules;
    int stake;
    int coins;
    RetryOutcome outcome;
    int coinsAfter;
  };
  constexpr Case kCases[] = {
      {&FreePlayCardRules, 500, 51, RetryOutcome::Retried, 1},
      {&FreePlayCardRules, 500, 50, RetryOutcome::Refused, 50},
      {&FreePlayCardRules, 509, 1000, RetryOutcome::Retried, 950},
      {&FreePlayCardRules, 9, 1, RetryOutcome::Retried, 1},  // free, but one coin is needed
      {&FreePlayCardRules, 9, 0, RetryOutcome::Refused, 0},
      {&FreePlayCardRules, 500, -7, RetryOutcome::Refused, -7},
      {&BattleCardRules, 500, 1000, RetryOutcome::Ignored, 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "stake " << c.stake << " coins " << c.coins);
    int stake = c.stake;
    CardGame game(*c.rules, stake);
    game.deal(deckHiding(kDiamondFive));
    game.guess(Guess::Black, kNeverDrawn);
    ASSERT_EQ(game.status(), GameStatus::Lost);
    int coins = c.coins;
    EXPECT_EQ(game.tryAgain(coins), c.outcome);
    EXPECT_EQ(coins, c.coinsAfter);
    // A retry gambles the same stake again; the price comes out of the coins alone.
    EXPECT_EQ(stake, c.stake);
    EXPECT_EQ(game.status(),
              c.outcome == RetryOutcome::Retried ? GameStatus::Choosing : GameStatus::Lost);
  }
}

TEST(CardGame, ButtonsWorkOnlyInTheStatesThatOfferThem) {
  int stake = 100;
  CardGame game(FreePlayCardRules, stake);
  game.deal(deckHiding(kSpadeTwo));
  int coins = 1000;
  EXPECT_EQ(game.tryAgain(coins), RetryOutcome::Ignored) << "nothing was lost";
  game.guess(Guess::Black, kNeverDrawn);
  // With the card already in the history, the count-up is the one thing left that can refuse the
  // next guess.
  game.cardReachedHistory();
  EXPECT_FALSE(game.guess(Guess::Black, kNeverDrawn).judged) << "while counting up";
  ASSERT_TRUE(game.collect());
  EXPECT_FALSE(game.collect());
  EXPECT_FALSE(game.guess(Guess::Black, kNeverDrawn).judged) << "after collecting";
  EXPECT_EQ(game.tryAgain(coins), RetryOutcome::Ignored);
  EXPECT_EQ(coins, 1000);
}

// Until the card arrives, the draw count still points at position 4, whose face the player can
// see. Judging a guess then would make it a sure win.
TEST(CardGame, TheNextGuessWaitsUntilTheTurnedCardIsInTheHistory) {
  int stake = 100;
  CardGame game(FreePlayCardRules, stake);
  game.deal(deckHiding(kDiamondFive));
  game.guess(Guess::Black, kNeverDrawn);
  int coins = 1000;
  ASSERT_EQ(game.tryAgain(coins), RetryOutcome::Retried);
  EXPECT_TRUE(game.cardInFlight());
  EXPECT_FALSE(game.guess(Guess::Red, kNeverDrawn).judged) << "the face-up card would be judged";
  EXPECT_EQ(game.drawCount(), 4);
  game.cardReachedHistory();
  EXPECT_EQ(game.drawCount(), 5);
  const GuessOutcome next = game.guess(Guess::Red, kNeverDrawn);
  EXPECT_TRUE(next.judged);
  EXPECT_EQ(next.position, 5);
}

TEST(CardGame, AFullHistoryJudgesEachGuessAgainstAFreshCardNotOnTheTable) {
  int stake = 1;
  CardGame game(FreePlayCardRules, stake);
  srand48(99);
  game.deal(MixCard(machine::drawLrand48));
  // Enough for every retry: from 1, fourteen doublings reach at most 16384, a price of 1638.
  int coins = 1 << 30;
  // Fourteen guesses fill the history (positions 4..17).
  for (int guess = 0; guess < 14; ++guess) {
    const GuessOutcome outcome = game.guess(Guess::Black, kNeverDrawn);
    ASSERT_TRUE(outcome.judged);
    EXPECT_TRUE(outcome.turnsCard);
    EXPECT_EQ(outcome.position, 4 + guess);
    game.cardReachedHistory();
    // Either branch brings the game back to Choosing, which the next guess requires.
    if (game.status() == GameStatus::CountingUp) countUpToTheEnd(game);
    if (game.status() == GameStatus::Lost) game.tryAgain(coins);
  }
  ASSERT_EQ(game.drawCount(), kHistoryMax);
  // The 18 cards on the table are remembered here, since none of them may be judged again.
  const std::set<int> onTable(game.deck().begin(), game.deck().begin() + kHistoryMax);

  std::set<int> judged;
  for (int guess = 0; guess < 200; ++guess) {
    // A full history leaves no new position, so each guess draws its card from the 22 not on the
    // table and needs a real source of numbers.
    const GuessOutcome outcome = game.guess(Guess::Red, machine::drawLrand48);
    ASSERT_TRUE(outcome.judged);
    EXPECT_FALSE(outcome.turnsCard);
    EXPECT_EQ(outcome.position, kHistoryMax);
    EXPECT_EQ(onTable.count(outcome.card), 0u) << outcome.card << " is in the history";
    judged.insert(outcome.card);
    // No card is turned at this stage, so the call must leave the count at its maximum.
    game.cardReachedHistory();
    EXPECT_EQ(game.drawCount(), kHistoryMax);
    if (game.status() == GameStatus::CountingUp) countUpToTheEnd(game);
    if (game.status() == GameStatus::Lost) game.tryAgain(coins);
    // Set once the count-up is over, so no pending win is disturbed. Without it, repeated doubling
    // would make the count-ups ever longer.
    stake = 1;  // keep the stake small
  }
  // Bringing fresh cards to the hidden position must rearrange the deck without repeating or
  // losing one.
  EXPECT_TRUE(isFullDeck(game.deck()));
  EXPECT_GT(judged.size(), 15u) << "the hidden card changes from guess to guess";
}

// The stake is forced into 0..kStakeCeiling and written back to the caller's variable. The
// starting stake is taken after that, so a damaged negative one settles as 0.
TEST(CardGame, DamagedStakesAreBroughtIntoRangeAndWinsStopAtTheCeiling) {
  int negative = -5000;
  CardGame lost(FreePlayCardRules, negative);
  lost.deal(deckHiding(kSpadeTwo));
  EXPECT_EQ(negative, 0);
  EXPECT_EQ(lost.startWin(), 0);

  int huge = INT_MAX;
  CardGame game(FreePlayCardRules, huge);
  game.deal(deckHiding(kSpadeTwo));
  EXPECT_EQ(huge, kStakeCeiling);

  int big = 1'500'000'000;
  CardGame growing(FreePlayCardRules, big);
  growing.deal(deckHiding(kSpadeTwo));
  // Four times this stake is 6,000,000,000, which an int cannot hold, so the win has to be limited
  // before it is counted in.
  growing.guess(Guess::Spade, kNeverDrawn);
  growing.collect();  // counted nothing yet
  EXPECT_EQ(big, 1'500'000'000);
  CardGame again(FreePlayCardRules, big);
  again.deal(deckHiding(kSpadeTwo));
  again.guess(Guess::Spade, kNeverDrawn);
  countUpToTheEnd(again);
  EXPECT_EQ(big, kStakeCeiling);
  // The gain is what the ceiling let through, not the full payout.
  EXPECT_EQ(again.settlement(CardExit::BackToGame),
            static_cast<std::int64_t>(kStakeCeiling) - 1'500'000'000);
}

// In free play, going back after a collect takes 0.8 s, a refused retry 0.3 s, and next time 0.3 s
// or, with the treasure visited, 0.5 s. The battle cases give 0.8 s whatever the exit or the
// visit.
TEST(CardGame, TheFadeBackDependsOnTheWayOutInFreePlayOnly) {
  struct Case {
    const CardRules* rules;
    CardExit exit;
    bool treasureVisited;
    float fade;
  };
  constexpr Case kCases[] = {
      {&FreePlayCardRules, CardExit::BackToGame, false, 0.8f},
      {&FreePlayCardRules, CardExit::BackToGame, true, 0.8f},
      {&FreePlayCardRules, CardExit::NextTime, false, 0.3f},
      {&FreePlayCardRules, CardExit::NextTime, true, 0.5f},
      {&FreePlayCardRules, CardExit::RetryRefused, true, 0.3f},
      {&BattleCardRules, CardExit::BackToGame, false, 0.8f},
      {&BattleCardRules, CardExit::NextTime, true, 0.8f},
  };
  for (const Case& c : kCases) {
    EXPECT_FLOAT_EQ(exitFade(*c.rules, c.exit, c.treasureVisited), c.fade)
        << static_cast<int>(c.exit) << " " << c.treasureVisited;
  }
}

}  // namespace
}  // namespace bonus

#pragma once
// The rules of the card double-up game, shared by its free-play and battle screens.
//
// The player gambles a stake on the hidden card: the card at position `drawCount` of the
// shuffled deck. The first four cards of the deck lie face up in the history from the start; a
// guessed card is turned, moves into the history, and only then does the hidden card advance.
// A right guess counts the win into the stake frame by frame; the player may guess again or
// collect at any time; a wrong guess loses the stake, and the free-play game sells another try
// for a tenth of the stake in coins.
//
// The stake lives in the screen's record (the free-play `WinGold`, the battle `battleWinGold`):
// the game holds a reference to it, so the record always shows the stake as it stands; each
// change of it (a step of the count-up, a damaged stake brought into range) is journaled. When the
// game ends, the screen corrects the balance (gold, or the battle score) by settlement(): the
// machine already paid the stake into it when the spin won.
//
// Differences between the two screens are CardRules: the count-up step for amounts of 101 to
// 1,000, whether a lost stake can be bought back, and how fast a loss leaves.
//
// Choices of our own where the rules leave it open:
// - A guess is not taken while the turned card is still on its way into the history (1.3 s):
//   it would be judged against that same card, face up on the table.
// - Once the history is full (18 cards), no card is turned any more, and each guess is judged
//   against a card drawn at random from the 22 that are not on the table, so one result never
//   tells the next.
// - A stake read as negative starts at 0, and a win never lifts the stake past kStakeCeiling;
//   both are logged. Settlements are 64-bit so no correction overflows.

#include <cstdint>
#include <limits>

#include "bonus/logic/Cards.h"
#include "machine/logic/Random.h"
#include "records/Ledger.h"

namespace bonus {

// The numbers are the ones logged.
enum class GameStatus {
  Choosing = 1,    // the guess buttons and collect work
  Collected = 2,   // the win popup: back to the game
  Lost = 3,        // the bad-luck popup: next time (or, in free play, try again)
  CountingUp = 4,  // a right guess is being counted into the stake; collect still works
};

enum class CardExit {
  BackToGame,    // after collecting
  NextTime,      // after a loss
  RetryRefused,  // try again without the coins for it: ends as a loss
};

struct CardRules {
  int middleStep;                 // a pending amount of 101..1000 is counted in steps of this
  bool retryForCoins;             // a lost stake can be gambled again for stake / 10 coins
  bool quickLossFades;            // a loss leaves in 0.5 s after a treasure visit, else 0.3 s
  records::Account stakeAccount;  // the record field the stake is, in the ledger
};

inline constexpr CardRules FreePlayCardRules{100, true, true, records::Account::WinGold};
inline constexpr CardRules BattleCardRules{10, false, false, records::Account::BattleWinGold};

inline constexpr int kHistoryStart = 4;  // cards face up when the game begins
inline constexpr int kHistoryMax = 18;   // three rows of six
inline constexpr int kHistoryPerRow = 6;
inline constexpr int kStakeCeiling = std::numeric_limits<int>::max() - 1;
// The most the count-up moves into the stake in one frame.
inline constexpr int kCountUpLargestStep = 10000;

// How long the fade back to the machine lasts.
float exitFade(const CardRules& rules, CardExit exit, bool treasureVisited);

struct GuessOutcome {
  bool judged = false;     // false: ignored (not choosing, or a card still on its way)
  bool turnsCard = false;  // the judged card is turned face up and moves into the history
  int position = 0;        // where the judged card lies in the deck
  int card = 0;
  bool right = false;
};

struct CountUpStep {
  int moved = 0;          // added to the stake this frame
  bool finished = false;  // the win is in: choosing again
};

enum class RetryOutcome {
  Ignored,  // not lost, or no retries in this form
  Retried,  // paid: choosing again with the same stake
  Refused,  // the coins do not cover it: the game ends as a loss
};

class CardGame {
 public:
  CardGame(const CardRules& rules, int& stake) : rules_(rules), stake_(stake) {}
  CardGame(const CardGame&) = delete;
  CardGame& operator=(const CardGame&) = delete;

  // A new game on `deck`: the stake as it stands becomes startWin, four cards face up, choosing.
  void deal(const Deck& deck);

  // A guess button. `draw` picks the hidden card once the history is full.
  GuessOutcome guess(Guess guess, const machine::Draw& draw);
  // The suit of the hidden card.
  int EstimateMiniGame() const;
  // The turned card has arrived in the history: the next card becomes the hidden one.
  void cardReachedHistory();

  // One frame of the count-up (while counting up): 10,000 while more than 10,000 is pending,
  // 1,000 above 1,000, the middle step above 100, else 1. The amount counted in is one more than
  // the gain and one is taken off at the end, so the stake ends at exactly 2x or 4x.
  CountUpStep countUp();

  // While choosing or counting up: the stake keeps what has been counted so far.
  bool collect();

  // Counts what is still pending into the stake at once (the game ending meanwhile).
  void countRestIn();

  // After a loss: `coins` pays stake / 10 when it holds more than that (journaled as the
  // player's coins: only the free-play game sells a retry).
  RetryOutcome tryAgain(int& coins);
  int retryCost() const { return stake_ / 10; }

  // What the balance changes by when the game ends this way: after collecting, the gain over
  // startWin; after a loss, startWin taken off, whatever the stake had grown to.
  std::int64_t settlement(CardExit exit) const;

  GameStatus status() const { return status_; }
  int drawCount() const { return drawCount_; }
  const Deck& deck() const { return deck_; }
  int pendingWin() const { return pendingWin_; }
  int startWin() const { return startWin_; }
  int stake() const { return stake_; }
  bool cardInFlight() const { return cardInFlight_; }

 private:
  const CardRules& rules_;
  int& stake_;
  Deck deck_{};
  int drawCount_ = kHistoryStart;
  GameStatus status_ = GameStatus::Choosing;
  int pendingWin_ = 0;
  int startWin_ = 0;
  bool cardInFlight_ = false;
};

}  // namespace bonus

#pragma once
// The coin drop box above the reels of every machine and bonus-game screen.
//
// A launcher slides along the top, fires a coin every 100 steps while the box
// holds at least 10 coins and the player has at most 20 spin credits; the coin
// flies in an arc, bounces off three rows of pegs and drops onto a scrolling
// strip of 20 cells whose award is added to `spins`.
//
// The box is plain data plus one physics step: the owning scene calls Init()
// once, loads the counters from its record, calls CoinTimer() from its timer
// (one step per 0.03 s) and draws straight from the public fields. Box
// coordinates: x to the right, y downwards from the top of the box.
//
// Nothing here allocates or touches the engine; a step costs at most
// 15 coins x 39 pegs distance checks. A box given a `journal` journals each
// launch (coins) and each award (spin credits) in the ledger.

#include <array>
#include <cstdint>

#include "records/Ledger.h"

// Set at the first middle-row peg contact in the life of the process and never
// cleared: only that one contact gets the middle row's special kick. Tests set
// it themselves to the state they need.
extern std::uint8_t layerok2;

// The ledger accounts a box's coins and spin credits belong to.
struct CoinBoxAccounts {
  records::Account coins;
  records::Account spins;
};
inline constexpr CoinBoxAccounts PlayerCoinBoxAccounts{records::Account::Coins,
                                                       records::Account::SpinCredits};
inline constexpr CoinBoxAccounts BattleCoinBoxAccounts{records::Account::BattleCoins,
                                                       records::Account::BattleSpinCredits};

class CoinBox {
 public:
  static constexpr int kRows = 3;
  static constexpr int kPegsPerRow = 13;
  static constexpr int kCoins = 15;
  static constexpr int kLabels = 11;

  static constexpr int kStripCells = 20;
  static constexpr int kCellWidth = 80;
  // The strip's left edge sits 10 pixels right of box x = 0.
  static constexpr int kStripLeft = 10;
  // A coin lands once its y passes this line.
  static constexpr int kLandingY = 380;
  // Where an award label starts rising, in screen coordinates.
  static constexpr int kLabelStartY = 830;
  static constexpr int kCoinsPerLaunch = 10;
  static constexpr int kLaunchInterval = 100;
  // Launching stops while the player holds more spin credits than this.
  static constexpr int kMaxSpinsForLaunch = 20;
  static constexpr int kLauncherMinX = 50;
  static constexpr int kLauncherMaxX = 500;
  static constexpr int kStripScrollMax = 800;

  struct Peg {
    int x = 0;
    int y = 0;
  };

  struct Coin {
    int x = 0;
    int y = 0;
    std::uint8_t active = 0;
    int dir = 0;  // +1 or -1: horizontal direction of the arc
    int t = 0;    // arc parameter, +2 per step, 2 again after each peg contact
    int x0 = 0;   // start of the current arc
    int y0 = 0;
    float speed = 0.0f;
    int angle = 0;  // launch angle of the current arc, degrees
  };

  struct Label {
    int x = 0;
    int y = 0;
    std::uint8_t active = 0;
    int value = 0;  // the award; the scene draws only non-zero values
    float scale = 0.0f;
  };

  // Counters and launcher at their start values, every coin and label zero and
  // inactive. The pegs stay at (0, 0) until Init().
  CoinBox() = default;

  // Lays out the pegs and puts every coin back at rest off the box. Leaves the
  // counters, the labels and the launcher alone.
  void Init();

  // One physics step: launcher, flights and peg contacts, landings, launch,
  // strip scroll, in that order. Every landing fills the next award label,
  // also one worth 0; a landing beyond either end of the strip is worth 0.
  // `spins` stops at INT_MAX rather than overflow.
  void CoinTimer();

  float piValue = 3.14157f;  // deliberately not the library's pi: arcs depend on it
  std::array<std::array<Peg, kPegsPerRow>, kRows> pegs{};
  std::array<Coin, kCoins> boxCoins{};
  std::array<Label, kLabels> awardLabels{};
  int nextLabel = 0;  // 0..10
  int nextCoin = 0;   // 0..14
  int launcherX = 150;
  int launcherY = 10;
  int launcherDir = +1;
  int spins = 0;         // spin credits
  int boxFreeSpins = 0;  // free spins left; the box only holds them for the machine
  int stripScroll = 0;   // 0..800; a larger start goes back to 0 on the next step
  // Coins available for launching. Compared as unsigned: a negative stock from
  // a damaged record counts as a large one and keeps launching.
  int coinStock = 0;
  double gravity = 5.0;
  int launchTick = 0;  // steps since the last launch
  int pegSpacing = 50;
  int rowSpacing = 50;
  // Where launches and awards are journaled; null: they are not (a box whose figures are no
  // one's, as in the bonus games, or a battle box not journaled yet).
  const CoinBoxAccounts* journal = nullptr;

 private:
  void setCounter(int& counter, records::Account CoinBoxAccounts::*account, int value,
                  records::Cause cause) const;
};

// Award of each landing cell, left to right.
inline constexpr std::array<int, CoinBox::kStripCells> spinBonusRand = {
    0, 1, 2, 5, 0,  //
    1, 2, 0, 5, 0,  //
    1, 2, 0, 5, 0,  //
    1, 2, 0, 5, 0,  //
};

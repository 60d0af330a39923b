#include "coinbox/CoinBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>

#include "records/Ledger.h"
#include "records/TestFiles.h"

namespace {

// Read during static initialisation, before any test can have bounced a coin
// off the middle row, so the check below holds in any test order.
const std::uint8_t kLayerok2AtStart = layerok2;

TEST(CoinBoxGlobal, MiddleRowKickIsUnusedAtProgramStart) {
  EXPECT_EQ(kLayerok2AtStart, 0);
}

class CoinBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.Init();
    // Most tests want the plain middle-row rule; the ones about the first
    // contact of the process clear the global themselves.
    layerok2 = 1;
  }

  // Puts coin 0 in flight so that the next step places it exactly at (x, y):
  // the step adds 2 to t, and at t = 0 the arc height is 0.
  CoinBox::Coin& placeCoin(int x, int y, int dir, float speed = 15.0f, int angle = 75) {
    CoinBox::Coin& coin = box.boxCoins[0];
    coin.active = 1;
    coin.t = -2;
    coin.x0 = x;
    coin.y0 = y;
    coin.dir = dir;
    coin.speed = speed;
    coin.angle = angle;
    return coin;
  }

  CoinBox box;
};

TEST_F(CoinBoxTest, ConstructionAndInitLayout) {
  const CoinBox fresh;
  EXPECT_EQ(fresh.piValue, 3.14157f);
  EXPECT_EQ(fresh.launcherX, 150);
  EXPECT_EQ(fresh.launcherY, 10);
  EXPECT_EQ(fresh.launcherDir, 1);
  EXPECT_EQ(fresh.gravity, 5.0);
  EXPECT_EQ(fresh.pegSpacing, 50);
  EXPECT_EQ(fresh.rowSpacing, 50);
  EXPECT_EQ(fresh.spins + fresh.boxFreeSpins + fresh.coinStock + fresh.stripScroll +
                fresh.launchTick + fresh.nextLabel + fresh.nextCoin,
            0);
  for (const CoinBox::Label& label : fresh.awardLabels) EXPECT_EQ(label.active, 0);

  // First and last peg of each row; the middle row is shifted half a step.
  struct PegCase {
    int row, j, x, y;
  };
  for (const PegCase& c :
       {PegCase{0, 0, 75, 160}, PegCase{0, 12, 675, 160}, PegCase{1, 0, 50, 210},
        PegCase{1, 12, 650, 210}, PegCase{2, 0, 75, 260}, PegCase{2, 12, 675, 260}}) {
    const CoinBox::Peg& peg =
        box.pegs[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.j)];
    EXPECT_EQ(peg.x, c.x) << "row " << c.row << " peg " << c.j;
    EXPECT_EQ(peg.y, c.y) << "row " << c.row << " peg " << c.j;
  }
  for (const CoinBox::Coin& coin : box.boxCoins) {
    EXPECT_EQ(coin.x, -50);
    EXPECT_EQ(coin.y, 0);
    EXPECT_EQ(coin.active, 0);
    EXPECT_EQ(coin.dir, 1);
    EXPECT_EQ(coin.speed, 15.0f);
    EXPECT_EQ(coin.t, 0);
  }

  // A second Init only resets pegs and coins.
  box.spins = 7;
  box.coinStock = 40;
  box.launcherX = 300;
  box.launcherDir = -1;
  box.awardLabels[3].active = 1;
  box.nextLabel = 4;
  box.Init();
  EXPECT_EQ(box.spins, 7);
  EXPECT_EQ(box.coinStock, 40);
  EXPECT_EQ(box.launcherX, 300);
  EXPECT_EQ(box.launcherDir, -1);
  EXPECT_EQ(box.awardLabels[3].active, 1);
  EXPECT_EQ(box.nextLabel, 4);
}

struct LaunchCase {
  const char* what;
  int coinStock;
  int spins;
  int launchTick;
  bool launches;
  int stockAfter;
};

TEST_F(CoinBoxTest, LaunchNeedsTickSpinRoomAndTenCoins) {
  const LaunchCase cases[] = {
      {"nine coins are not enough", 9, 0, 99, false, 9},
      {"ten coins launch one", 10, 0, 99, true, 0},
      {"fifteen coins launch one and keep five", 15, 0, 99, true, 5},
      {"twenty spin credits still launch", 15, 20, 99, true, 5},
      {"twenty-one spin credits stop launching", 15, 21, 99, false, 15},
      {"the interval is not over", 15, 0, 98, false, 15},
      {"a negative stock counts as large", -1, 0, 99, true, -11},
      {"the smallest stock wraps round", INT_MIN, 0, 99, true, INT_MAX - 9},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.what);
    box = CoinBox();
    box.Init();
    box.coinStock = c.coinStock;
    box.spins = c.spins;
    box.launchTick = c.launchTick;
    box.boxCoins[0].dir = -1;  // left from an earlier flight

    box.CoinTimer();

    EXPECT_EQ(box.coinStock, c.stockAfter);
    const CoinBox::Coin& coin = box.boxCoins[0];
    if (!c.launches) {
      EXPECT_EQ(coin.active, 0);
      EXPECT_EQ(box.nextCoin, 0);
      EXPECT_EQ(box.launchTick, c.launchTick + 1);
      continue;
    }
    EXPECT_EQ(coin.active, 1);
    EXPECT_EQ(coin.t, 0);
    EXPECT_EQ(coin.x0, 154 + 50);  // the launcher has already moved this step
    EXPECT_EQ(coin.y0, 10 + 50);
    EXPECT_EQ(coin.angle, 75);
    EXPECT_EQ(coin.speed, 18.0f);
    EXPECT_EQ(coin.dir, -1);
    EXPECT_EQ(box.nextCoin, 1);
    EXPECT_EQ(box.launchTick, 0);
  }
}

TEST_F(CoinBoxTest, SmallStockNeverLaunchesWhileLauncherAndStripKeepMoving) {
  struct Case {
    int stock;
    int launches;
    int stockAfter;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{9, 0, 9}, Case{15, 1, 5}}) {
    SCOPED_TRACE("stock " + std::to_string(c.stock));
    box = CoinBox();
    box.Init();
    box.coinStock = c.stock;
    int launches = 0;
    int minX = box.launcherX;
    int maxX = box.launcherX;
    bool stripMoved = false;
    for (int step = 0; step < 2000; ++step) {
      const int scrollBefore = box.stripScroll;
      box.CoinTimer();
      launches += box.launchTick == 0 ? 1 : 0;
      minX = std::min(minX, box.launcherX);
      maxX = std::max(maxX, box.launcherX);
      stripMoved = stripMoved || box.stripScroll != scrollBefore;
    }
    EXPECT_EQ(launches, c.launches);
    EXPECT_EQ(box.coinStock, c.stockAfter);
    // From 150 in steps of 4 the launcher turns at 502 and at 46.
    EXPECT_EQ(minX, 46);
    EXPECT_EQ(maxX, 502);
    EXPECT_TRUE(stripMoved);
  }
}

TEST_F(CoinBoxTest, LauncherTurnsAtTheFirstStepOutsideItsRange) {
  struct Case {
    int x, dir;
    int expected[3];
  };
  const Case cases[] = {
      {498, +1, {502, 498, 494}}, {500, +1, {504, 500, 496}},  // the widest swing to the right
      {496, +1, {500, 504, 500}},                              // 500 itself is still inside
      {54, -1, {50, 46, 50}},     {50, -1, {46, 50, 54}},      // the widest swing to the left
  };
  for (const Case& c : cases) {
    box.launcherX = c.x;
    box.launcherDir = c.dir;
    for (const int expected : c.expected) {
      box.CoinTimer();
      EXPECT_EQ(box.launcherX, expected) << "from " << c.x;
    }
  }
}

TEST_F(CoinBoxTest, StripScrollsByFourAndStartsOverPastEightHundred) {
  struct Case {
    int before, after;
  };
  // 1200 is the largest start a machine draws; INT_MAX must not overflow.
  for (const Case& c :
       {Case{0, 4}, Case{796, 800}, Case{800, 0}, Case{1200, 0}, Case{INT_MAX, 0}, Case{-8, -4}}) {
    box.stripScroll = c.before;
    box.CoinTimer();
    EXPECT_EQ(box.stripScroll, c.after) << "from " << c.before;
  }
}

struct LandingCase {
  const char* what;
  int x;
  int y;
  int stripScroll;
  bool lands;
  int award;
};

TEST_F(CoinBoxTest, LandingAwardsTheCellUnderTheCoin) {
  const LandingCase cases[] = {
      {"first pixel of cell 0, worth 0", 10, 381, 0, true, 0},
      {"last pixel of cell 0", 89, 381, 0, true, 0},
      {"first pixel of cell 1", 90, 381, 0, true, 1},
      {"cell 3", 250, 381, 0, true, 5},
      {"cell 3 through the scroll", 10, 381, 240, true, 5},
      {"cell 18", 729, 381, 800, true, 5},
      {"first pixel of cell 19, worth 0", 730, 381, 800, true, 0},
      {"last pixel of cell 19", 809, 381, 800, true, 0},
      {"past the right end", 810, 381, 800, true, 0},
      {"far past the right end with a start scroll", 500, 381, 1200, true, 0},
      {"just left of the strip", 9, 381, 0, true, 0},
      {"a cell's width left of the strip", -100, 381, 0, true, 0},
      {"on the landing line is still flying", 250, 380, 0, false, 0},
  };
  for (const LandingCase& c : cases) {
    SCOPED_TRACE(c.what);
    box = CoinBox();
    box.Init();
    box.spins = 3;
    box.stripScroll = c.stripScroll;
    placeCoin(c.x, c.y, +1);

    box.CoinTimer();

    const CoinBox::Coin& coin = box.boxCoins[0];
    ASSERT_EQ(coin.x, c.x);
    ASSERT_EQ(coin.y, c.y);
    EXPECT_EQ(coin.active, c.lands ? 0 : 1);
    EXPECT_EQ(box.spins, 3 + c.award);
    const CoinBox::Label& label = box.awardLabels[0];
    EXPECT_EQ(label.active, c.lands ? 1 : 0);
    EXPECT_EQ(box.nextLabel, c.lands ? 1 : 0);
    if (c.lands) {
      // A landing worth nothing still fills a label; the scene skips value 0.
      EXPECT_EQ(label.x, c.x);
      EXPECT_EQ(label.y, 830);
      EXPECT_EQ(label.value, c.award);
      EXPECT_EQ(label.scale, 1.5f);
    }
  }
}

TEST_F(CoinBoxTest, SpinsAboveTwentyStopLaunchesButFlyingCoinsStillPay) {
  box.spins = 21;
  box.coinStock = 100;
  box.launchTick = 99;
  placeCoin(250, 381, +1);  // lands on a 5 cell

  box.CoinTimer();
  EXPECT_EQ(box.spins, 26);
  EXPECT_EQ(box.coinStock, 100);
  EXPECT_EQ(box.nextCoin, 0);

  box.spins = 20;  // spent on the machine
  box.CoinTimer();
  EXPECT_EQ(box.coinStock, 90);
  EXPECT_EQ(box.boxCoins[0].active, 1);
}

TEST_F(CoinBoxTest, LabelAndCoinSlotsGoRoundTheirRings) {
  for (int landing = 0; landing < 13; ++landing) {
    placeCoin(90 + landing, 381, +1);
    box.CoinTimer();
    const int slot = landing % 11;
    EXPECT_EQ(box.awardLabels[static_cast<std::size_t>(slot)].x, 90 + landing);
    EXPECT_EQ(box.nextLabel, (landing + 1) % 11);
  }

  box.coinStock = 1000;
  for (int launch = 0; launch < 17; ++launch) {
    box.launchTick = 99;
    box.CoinTimer();
    // The coin launched this step is the only one still at t = 0.
    EXPECT_EQ(box.boxCoins[static_cast<std::size_t>(launch % 15)].t, 0) << "launch " << launch;
    EXPECT_EQ(box.nextCoin, (launch + 1) % 15);
  }

  // Slots written out of range by a scene start their ring over.
  box.nextLabel = 57;
  placeCoin(300, 381, +1);
  box.CoinTimer();
  EXPECT_EQ(box.awardLabels[0].x, 300);
  EXPECT_EQ(box.nextLabel, 1);
  box.nextCoin = -3;
  box.launchTick = 99;
  box.CoinTimer();
  EXPECT_EQ(box.boxCoins[0].t, 0);
  EXPECT_EQ(box.nextCoin, 1);
}

// The arc's precision is part of the game. Each case sits on a knife edge
// where another choice flips the truncated height: the library's pi instead
// of 3.14157, the angle or the speed term in double, or rounding down instead
// of toward zero.
TEST_F(CoinBoxTest, ArcHeightUsesTheGamesPrecisionAndTruncates) {
  struct Case {
    int angle;
    float speed;
    int t;
    int y;  // start y 0, so y = -height
    const char* exact;
  };
  const Case cases[] = {
      {75, 18.0f, 2, -7, "7.0031"},
      {65, 13.92f, 2, -3, "3.99998 (the library's pi gives 4.00006)"},
      {75, 8.26f, 38, 647, "-647.99999 (pi: -648.05, angle in double: -648.0002)"},
      {65, 5.18f, 76, 2850, "-2850.00001 (speed term in double: -2849.99993)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exact);
    box = CoinBox();
    box.Init();
    CoinBox::Coin& coin = placeCoin(-5000, 0, -1, c.speed, c.angle);  // far from every peg
    coin.t = c.t - 2;
    box.CoinTimer();
    EXPECT_EQ(coin.x, -5000 - c.t);
    EXPECT_EQ(coin.y, c.y);
  }
}

struct ContactCase {
  const char* what;
  int row;
  int dx, dy;  // coin position relative to the peg
  int dir;
  float speed;
  std::uint8_t kickUnused;  // 1: layerok2 is still 0 before the step
  bool touches;
  int dirAfter;
  float speedAfter;
};

class CoinBoxContact : public CoinBoxTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(CoinBoxContact, PegSteersAndRestartsTheArc) {
  const ContactCase& c = GetParam();
  const CoinBox::Peg peg = box.pegs[static_cast<std::size_t>(c.row)][6];
  layerok2 = c.kickUnused ? 0 : 1;
  const int x = peg.x + c.dx;
  const int y = peg.y + c.dy;
  CoinBox::Coin& coin = placeCoin(x, y, c.dir, c.speed, 75);

  box.CoinTimer();

  ASSERT_EQ(coin.x, x);
  ASSERT_EQ(coin.y, y);
  EXPECT_EQ(coin.dir, c.dirAfter);
  EXPECT_EQ(coin.speed, c.speedAfter);
  if (c.touches) {
    EXPECT_EQ(coin.t, 2);
    EXPECT_EQ(coin.x0, x);
    EXPECT_EQ(coin.y0, y);
    EXPECT_EQ(coin.angle, c.row == 0 ? 65 : 75);
  } else {
    EXPECT_EQ(coin.t, 0);
    EXPECT_EQ(coin.angle, 75);
  }
  // Only a middle-row contact uses up the kick.
  EXPECT_EQ(layerok2, c.kickUnused && !(c.touches && c.row == 1) ? 0 : 1);
}

// "top: peg left, coin above" -> TopPegLeftCoinAbove
std::string contactName(const ::testing::TestParamInfo<ContactCase>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    const auto ch = static_cast<unsigned char>(*p);
    if (std::isalnum(ch) == 0) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(ch)) : *p;
    upper = false;
  }
  return name;
}

void PrintTo(const ContactCase& c, std::ostream* os) {
  *os << c.what;
}

// Above means a smaller y: y grows downwards.
INSTANTIATE_TEST_SUITE_P(
    EachRow, CoinBoxContact,
    ::testing::Values(
        ContactCase{"top: peg left, coin above: go right", 0, 10, -10, -1, 15.0f, 0, true, 1,
                    13.5f},
        ContactCase{"top: peg left, coin below: go left", 0, 10, 10, 1, 15.0f, 0, true, -1, 13.5f},
        ContactCase{"top: peg left, level: keep", 0, 10, 0, -1, 15.0f, 1, true, -1, 13.5f},
        ContactCase{"top: peg right, coin above: go left", 0, -10, -10, 1, 15.0f, 0, true, -1,
                    13.5f},
        ContactCase{"top: peg right, coin below: go left", 0, -10, 10, 1, 15.0f, 0, true, -1,
                    13.5f},
        ContactCase{"top: peg right, level: keep", 0, -10, 0, 1, 15.0f, 0, true, 1, 13.5f},
        ContactCase{"top: straight above: keep", 0, 0, -20, -1, 15.0f, 0, true, -1, 13.5f},
        ContactCase{"top: slowing is scaled in double", 0, 10, -10, 1, 5.02f, 0, true, 1, 4.518f},
        ContactCase{"top: 433 squared pixels away", 0, 12, 17, 1, 15.0f, 0, true, -1, 13.5f},
        ContactCase{"top: 458 squared pixels away", 0, 13, 17, 1, 15.0f, 0, false, 1, 15.0f},
        ContactCase{"top: exactly 21 away", 0, 21, 0, 1, 15.0f, 0, false, 1, 15.0f},
        ContactCase{"middle: peg left, coin above: go right", 1, 10, -10, -1, 15.0f, 0, true, 1,
                    12.75f},
        ContactCase{"middle: peg right, coin above: go left", 1, -10, -10, 1, 15.0f, 0, true, -1,
                    12.75f},
        ContactCase{"middle: coin below: keep", 1, 10, 10, -1, 15.0f, 0, true, -1, 12.75f},
        ContactCase{"middle: level: keep", 1, 10, 0, -1, 15.0f, 0, true, -1, 12.75f},
        ContactCase{"middle: slow coin restarts at 13", 1, 10, 10, 1, 4.0f, 0, true, 1, 11.05f},
        ContactCase{"middle: slowing is scaled in double", 1, 10, 10, 1, 5.05f, 0, true, 1,
                    4.2925f},
        ContactCase{"middle, first kick: away from the peg, left", 1, -10, -10, -1, 15.0f, 1, true,
                    1, 11.05f},
        ContactCase{"middle, first kick: away from the peg, right", 1, 10, -10, 1, 2.0f, 1, true,
                    -1, 11.05f},
        ContactCase{"middle, first kick: straight above goes left", 1, 0, -10, 1, 15.0f, 1, true,
                    -1, 11.05f},
        ContactCase{"bottom: peg left, coin above: go right", 2, 10, -10, -1, 15.0f, 1, true, 1,
                    12.75f},
        ContactCase{"bottom: peg right, coin above: go left", 2, -10, -10, 1, 15.0f, 1, true, -1,
                    12.75f},
        ContactCase{"bottom: coin below: keep", 2, -10, 10, 1, 15.0f, 0, true, 1, 12.75f},
        ContactCase{"bottom: level: keep", 2, -10, 0, 1, 15.0f, 0, true, 1, 12.75f},
        ContactCase{"bottom: too slow restarts at 10", 2, 10, 10, 1, 5.5f, 0, true, 1, 10.0f},
        ContactCase{"bottom: just fast enough", 2, 10, 10, 1, 6.0f, 0, true, 1, 5.1f}),
    contactName);

TEST_F(CoinBoxTest, OneStepCanTouchSeveralPegsInRowOrder) {
  // Pegs moved so that one point touches a top-row peg and two bottom-row
  // pegs; each contact sees the same point and the direction left by the one
  // before.
  box.pegs[0][0] = {90, 110};   // left, coin above: go right; 65 degrees, x0.9
  box.pegs[2][0] = {110, 110};  // right, coin above: go left; x0.85
  box.pegs[2][1] = {95, 115};   // left, coin above: go right; x0.85
  CoinBox::Coin& coin = placeCoin(100, 100, -1);

  box.CoinTimer();

  EXPECT_EQ(coin.dir, 1);
  EXPECT_EQ(coin.angle, 65);
  EXPECT_EQ(coin.speed, 9.75375f);
  EXPECT_EQ(coin.x0, 100);
  EXPECT_EQ(coin.y0, 100);
  EXPECT_EQ(coin.t, 2);
}

// One coin from the launcher to the strip, in a fresh process state. The
// first steps are worked by hand from the arc: at t = 2 the height is
// 2 * tan(75 deg) - 2 * 5 * 2 / (648 * cos^2(75 deg)) = 7.4638 - 0.4607 = 7.
TEST_F(CoinBoxTest, OneCoinFromLauncherToStrip) {
  layerok2 = 0;
  box.coinStock = 10;
  box.launchTick = 99;
  box.stripScroll = 320;
  const CoinBox::Coin& coin = box.boxCoins[0];

  box.CoinTimer();  // launcher to 154, coin out at (204, 60)
  ASSERT_EQ(coin.active, 1);
  EXPECT_EQ(box.coinStock, 0);

  struct Point {
    int x, y;
  };
  const Point rising[] = {{206, 53}, {208, 47}, {210, 42}, {212, 38},
                          {214, 35}, {216, 32}, {218, 31}, {220, 30}};
  for (const Point& p : rising) {
    box.CoinTimer();
    EXPECT_EQ(coin.x, p.x);
    EXPECT_EQ(coin.y, p.y);
  }

  // Down through the top row untouched; the first middle-row contact of the
  // process kicks it left off peg (250, 210).
  for (int step = 10; step < 28; ++step) box.CoinTimer();
  EXPECT_EQ(layerok2, 0);
  box.CoinTimer();
  EXPECT_EQ(layerok2, 1);
  EXPECT_EQ(coin.x, 258);
  EXPECT_EQ(coin.y, 194);
  EXPECT_EQ(coin.dir, -1);
  EXPECT_EQ(coin.speed, 11.05f);

  for (int step = 29; step < 55; ++step) box.CoinTimer();
  EXPECT_EQ(coin.active, 1);
  box.CoinTimer();
  EXPECT_EQ(coin.active, 0);
  // x 190 with the strip at 536: cell (190 + 536 - 10) / 80 = 8, worth 5.
  EXPECT_EQ(box.awardLabels[0].x, 190);
  EXPECT_EQ(box.awardLabels[0].value, 5);
  EXPECT_EQ(box.spins, 5);
}

// A box that holds someone's figures journals every launch and every award under their accounts;
// a box without a journal (the bonus games') journals nothing.
TEST_F(CoinBoxTest, AJournaledBoxJournalsEachLaunchAndAward) {
  for (const CoinBoxAccounts* journal :
       {&PlayerCoinBoxAccounts, static_cast<const CoinBoxAccounts*>(nullptr)}) {
    SCOPED_TRACE(journal ? "journaled" : "not journaled");
    records::testing::ScratchDirectory dir;
    records::LedgerScope scope({dir.file("ledger.log").string(), 1u << 20, [] { return 0.0; }});
    layerok2 = 0;  // the path of OneCoinFromLauncherToStrip, which lands on a 5
    CoinBox b;
    b.Init();
    b.journal = journal;
    b.coinStock = 25;
    b.launchTick = 99;
    b.stripScroll = 320;
    for (int step = 0; step < 56; ++step) b.CoinTimer();  // one coin out and down (see above)
    ASSERT_EQ(b.coinStock, 15);
    ASSERT_EQ(b.spins, 5);
    const auto entries = records::readLedger(scope.ledger().path());
    if (!journal) {
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].cause, records::Cause::CoinDrop);
    EXPECT_EQ(entries[0].account, records::Account::Coins);
    EXPECT_EQ(entries[0].before, 25);
    EXPECT_EQ(entries[0].after, 15);
    EXPECT_EQ(entries[1].cause, records::Cause::CoinBox);
    EXPECT_EQ(entries[1].account, records::Account::SpinCredits);
    EXPECT_EQ(entries[1].after - entries[1].before, b.spins);
  }
}

TEST_F(CoinBoxTest, DegenerateCoinsAndCountersStayInRange) {
  // A speed worn down to nothing (or not a number) would make the arc height
  // infinite: the coin drops onto the strip instead.
  for (const float speed : {1e-30f, std::numeric_limits<float>::quiet_NaN()}) {
    box = CoinBox();
    box.Init();
    CoinBox::Coin& coin = placeCoin(-5000, 100, 1, speed, 65);
    coin.t = 0;
    box.CoinTimer();
    EXPECT_EQ(coin.active, 0) << speed;
    EXPECT_GT(coin.y, 380) << speed;
  }

  // A damaged record's spin credits do not overflow with a landing.
  box.spins = INT_MAX - 2;
  placeCoin(250, 381, 1);  // worth 5
  box.CoinTimer();
  EXPECT_EQ(box.spins, INT_MAX);

  // A box that never launches keeps counting without overflowing.
  box.launchTick = INT_MAX;
  box.CoinTimer();
  EXPECT_EQ(box.launchTick, INT_MAX);
}

TEST(CoinBoxTable, StripAwards) {
  const int expected[CoinBox::kStripCells] = {0, 1, 2, 5, 0, 1, 2, 0, 5, 0,
                                              1, 2, 0, 5, 0, 1, 2, 0, 5, 0};
  for (int cell = 0; cell < CoinBox::kStripCells; ++cell) {
    EXPECT_EQ(spinBonusRand[static_cast<std::size_t>(cell)], expected[cell]) << "cell " << cell;
  }
}

}  // namespace

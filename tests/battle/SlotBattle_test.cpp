#include "battle/SlotBattle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "app/PurchaseCompletion.h"
#include "app/testing/Books.h"
#include "app/testing/GameHarness.h"
#include "battle/BattleMode.h"
#include "battle/logic/BattleOpening.h"
#include "battle/logic/KeptBattle.h"
#include "battle/logic/LoopbackServer.h"
#include "battle/logic/RankingStanding.h"
#include "bonus/MiniGameBattle.h"
#include "bonus/logic/Cards.h"
#include "engine/Recorder.h"
#include "engine/io/Log.h"
#include "machine/Sea.h"
#include "records/Amounts.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"

namespace {

using app::testing::unbalancedBooks;
using engine::Vec2;
using machine::SlotState;

// A point inside the lobby button, which opens the leave question. Tests that leave early tap here
// first and then tap the question's confirm button, for example at {300, 830}.
constexpr Vec2 kLobbyButton{60, 690};

// The battle machine on records written beforehand, answered by a loopback game server that
// replies to every request with `reply`.
class SlotBattleTest : public ::testing::Test {
 protected:
  // The handler is installed before the game exists and the server address is set before a scene
  // is built, so the first request of a machine already finds its answer.
  void SetUp() override {
    server.http().Get(R"(/Tindarels/.*)",
                      [this](const httplib::Request& req, httplib::Response& res) {
                        if (req.path == "/Tindarels/InsertScore.php") {
                          // A slow server: the answer waits until the test lets it go (or a
                          // generous while).
                          for (int i = 0; i < 10'000 && holdOpening; ++i) {
                            // 10'000 rounds of at least one millisecond make roughly ten seconds
                            // or more, so a test that fails before clearing the flag still comes
                            // to an end.
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          }
                          // Counts down over the opening requests: with 2, the first and second
                          // get status 500 and the third gets the normal reply. Other paths skip
                          // this block and are answered at once.
                          if (failOpenings > 0) {
                            --failOpenings;
                            res.status = 500;
                            return;
                          }
                        }
                        res.set_content(reply, "application/json");
                      });
    game.emplace();
    game->settings().serverUrl = server.base();
    // These globals outlive a single test, so they are put back here. A battle number left over
    // from an earlier test would otherwise choose the next machine's set-up.
    g_IndexCount = 0;
    g_iInAppPurchasesDone = 0;
    seaCount = 0;
  }
  void TearDown() override {
    game.reset();
    g_IndexCount = 0;
  }

  // Built afresh on each call from the current harness, so it follows along when a test replaces
  // the game inside a loop.
  records::FileOperation files() { return records::FileOperation(game->dataDir()); }

  static records::_filetag player(int gold) {
    records::_filetag me{};
    records::setFieldText(me.userID, "700000000037");
    me.gold = gold;
    me.effectOn = 1;
    return me;
  }

  // A battle handed back by a bonus game: 9 lines on machine 1, bet grade 4, `secondsLeft` left.
  records::_Battletag returning(int gold, int secondsLeft) {
    records::_Battletag b{};
    records::setFieldText(b.userID, "700000000037");
    records::setFieldText(b.uniqueID, "B42");
    b.SymbolType = 1;
    b.maxPlayers = 2;
    b.lineCount = 9;
    b.Bet = 4;
    b.gold = gold;
    b.battleSpins = 3;
    b.battleCoin = 120;
    b.freeSpins = 2;
    b.buyIn = 1000;
    // Despite its name the field holds the moment the battle ends: now, cut to whole seconds, plus
    // the time left. A new battle stores now + 1200 in the same field.
    b.userStartTime = static_cast<std::uint32_t>(game->clock().now()) + secondsLeft;
    // The pair a hand-over leaves on file: Battle 1 says the record waits for a machine to resume
    // it, and status 2 marks a battle past its opening. The resuming machine sets Battle back to
    // 0.
    b.Battle = 1;
    b.status = 2;
    return b;
  }

  // Puts a machine on screen from prepared files. The records and the battle number must be in
  // place before the scene is built, because the set-up works from them. Without a battle argument
  // the battle file stays as it is, which is how a test resumes what an earlier machine wrote. One
  // frame is stepped, so clock and panel have been drawn once on return.
  SlotBattle& enter(const records::_filetag& me, int battleNumber,
                    const std::optional<records::_Battletag>& battle = {}) {
    EXPECT_TRUE(files().saveFile(me));
    if (battle) {
      EXPECT_TRUE(files().saveBattleFile(*battle));
    }
    g_IndexCount = battleNumber;
    auto scene = SlotBattle::scene();
    EXPECT_TRUE(scene && !scene->children().empty());
    game->engine().run(std::move(scene));
    game->step();
    return machineOnScreen();
  }

  // Returns a reference, so there is nothing sensible to hand back when the layer is absent.
  // ADD_FAILURE alone would let the code run on into a null pointer, hence the abort.
  SlotBattle& machineOnScreen() {
    SlotBattle* layer = game->layer<SlotBattle>();
    if (!layer) {
      ADD_FAILURE() << "the battle machine is not on screen";
      std::abort();
    }
    return *layer;
  }

  // Spins (with credits to spare) until a win may go to the card game; false after 150 spins.
  bool spinUntilAWinCanBeDoubled(SlotBattle& slot) {
    // 200 credits for at most 150 spins, so the loop cannot run dry. The wait for the reels is
    // bounded by 600 frames a spin, which turns a machine that never settles into a false result
    // instead of a hang.
    slot.box.spins = 200;
    for (int spin = 0; spin < 150 && !slot.core().canDouble(); ++spin) {
      slot.menuSpinCallback();
      for (int frame = 0; frame < 600 && slot.slotState() != SlotState::Ready &&
                          slot.slotState() != SlotState::ShowingWins;
           ++frame) {
        game->step();
      }
    }
    return slot.core().canDouble();
  }

  // Reads the file, not the machine's memory. Several tests depend on that difference, since some
  // changes are meant to stay in memory.
  records::_Battletag battleOnFile() {
    records::_Battletag b{};
    EXPECT_TRUE(files().readBattleFile(b));
    return b;
  }

  // Paths in the order the server lists its requests, counted from the start of the test. The list
  // is not cleared when the game is replaced, so looping tests add their own offset.
  std::vector<std::string> requestPaths() {
    std::vector<std::string> paths;
    for (const auto& r : server.received()) paths.push_back(r.path);
    return paths;
  }

  // Steps frames until the server saw `count` requests and their replies were handled.
  void awaitRequests(std::size_t count) {
    // Both conditions matter: a request the server has seen may still have its reply on the way. A
    // failed ASSERT leaves this helper but not the calling test, so the checks after it still run.
    ASSERT_TRUE(testing_net::pollUntil(game->http(), [&] {
      return server.received().size() >= count && game->http().pending() == 0;
    }));
    // A few frames more, so that the scene can act on the replies before the test looks at it.
    game->step(3);
  }

  // Compares the recorded draw position of the text in the latest frame. The ASSERT guards the
  // dereferences below, and it needs a function returning void.
  void expectTextAt(const std::string& text, Vec2 at) {
    const engine::DrawRecord* d = game->frame().findText(text);
    ASSERT_NE(d, nullptr) << text;
    EXPECT_FLOAT_EQ(d->position.x, at.x) << text;
    EXPECT_FLOAT_EQ(d->position.y, at.y) << text;
  }

  // Writes a screenshot of the last frame to $TINDARELS_SCREENSHOTS/<name>.png when set.
  void screenshot(const char* name) {
    const char* dir = std::getenv("TINDARELS_SCREENSHOTS");
    if (!dir || !*dir) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    EXPECT_TRUE(game->engine().screenshot(path)) << path;
  }

  // The player record as it is on file, for a machine entered again without writing it.
  records::_filetag playerOnFile() {
    records::_filetag me{};
    EXPECT_TRUE(files().readFile(me));
    return me;
  }

  // Reads the current ledger file alone. The balance check further down also takes in rotated
  // files.
  std::vector<records::LedgerEntry> journal() { return records::readLedger(game->ledger().path()); }

  // Set by the test and read in the server's request handler, which runs while the test thread
  // goes on stepping frames; hence the atomics.
  std::atomic<bool> holdOpening{false};
  std::atomic<int> failOpenings{0};
  // Declared ahead of the game, so it is destroyed after it. Tests that replace the game keep this
  // same server, along with the requests it has already recorded.
  testing_net::LoopbackServer server;
  // The answer to an opening request, whose Result becomes the battle's identifier. The same text
  // also answers score reports and closings unless a test changes it.
  std::string reply = R"({"Result":"B42"})";
  std::optional<app::testing::GameHarness> game;
};

// ---- Set-up and buy-in ------------------------------------------------------------------------

TEST_F(SlotBattleTest, ExactlyTheBuyInPaysForTheBattleAndOpensItOnTheServer) {
  holdOpening = true;  // the file as it stands before the server names the battle
  SlotBattle& slot = enter(player(1000), 1);
  const double now = game->clock().now();
  EXPECT_FALSE(slot.notEnoughPopupOpen());
  EXPECT_EQ(g_IndexCount, 0);

  records::_filetag me{};
  ASSERT_TRUE(files().readFile(me));
  EXPECT_EQ(me.gold, 0);

  const records::_Battletag b = battleOnFile();
  // The machine opens the battle (status 1); the file keeps it as a start after a crash resumes
  // it, opening it again while the server has not named it.
  EXPECT_EQ(slot.BattleInfo.status, 1);
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.Battle, 1);
  EXPECT_EQ(b.SymbolType, 1);
  EXPECT_EQ(b.maxPlayers, 2);
  EXPECT_EQ(b.lineCount, 9);
  EXPECT_EQ(b.Bet, 9);
  EXPECT_EQ(records::fieldText(b.userID), "700000000037");
  EXPECT_NEAR(static_cast<double>(b.userStartTime), now + 1200, 1.0);

  EXPECT_EQ(slot.box.coinStock, 500);
  EXPECT_EQ(slot.box.spins, 0);
  EXPECT_EQ(slot.battleGold, 0);
  EXPECT_EQ(slot.slotState(), SlotState::Ready);

  holdOpening = false;
  awaitRequests(1);
  EXPECT_EQ(requestPaths(), std::vector<std::string>{"/Tindarels/InsertScore.php"});
  EXPECT_EQ(records::fieldText(slot.BattleInfo.uniqueID), "B42");
}

// The set-up is written to the battle file even when the player cannot pay: the record shows
// battle 12's machine, players and lines while the gold is untouched.
TEST_F(SlotBattleTest, TooLittleGoldChargesNothingSendsNothingAndLeavesTheMachineInert) {
  SlotBattle& slot = enter(player(99'999), 12);
  EXPECT_TRUE(slot.notEnoughPopupOpen());
  EXPECT_EQ(g_IndexCount, 12);
  records::_filetag me{};
  ASSERT_TRUE(files().readFile(me));
  EXPECT_EQ(me.gold, 99'999);
  const records::_Battletag b = battleOnFile();
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.SymbolType, 4);
  EXPECT_EQ(b.maxPlayers, 10);
  EXPECT_EQ(b.lineCount, 25);
  EXPECT_NE(game->frame().findPicture("not_eno.png"), nullptr);

  slot.box.spins = 5;  // even with credits nothing spins, and the bet buttons do nothing
  slot.menuSpinCallback();
  slot.menuBetCallback();
  EXPECT_EQ(slot.slotState(), SlotState::Ready);
  // 9 is the grade the set-up starts with, so an unchanged value shows that the bet button was
  // ignored.
  EXPECT_EQ(slot.betIndex, 9);

  // Thirty frames give a wrongly sent request time to reach the server before the list is found
  // empty.
  game->step(30);
  EXPECT_TRUE(server.received().empty());
}

// ---- Clock and panel --------------------------------------------------------------------------

TEST_F(SlotBattleTest, TheClockCountsDownFromTwentyMinutesAndTheTimeOverEndsPlay) {
  enter(player(5000), 1);
  // One frame has passed since the set-up: whole seconds are cut, so 19:59 shows.
  expectTextAt("19:", {240, 650});
  expectTextAt("59", {293, 650});
  ASSERT_NE(game->frame().findPicture("time.png"), nullptr);
  expectTextAt("500", {270, 1245});

  // Advances 1200 - 545.5 = 654.5 seconds, leaving just under 545.5. Cut to whole seconds that is
  // 545, shown as 09:05; the half second absorbs the frames already stepped.
  game->clock().advance(1200 - (9 * 60 + 5.5));
  game->step();
  expectTextAt("09:", {240, 650});
  expectTextAt("05", {293, 650});

  // Uses up the remaining 545.5 seconds, so the next frame finds the end time passed. Play stops
  // in that frame and no clock reading of zero minutes is drawn.
  game->clock().advance(9 * 60 + 5.5);
  game->step();
  EXPECT_EQ(machineOnScreen().slotState(), SlotState::OutOfPlay);
  EXPECT_EQ(game->frame().findText("00:"), nullptr);
  // The time-over is found while drawing the clock: the end-of-battle popup follows next frame.
  game->step();
  EXPECT_NE(game->frame().findPicture("greatjob.png"), nullptr);
  EXPECT_NE(game->frame().findPicture("popup_closeup.png"), nullptr);
  screenshot("slotbattle_timeover");
}

TEST_F(SlotBattleTest, AtTheTimeOverTheStandingLeavesThePopupCloseButtonOnTop) {
  reply = R"({"a0":13,"a1":"r1","a2":"Ann","a3":"900","a4":"r2","a5":"Bo","a6":"800",)"
          R"("a7":"r3","a8":"Cy","a9":"700","a10":"700000000037","a11":"Me","a12":"600"})";
  SlotBattle& slot = enter(player(5000), 0, returning(600, 600));
  awaitRequests(1);
  game->step(30);
  game->clock().advance(battle::ranking::kBattleSeconds);
  game->step(2);
  ASSERT_EQ(slot.slotState(), SlotState::OutOfPlay);
  const std::vector<std::string> drawn = game->frame().pictures();
  const auto lastBox = std::find(drawn.rbegin(), drawn.rend(), "next_infobox.png");
  const auto lastClose = std::find(drawn.rbegin(), drawn.rend(), "popup_closeup.png");
  ASSERT_NE(lastBox, drawn.rend()) << "the standing is on screen";
  ASSERT_NE(lastClose, drawn.rend());
  EXPECT_LT(lastClose - drawn.rbegin(), lastBox - drawn.rbegin())
      << "the close button is drawn after the last standing box";
}

// ---- Return from a bonus game ------------------------------------------------------------------

TEST_F(SlotBattleTest, BackFromABonusGameTheMachineResumesFromTheRecordAndShowsTheStanding) {
  reply =
      R"({"a0":7,"a1":"rival-12345","a2":"Ann","a3":"900","a4":"700000000037","a5":"Me","a6":"700"})";
  SlotBattle& slot = enter(player(5000), 0, returning(700, 600));
  EXPECT_EQ(slot.battleGold, 700);
  EXPECT_EQ(slot.box.spins, 3);
  EXPECT_EQ(slot.box.coinStock, 120);
  EXPECT_EQ(slot.box.boxFreeSpins, 2);
  EXPECT_EQ(slot.lineCount, 9);
  EXPECT_EQ(slot.betIndex, 4);
  // The machine has the battle again; the file keeps it for a start after a crash.
  EXPECT_EQ(slot.BattleInfo.Battle, 0);
  EXPECT_EQ(battleOnFile().Battle, 1);
  expectTextAt("700", {640, 672});
  expectTextAt("3(Free:2)", {695, 1245});
  ASSERT_NE(game->frame().findText("Playing FreeSpin"), nullptr);

  awaitRequests(1);
  EXPECT_EQ(requestPaths(), std::vector<std::string>{"/Tindarels/updateScore.php"});
  EXPECT_EQ(server.received()[0].params.find("gold")->second, "700");
  // The standing slides in from the left: first row Ann, second row mine.
  const engine::DrawRecord* ann = game->frame().findText("Ann");
  const engine::DrawRecord* mine = game->frame().findText("My Gold");
  ASSERT_NE(ann, nullptr);
  ASSERT_NE(mine, nullptr);
  EXPECT_FLOAT_EQ(ann->position.y, 1100 - 30);
  EXPECT_FLOAT_EQ(mine->position.y, 980 - 30);
  EXPECT_FLOAT_EQ(ann->position.x, static_cast<float>(slot.panelSlide - 2 - 50));
  game->step(60);
  screenshot("slotbattle_standing");
}

TEST_F(SlotBattleTest, AHandOverToTheTreasureGameWritesTheMachineAndTheNextMachineResumesFromIt) {
  SlotBattle& slot = enter(player(50'000), 2);
  awaitRequests(1);
  slot.battleGold = 4321;
  slot.lastWin = 0;
  slot.box.spins = 6;
  slot.box.boxFreeSpins = 4;
  slot.box.coinStock = 77;
  slot.betIndex = 3;
  slot.menuBonusCallback();
  const records::_Battletag b = battleOnFile();
  EXPECT_EQ(b.Battle, 1);
  EXPECT_EQ(b.status, 2);
  EXPECT_EQ(b.gold, 4321);
  EXPECT_EQ(b.battleSpins, 6);
  EXPECT_EQ(b.freeSpins, 4);
  EXPECT_EQ(b.battleCoin, 77);
  EXPECT_EQ(b.Bet, 3);
  EXPECT_EQ(b.buyIn, 5000);
  EXPECT_EQ(records::fieldText(b.uniqueID), "B42");
  const std::uint32_t end = b.userStartTime;

  game->clock().advance(100);
  SlotBattle& back = enter(player(0), 0);
  EXPECT_EQ(back.battleGold, 4321);
  EXPECT_EQ(back.box.spins, 6);
  EXPECT_EQ(back.box.boxFreeSpins, 4);
  EXPECT_EQ(back.box.coinStock, 77);
  EXPECT_EQ(back.betIndex, 3);
  EXPECT_EQ(back.lineCount, 15);  // the set-up's lines again
  EXPECT_DOUBLE_EQ(back.endTime, end);
  EXPECT_EQ(back.BattleInfo.Battle, 0);
  EXPECT_EQ(battleOnFile().Battle, 1);  // kept on file while it plays
  awaitRequests(2);
  EXPECT_EQ(requestPaths().back(), "/Tindarels/updateScore.php");
}

TEST_F(SlotBattleTest, ADamagedBattleRecordPlaysInBounds) {
  struct Case {
    const char* what;
    int symbolType, lineCount, bet, maxPlayers, status;
    int linesPlayed, betIndex;  // brought into the machine's range (an unknown one has nine lines)
  };
  const Case cases[] = {
      {"unknown machine", 99, 9, 9, 2, 2, 9, 9},
      {"lines and bet out of range", 2, -5, 1000, 5, 2, 1, 9},
      {"huge player count", 4, 400, -1, 1 << 30, 2, 25, 0},
      {"unknown status", 1, 9, 9, 10, 77, 9, 9},
  };
  reply = R"({"a0":31,"a1":"x","a2":"","a3":"1"})";  // claims ten rows, holds one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.reset();
    game.emplace();
    game->settings().serverUrl = server.base();
    records::_Battletag b = returning(10, 300);
    b.SymbolType = c.symbolType;
    b.lineCount = c.lineCount;
    b.Bet = c.bet;
    b.maxPlayers = c.maxPlayers;
    b.status = c.status;
    b.battleSpins = -8;
    b.battleCoin = -3;
    SlotBattle& slot = enter(player(0), 0, b);
    EXPECT_EQ(slot.lineCount, c.linesPlayed);
    EXPECT_EQ(slot.betIndex, c.betIndex);
    EXPECT_EQ(slot.box.coinStock, 0) << "no coins below none";
    game->step(5);
    slot.menuMaxBetCallback();
    EXPECT_EQ(slot.lineCount, 9);
  }
}

TEST_F(SlotBattleTest, ASpinCostsOneCreditAndItsWinGoesToTheBattleScoreNotTheGold) {
  SlotBattle& slot = enter(player(1000), 1);
  slot.box.spins = 2;
  slot.menuSpinCallback();
  EXPECT_EQ(slot.slotState(), SlotState::Spinning);
  // The credit is taken when the reels start, not when they stop.
  EXPECT_EQ(slot.box.spins, 1);
  EXPECT_EQ(slot.MyInfo.gold, 0);
  for (int frame = 0; frame < 400 && slot.slotState() == SlotState::Spinning; ++frame) {
    game->step();
  }
  ASSERT_NE(slot.slotState(), SlotState::Spinning);
  // The score started at 0, so after one spin it equals that spin's win. This holds for a losing
  // spin as well, where both are 0.
  EXPECT_EQ(slot.battleGold, slot.lastWin);
  EXPECT_EQ(slot.MyInfo.gold, 0);
  records::_filetag me{};
  ASSERT_TRUE(files().readFile(me));
  EXPECT_EQ(me.gold, 0);
  // The win must not reach the player record by its other field either; a battle's winnings live
  // in the battle record.
  EXPECT_EQ(me.WinGold, 0);
}

TEST_F(SlotBattleTest, AfterALongPauseTheStandingIsShownAgainAndTheNextReportIsAScore) {
  SlotBattle& slot = enter(player(1000), 1);
  awaitRequests(1);
  records::setFieldText(slot.liveRanking.Player[0].userID, "rival-12345");
  records::setFieldText(slot.liveRanking.Player[0].userName, "Ann");
  slot.liveRanking.playerCount = 1;
  game->step();
  EXPECT_EQ(game->frame().findText("Ann"), nullptr);  // status 1: no standing yet
  slot.OnTimer(3.9f);
  EXPECT_EQ(slot.BattleInfo.status, 1);
  slot.OnTimer(4.f);
  EXPECT_EQ(slot.BattleInfo.status, 2);
  game->step();
  EXPECT_NE(game->frame().findText("Ann"), nullptr);
}

// ---- Touches ----------------------------------------------------------------------------------

TEST_F(SlotBattleTest, TheAutoSpinSwitchAnswersOnlyInsideItsArea) {
  SlotBattle& slot = enter(player(5000), 1);
  struct Case {
    Vec2 at;
    bool toggles;
  };
  // The edges do not count as inside: x must lie above 215 and below 315, y above 0 and below 55.
  // Points just within and exactly on the edges pin this down.
  const Case cases[] = {{{215, 30}, false}, {{216, 30}, true},  {{314.5f, 54.5f}, true},
                        {{315, 30}, false}, {{250, 55}, false}, {{250, 0}, false}};
  for (const Case& c : cases) {
    // Compared with the value before the tap, because a tap that counts flips the switch and the
    // cases run one after another on the same machine.
    const std::uint8_t before = slot.BattleInfo.autoSpin;
    game->tap(c.at);
    EXPECT_EQ(slot.BattleInfo.autoSpin != before, c.toggles) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(battleOnFile().autoSpin, 0);  // nothing saved
}

TEST_F(SlotBattleTest, TheDoubleButtonHandsTheWinToTheCardGameWithoutTheBetGrade) {
  SlotBattle& slot = enter(player(1000), 1);
  ASSERT_TRUE(spinUntilAWinCanBeDoubled(slot)) << "no win in 150 spins";
  slot.betIndex = 2;                     // a grade the double-up hand-over does not store
  game->tap({315, 140});                 // on the button's edge
  EXPECT_EQ(slot.BattleInfo.Battle, 0);  // not handed over
  const int win = slot.lastWin;
  const int score = slot.battleGold;
  game->tap({400, 140});
  const records::_Battletag b = battleOnFile();
  EXPECT_EQ(b.Battle, 1);
  EXPECT_EQ(b.status, 2);
  EXPECT_EQ(b.battleWinGold, win);
  EXPECT_EQ(b.gold, score);
  EXPECT_EQ(b.Bet, 9);
  EXPECT_EQ(b.buyIn, 1000);
}

TEST_F(SlotBattleTest, UnpaidTheShopBuysAndLeavesOnATouchThatBeginsStrictlyInsideItsSpots) {
  enter(player(10), 3);
  struct Case {
    Vec2 at;
    std::optional<int> row;  // the pack bought, if any
    bool leaves;
  };
  const Case cases[] = {
      {{515, 800}, {}, false},  {{660, 800}, {}, false},  {{600, 760}, {}, false},
      {{600, 1108}, {}, false}, {{516, 761}, 0, false},   {{600, 1107}, 5, false},
      {{657, 1250}, {}, false}, {{700, 1230}, {}, false}, {{700, 1260}, {}, true},
  };
  std::vector<int> bought;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    game->touchDown(c.at);
    game->step(2);
    if (c.row) bought.push_back(*c.row);
    EXPECT_EQ(game->host().purchasesStarted(), bought);
    EXPECT_EQ(game->director().isFading(), c.leaves);
    game->touchUp(c.at);
    game->host().cancelPurchase();  // so that the next row may start one
  }
}

TEST_F(SlotBattleTest, ClosingAfterTheTimeReportsTheRunningScoreAndWritesTheHistory) {
  // A history whose count stands at 20 starts over: the closed battle goes into Rank[1] and the
  // count becomes 1. Entries are numbered from 1.
  records::_rankingResult history{};
  history.count = 20;
  ASSERT_TRUE(files().saveRankingInfoResultFile(history));
  SlotBattle& slot = enter(player(5000), 0, returning(700, 30));
  awaitRequests(1);
  slot.battleGold = 950;  // won after the last hand-over
  // One second more than the 30 the battle had left, so the next frame ends play.
  game->clock().advance(31);
  game->step();
  ASSERT_EQ(slot.slotState(), SlotState::OutOfPlay);

  game->tap({565, 1100});  // on the close box's edge: outside
  game->tap({590, 1145});
  EXPECT_FALSE(game->director().isFading());

  game->tap({590, 1100});
  awaitRequests(2);
  ASSERT_EQ(requestPaths().back(), "/Tindarels/endGame.php");
  // The server gets the score held in memory, 950, not the 700 the battle came back with.
  EXPECT_EQ(server.received().back().params.find("gold")->second, "950");

  ASSERT_TRUE(files().readRankingInfoResultFile(history));
  EXPECT_EQ(history.count, 1);
  EXPECT_EQ(records::fieldText(history.Rank[1].uniqueID), "B42");
  EXPECT_EQ(history.Rank[1].buyIn, 1000);
}

TEST_F(SlotBattleTest, LeavingThroughTheQuestionClosesTheBattleButAScorelessOneLeavesNoHistory) {
  enter(player(5000), 1);
  awaitRequests(1);
  game->tap(kLobbyButton);
  ASSERT_TRUE(machineOnScreen().lobbyPopupOpen);
  game->tap({650, 1170});  // cancel
  EXPECT_FALSE(machineOnScreen().lobbyPopupOpen);
  game->tap(kLobbyButton);
  game->tap({260, 830});  // on the confirm button's edge
  EXPECT_TRUE(machineOnScreen().lobbyPopupOpen);
  // Gives the one credit the spin needs. The score is still 0 when the player leaves, since a win
  // is added only after the reels stop.
  machineOnScreen().box.spins = 1;  // leave while the reels move
  machineOnScreen().menuSpinCallback();
  ASSERT_EQ(machineOnScreen().slotState(), SlotState::Spinning);
  game->tap({300, 830});
  EXPECT_TRUE(std::ranges::any_of(game->frame().sounds, [](const engine::SoundEvent& e) {
    return e.action == engine::SoundAction::StopEffect;
  })) << "the reels' sound does not follow the player out";
  awaitRequests(2);
  EXPECT_EQ(requestPaths().back(), "/Tindarels/endGame.php");
  records::_rankingResult history{};
  // No history file existed before this test, so a failed read means the close wrote none.
  EXPECT_FALSE(files().readRankingInfoResultFile(history));
}

// Once the battle machine has asked for the battle lobby it only fades out, as the free-play
// machine does: its reels stand (no stop is evaluated and no win sound plays over the lobby), and
// a purchase completed meanwhile is left for the lobby, which has already read the record.
TEST_F(SlotBattleTest, ABattleMachineThatHasAskedToLeaveStandsThroughItsFade) {
  SlotBattle& slot = enter(player(5000), 1);
  awaitRequests(1);
  game->tap(kLobbyButton);
  slot.box.spins = 1;
  slot.menuSpinCallback();
  game->step(170);  // the reels stop at the 180th frame of the spin
  ASSERT_EQ(slot.slotState(), SlotState::Spinning);
  game->tap({300, 830});  // confirm: the battle closes
  ASSERT_TRUE(game->director().hasPendingScene());
  app::Save(0, game->dataDir());  // 20,000 gold and 2,000 coins, as the store's completion does
  std::vector<std::string> sounds;
  for (int frame = 0; frame < 20; ++frame) {
    game->step();
    for (const engine::SoundEvent& e : game->frame().sounds) {
      if (e.action == engine::SoundAction::PlayEffect) sounds.push_back(e.file);
    }
  }
  EXPECT_EQ(slot.slotState(), SlotState::Spinning) << "the reels stand in the fade";
  EXPECT_EQ(slot.core().reelTick(), 170);
  EXPECT_EQ(sounds, std::vector<std::string>{}) << "nothing plays over the battle lobby";
  game->step(60);
  BattleMode* lobby = game->layer<BattleMode>();
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(lobby->MyInfo.gold, 5000 - 1000 + 20000) << "the lobby took the purchase in";
}

// ---- The books of a battle --------------------------------------------------------------------

// The most common battle: played straight through to its close, no bonus game.
TEST_F(SlotBattleTest, ABattleClosedWithoutABonusGameCarriesItsBuyInIntoTheHistory) {
  SlotBattle& slot = enter(player(5000), 5);
  awaitRequests(1);
  const std::uint32_t end = slot.BattleInfo.userStartTime;
  // A score above 0 is what earns a battle its place in the history.
  slot.battleGold = 300;
  game->tap(kLobbyButton);
  game->tap({300, 830});
  awaitRequests(2);
  records::_rankingResult history{};
  ASSERT_TRUE(files().readRankingInfoResultFile(history));
  ASSERT_EQ(history.count, 1);
  const records::RankingInfo& entry = history.Rank[1];
  EXPECT_EQ(entry.buyIn, 5000);
  EXPECT_EQ(records::fieldText(entry.uniqueID), "B42");
  EXPECT_EQ(records::fieldText(entry.userID), "700000000037");
  EXPECT_EQ(entry.SymbolType, 1);
  EXPECT_EQ(entry.maxPlayers, 5);
  EXPECT_EQ(entry.userStartTime, end);
  EXPECT_EQ(battleOnFile().buyIn, 5000);
}

// The journal explains every figure: the player's gold and each of the battle record's own, from
// the set-up through a hand-over and a return to the close.
TEST_F(SlotBattleTest, TheJournalAddsUpToThePlayersGoldAndTheBattleRecord) {
  SlotBattle& slot = enter(player(5000), 1);
  awaitRequests(1);
  // Set on the machine directly instead of being won, so the journal can match the record only if
  // writing the record also journals the difference.
  slot.battleGold = 4321;
  slot.lastWin = 0;
  slot.box.spins = 6;
  slot.box.boxFreeSpins = 4;
  slot.box.coinStock = 77;
  slot.menuBonusCallback();
  game->step(2);

  // The player record is written back as it stands, keeping the 4000 left after the buy-in.
  // Writing a fresh player here would put the gold out of step with the journal.
  SlotBattle& back = enter(playerOnFile(), 0);
  awaitRequests(2);
  back.battleGold = 6000;
  game->tap(kLobbyButton);
  game->tap({300, 830});
  awaitRequests(3);

  // Sums the changes of each account. The battle record began at zero, so its totals must equal
  // the figures themselves: 4321 at the hand-over and 1679 more by the close make 6000. The player
  // began with 5000, which is added separately.
  const auto totals = records::ledgerTotals(journal());
  const auto total = [&](records::Account a) {
    const auto found = totals.find(a);
    return found == totals.end() ? std::int64_t{0} : found->second;
  };
  EXPECT_EQ(5000 + total(records::Account::Gold), playerOnFile().gold);
  EXPECT_EQ(playerOnFile().gold, 4000);
  const records::_Battletag b = battleOnFile();
  EXPECT_EQ(b.gold, 6000);
  EXPECT_EQ(total(records::Account::BattleScore), b.gold);
  EXPECT_EQ(total(records::Account::BattleCoins), b.battleCoin);
  EXPECT_EQ(total(records::Account::BattleSpinCredits), b.battleSpins);
  EXPECT_EQ(total(records::Account::BattleFreeSpins), b.freeSpins);
  EXPECT_EQ(total(records::Account::BattleWinGold), b.battleWinGold);
  const auto entries = journal();
  // Exactly one entry of -1000: returning from the bonus game must not charge the buy-in again.
  EXPECT_EQ(std::ranges::count_if(entries,
                                  [](const records::LedgerEntry& e) {
                                    return e.cause == records::Cause::BuyIn &&
                                           e.after - e.before == -1000;
                                  }),
            1);
}

// An open-battle answer that comes after the first hand-over still names the battle.
TEST_F(SlotBattleTest, ASlowOpenBattleAnswerKeepsTheBattlesIdentifierAcrossAHandOver) {
  // Set before the machine is entered, so the very first opening request is already held back.
  holdOpening = true;
  SlotBattle& slot = enter(player(50'000), 2);
  // Waits until the server has the request but has not answered it, which is the moment the
  // hand-over must fall into.
  ASSERT_TRUE(testing_net::pollUntil(game->http(), [&] { return !server.received().empty(); }));
  slot.menuBonusCallback();
  EXPECT_EQ(records::fieldText(battleOnFile().uniqueID), "");
  holdOpening = false;
  ASSERT_TRUE(testing_net::pollUntil(game->http(), [&] { return game->http().pending() == 0; }));

  // The bonus game hands back the record it read, still without the identifier.
  SlotBattle& back = enter(playerOnFile(), 0);
  // The hand-over wrote a blank identifier, yet the resumed machine must know it; without it the
  // score report could not name the battle.
  EXPECT_EQ(records::fieldText(back.BattleInfo.uniqueID), "B42");
  awaitRequests(2);
  EXPECT_EQ(requestPaths().back(), "/Tindarels/updateScore.php");
  EXPECT_EQ(server.received().back().params.find("uniqueID")->second, "B42");
  EXPECT_TRUE(back.liveRanking.playerCount == 0) << "the answer was never read as a standing";
}

TEST_F(SlotBattleTest, AFailedOpeningIsTriedAgainAFewTimes) {
  failOpenings = 2;
  SlotBattle& slot = enter(player(5000), 1);
  // Each round waits for one answer and then moves the clock past the retry delay, so that the
  // next frames may send another attempt. The third attempt succeeds, and the delay after it must
  // send nothing.
  for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    awaitRequests(attempt);
    game->clock().advance(battle::BattleOpening::kRetrySeconds);
    game->step(2);
  }
  awaitRequests(3);
  EXPECT_EQ(requestPaths(), std::vector<std::string>(3, "/Tindarels/InsertScore.php"));
  EXPECT_EQ(records::fieldText(slot.BattleInfo.uniqueID), "B42");
  game->clock().advance(60);
  game->step(5);
  EXPECT_EQ(server.received().size(), 3u);
  // Three attempts but one buy-in: 5000 - 1000 = 4000.
  EXPECT_EQ(playerOnFile().gold, 4000);
  EXPECT_EQ(slot.slotState(), SlotState::Ready);
}

// A battle the server never opened can pay no prize: its buy-in comes back and the player is told.
TEST_F(SlotBattleTest, ABattleThatCouldNeverBeOpenedGivesTheBuyInBack) {
  failOpenings = 1000;
  SlotBattle& slot = enter(player(5000), 1);
  engine::LogCapture log;
  for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
    awaitRequests(attempt);
    game->clock().advance(battle::BattleOpening::kRetrySeconds);
    game->step(2);
  }
  game->clock().advance(60);
  game->step(3);
  awaitRequests(4);
  EXPECT_EQ(std::ranges::count(requestPaths(), "/Tindarels/InsertScore.php"), 3)
      << "a bounded number of attempts";
  // A seat an attempt may have taken, its answer lost, is closed by the battle's end time.
  EXPECT_EQ(requestPaths().back(), "/Tindarels/endGame.php");
  EXPECT_EQ(server.received().back().params.find("userStartTime")->second,
            std::to_string(slot.BattleInfo.userStartTime));
  EXPECT_EQ(server.received().back().params.find("gold")->second, "0");
  EXPECT_EQ(playerOnFile().gold, 5000);
  EXPECT_EQ(log.count("message box: Battle: The battle could not be opened on the game server. "
                      "Your buy-in has been given back."),
            1);
  EXPECT_EQ(slot.slotState(), SlotState::OutOfPlay);
  const auto entries = journal();
  EXPECT_EQ(std::ranges::count_if(entries,
                                  [](const records::LedgerEntry& e) {
                                    return e.cause == records::Cause::Refund &&
                                           e.account == records::Account::Gold &&
                                           e.after - e.before == 1000;
                                  }),
            1);

  slot.battleGold = 900;
  game->tap({590, 1100});  // the end-of-battle popup's close
  game->step(60);
  EXPECT_EQ(server.received().size(), 4u) << "nothing more to close on the server";
  records::_rankingResult history{};
  EXPECT_FALSE(files().readRankingInfoResultFile(history)) << "no history entry";
  EXPECT_EQ(playerOnFile().gold, 5000) << "given back once";
}

// A battle closed while its opening is on its way is given back; the seat the late answer names
// is closed at once, so the server holds no seat the player paid nothing for.
TEST_F(SlotBattleTest, ABattleClosedWhileItsOpeningIsOnItsWayClosesTheLateSeat) {
  holdOpening = true;
  enter(player(5000), 1);
  ASSERT_TRUE(testing_net::pollUntil(game->http(), [&] { return !server.received().empty(); }));
  game->tap(kLobbyButton);
  game->tap({300, 830});  // the question's yes
  EXPECT_EQ(playerOnFile().gold, 5000) << "given back";
  holdOpening = false;
  ASSERT_TRUE(testing_net::pollUntil(game->http(), [&] {
    return std::ranges::count(requestPaths(), "/Tindarels/endGame.php") == 2 &&
           game->http().pending() == 0;
  }));
  const auto received = server.received();
  const auto late = std::ranges::find_if(received, [](const testing_net::Received& r) {
    return r.path == "/Tindarels/endGame.php" && r.params.find("uniqueID")->second == "B42";
  });
  ASSERT_NE(late, received.end()) << "the late answer's seat is closed";
  EXPECT_EQ(late->params.find("gold")->second, "0");
  EXPECT_EQ(playerOnFile().gold, 5000);
  EXPECT_EQ(unbalancedBooks(player(5000), playerOnFile(), game->ledger()), "");
}

TEST_F(SlotBattleTest, AHistoryThatCannotBeReadIsNotWrittenOverAtTheClose) {
  // A directory under the file's name makes reading fail although something is there. That differs
  // from a missing history, which the close would simply begin anew.
  std::filesystem::create_directory(game->dataDir() + "/TindarelRankingInfoResult.dat");
  SlotBattle& slot = enter(player(5000), 0, returning(700, 600));
  awaitRequests(1);
  slot.battleGold = 950;
  engine::LogCapture log;
  game->tap(kLobbyButton);
  game->tap({300, 830});
  // The unreadable history does not hold up the close: the server still receives its second
  // request.
  awaitRequests(2);
  EXPECT_EQ(log.count("the battle history could not be read; it is not written over"), 1);
  EXPECT_EQ(log.count("can not create RankingInfoResult file"), 0) << "no write is tried";
  EXPECT_TRUE(std::filesystem::is_directory(game->dataDir() + "/TindarelRankingInfoResult.dat"));
}

// ---- The end of the game ------------------------------------------------------------------------

// The battle record's own figures on file against what the journal says of them: empty when every
// figure equals its start plus the journaled changes of its account.
std::string unbalancedBattleBooks(const records::_Battletag& start, const records::_Battletag& end,
                                  const records::Ledger& ledger) {
  using records::Account;
  // Includes rotated ledger files, so entries moved out of the current file still count.
  const auto totals = records::ledgerTotals(records::readLedgerWithRotated(ledger));
  // Pairs each account with a pointer to the record field it explains, so a single loop can check
  // the five figures alike.
  const std::pair<Account, std::int32_t records::_Battletag::*> figures[] = {
      {Account::BattleScore, &records::_Battletag::gold},
      {Account::BattleCoins, &records::_Battletag::battleCoin},
      {Account::BattleSpinCredits, &records::_Battletag::battleSpins},
      {Account::BattleFreeSpins, &records::_Battletag::freeSpins},
      {Account::BattleWinGold, &records::_Battletag::battleWinGold},
  };
  std::string out;
  for (const auto& [account, field] : figures) {
    const auto found = totals.find(account);
    const std::int64_t journaled = found == totals.end() ? 0 : found->second;
    // An account without entries counts as unchanged. For example, a start of 0 with 4321 + 1679
    // journaled balances a file holding 6000 and adds no text; a mismatch adds one line naming the
    // account and its numbers.
    if (start.*field + journaled == end.*field) continue;
    out += std::string(records::nameOf(account)) + ": start " + std::to_string(start.*field) +
           " + journaled " + std::to_string(journaled) + ", file holds " +
           std::to_string(end.*field) + "\n";
  }
  return out;
}

// Whatever state the battle is in when the game ends, the record holds it as a hand-over would,
// journaled once, and the next machine resumes it: a spin under way has cost its free spin, and a
// battle whose time is over is closed by the machine that resumes it.
TEST_F(SlotBattleTest, TheEndOfTheGameKeepsABattleInPlayForTheNextStart) {
  enum class When { Ready, Spinning, TimeOver };
  const struct {
    const char* what;
    When when;
  } cases[] = {
      {"ready", When::Ready}, {"reels moving", When::Spinning}, {"time over", When::TimeOver}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game.reset();
    game.emplace();
    game->settings().serverUrl = server.base();
    const std::size_t seen = server.received().size();
    SlotBattle& slot = enter(player(5000), 1);
    awaitRequests(seen + 1);
    const std::uint32_t end = slot.BattleInfo.userStartTime;
    slot.battleGold = 1234;
    slot.box.spins = 5;
    slot.box.boxFreeSpins = 3;
    slot.box.coinStock = 210;
    slot.betIndex = 6;
    if (c.when == When::Spinning) {
      slot.menuSpinCallback();
      ASSERT_EQ(slot.slotState(), SlotState::Spinning);
    }
    if (c.when == When::TimeOver) game->clock().advance(1200);
    const int freeSpins = c.when == When::Spinning ? 2 : 3;

    game->endSession();
    records::_Battletag b = battleOnFile();
    EXPECT_EQ(b.Battle, 1);
    EXPECT_EQ(b.status, 2);
    EXPECT_EQ(b.gold, 1234);
    EXPECT_EQ(b.battleSpins, 5);
    EXPECT_EQ(b.freeSpins, freeSpins);
    EXPECT_EQ(b.battleCoin, 210);
    EXPECT_EQ(b.Bet, 6);
    EXPECT_EQ(b.userStartTime, end);
    EXPECT_EQ(b.buyIn, 1000);
    EXPECT_EQ(records::fieldText(b.uniqueID), "B42");
    EXPECT_EQ(unbalancedBattleBooks({}, b, game->ledger()), "");
    EXPECT_EQ(unbalancedBooks(player(5000), playerOnFile(), game->ledger()), "");
    game->step(5);
    game->endSession();  // the machine plays no further: nothing more is written or journaled
    EXPECT_EQ(unbalancedBattleBooks({}, battleOnFile(), game->ledger()), "");
    EXPECT_EQ(battleOnFile().gold, 1234);

    SlotBattle& back = enter(playerOnFile(), 0);
    EXPECT_EQ(back.battleGold, 1234);
    EXPECT_EQ(back.box.spins, 5);
    EXPECT_EQ(back.box.boxFreeSpins, freeSpins);
    EXPECT_EQ(back.box.coinStock, 210);
    EXPECT_EQ(back.betIndex, 6);
    EXPECT_DOUBLE_EQ(back.endTime, end);
    EXPECT_EQ(back.BattleInfo.Battle, 0);
    awaitRequests(seen + 2);
    EXPECT_EQ(requestPaths().back(), "/Tindarels/updateScore.php");
    EXPECT_EQ(server.received().back().params.find("gold")->second, "1234");
    if (c.when == When::TimeOver) {
      ASSERT_EQ(back.slotState(), SlotState::OutOfPlay);
      game->tap({590, 1100});  // the end-of-battle popup's close
      awaitRequests(seen + 3);
      EXPECT_EQ(requestPaths().back(), "/Tindarels/endGame.php");
      EXPECT_EQ(server.received().back().params.find("gold")->second, "1234");
    }
  }
}

// A game that stops without an end (killed, crashed) finds the battle on file as the end would
// have kept it, at most two seconds of play behind, journaled, and the next machine resumes it.
TEST_F(SlotBattleTest, ABattleInPlayIsKeptOnFileSoAGameThatStopsWithoutAnEndResumesIt) {
  SlotBattle& slot = enter(player(5000), 1);
  awaitRequests(1);
  game->step(130);  // the identifier came: the next keep writes it
  const std::uint32_t end = slot.BattleInfo.userStartTime;
  slot.battleGold = 1234;
  slot.box.spins = 5;
  slot.box.coinStock = 210;
  game->step(130);

  // No end of the game: the file as a killed process leaves it.
  const records::_Battletag b = battleOnFile();
  EXPECT_EQ(battle::keptBattle(b, game->clock().now()), battle::KeptBattle::Running);
  EXPECT_EQ(b.gold, 1234);
  EXPECT_EQ(b.battleSpins, 5);
  EXPECT_EQ(b.battleCoin, 210);
  EXPECT_EQ(b.userStartTime, end);
  EXPECT_EQ(b.buyIn, 1000);
  EXPECT_EQ(records::fieldText(b.uniqueID), "B42");
  EXPECT_EQ(unbalancedBattleBooks({}, b, game->ledger()), "");
  // The machine plays on with its own flags.
  EXPECT_EQ(slot.BattleInfo.Battle, 0);

  SlotBattle& back = enter(playerOnFile(), 0);
  EXPECT_EQ(back.battleGold, 1234);
  EXPECT_EQ(back.box.spins, 5);
  EXPECT_EQ(back.box.coinStock, 210);
  EXPECT_DOUBLE_EQ(back.endTime, end);
}

// A battle the machine no longer plays has its record written by the way it ended; the end of the
// game leaves it as it is.
TEST_F(SlotBattleTest, AtTheEndOfTheGameABattleNotInPlayKeepsItsRecord) {
  enum class Then { Unpaid, HandedOver, Closed };
  const struct {
    const char* what;
    Then then;
  } cases[] = {{"buy-in unpaid", Then::Unpaid},
               {"handed over to the treasure game", Then::HandedOver},
               {"closed", Then::Closed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game.reset();
    game.emplace();
    game->settings().serverUrl = server.base();
    const std::size_t seen = server.received().size();
    // 10 gold does not cover the 1000 of battle 1, which gives the unpaid case; 5000 does for the
    // other two.
    SlotBattle& slot = enter(player(c.then == Then::Unpaid ? 10 : 5000), 1);
    // An unpaid battle sends no request, so waiting for one would only time out.
    if (c.then != Then::Unpaid) awaitRequests(seen + 1);
    slot.battleGold = 800;
    if (c.then == Then::HandedOver) slot.menuBonusCallback();
    if (c.then == Then::Closed) {
      game->tap(kLobbyButton);
      game->tap({300, 830});
    }
    // Taken once the hand-over or close has written its record, so the comparison below shows
    // whether the end of the game wrote anything on top.
    const records::_Battletag before = battleOnFile();
    slot.battleGold = 900;  // nothing the machine holds now is the battle's any more
    game->endSession();
    const records::_Battletag after = battleOnFile();
    EXPECT_EQ(after.Battle, before.Battle);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.gold, before.gold);
    EXPECT_NE(after.gold, 900);
    EXPECT_EQ(unbalancedBattleBooks({}, after, game->ledger()), "");
  }
}

// The end of the game saves the player record only with what it holds unsaved: a pack the store
// credited to the file meanwhile stays.
TEST_F(SlotBattleTest, AtTheEndOfTheGameAPurchaseCreditedMeanwhileIsKept) {
  enter(player(5000), 1);
  awaitRequests(1);
  records::_filetag credited = playerOnFile();
  // The gold goes into the file behind the machine's back, while its own copy still holds 4000.
  // Saving that copy at the end would wipe out the purchase; kept, the file holds 4000 + 25'000 =
  // 29'000.
  credited.gold += 25'000;
  ASSERT_TRUE(files().saveFile(credited));
  game->endSession();
  EXPECT_EQ(playerOnFile().gold, 4000 + 25'000);
}

// A battle bonus game that the end of the game finishes hands the battle to the next machine as
// its own exit would: the score with the bonus game's result, the credits and the free spins.
TEST_F(SlotBattleTest, ABattleBonusGameEndedByTheEndOfTheGameResumesInTheNextMachine) {
  enum class Bonus { Treasure, Card };
  for (const Bonus kind : {Bonus::Treasure, Bonus::Card}) {
    SCOPED_TRACE(kind == Bonus::Treasure ? "treasure game, no box opened"
                                         : "card game, in the count-up of a right guess");
    game.reset();
    game.emplace();
    game->settings().serverUrl = server.base();
    const std::size_t seen = server.received().size();
    SlotBattle& slot = enter(player(5000), 1);
    awaitRequests(seen + 1);
    if (kind == Bonus::Treasure) {
      slot.battleGold = 4321;
      slot.box.spins = 6;
      slot.box.boxFreeSpins = 4;
      slot.box.coinStock = 77;
      slot.menuBonusCallback();
    } else {
      ASSERT_TRUE(spinUntilAWinCanBeDoubled(slot)) << "no win in 150 spins";
      // Set after the spins that found the win, since those would have used up free spins first.
      slot.box.boxFreeSpins = 4;
      game->tap({400, 140});
    }
    // A right colour doubles the stake: the score gains the win once more.
    const int score = slot.battleGold + (kind == Bonus::Card ? slot.lastWin : 0);
    // Copied now because the machine is gone from the screen after the fade, and its reference
    // must not be used from then on.
    const int spins = slot.box.spins;
    const int coins = slot.box.coinStock;
    game->step(60);  // the fade is over: the bonus game is on screen
    ASSERT_EQ(game->layer<SlotBattle>(), nullptr);
    if (kind == Bonus::Card) {
      MiniGameBattle* card = game->layer<MiniGameBattle>();
      ASSERT_NE(card, nullptr);
      // Looks at the card about to be drawn, the one at index drawCount(), to choose the right
      // colour. The guess is therefore sure to win whatever the shuffle.
      const bool red = bonus::isRed(
          bonus::suitOf(card->cardDeck()[static_cast<std::size_t>(card->drawCount())]));
      red ? card->menuRedCallback(nullptr) : card->menuBlackCallback(nullptr);
      // Stops as soon as the count-up begins, so the game ends before the win has been counted
      // through. The record must hold the full result all the same.
      for (int i = 0; i < 200 && card->gameStatus() != bonus::GameStatus::CountingUp; ++i) {
        game->step();
      }
      ASSERT_EQ(card->gameStatus(), bonus::GameStatus::CountingUp);
    }

    game->endSession();
    const records::_Battletag b = battleOnFile();
    EXPECT_EQ(b.Battle, 1);
    // With a score of 120 that includes a last win of 50, the right guess must leave 170. The
    // treasure game without an opened box adds nothing.
    EXPECT_EQ(b.gold, score);
    EXPECT_EQ(unbalancedBattleBooks({}, b, game->ledger()), "");

    SlotBattle& back = enter(playerOnFile(), 0);
    EXPECT_EQ(back.battleGold, score);
    EXPECT_EQ(back.box.boxFreeSpins, 4);
    EXPECT_EQ(back.box.spins, spins);
    EXPECT_EQ(back.box.coinStock, coins);
    expectTextAt(records::CommaPrint(static_cast<std::uint32_t>(score)), {640, 672});
    awaitRequests(seen + 2);
    EXPECT_EQ(requestPaths().back(), "/Tindarels/updateScore.php");
    EXPECT_EQ(server.received().back().params.find("gold")->second, std::to_string(score));
  }
}

// A battle session played for real (the coin box filling the credits, spins and their wins) and
// ended by the end of the game mid-battle: the books of both records balance against the journal,
// and the machine of the next start shows the same score, credits and coins.
TEST_F(SlotBattleTest, TheBooksOfABattleEndedMidBattleBalanceAndTheNextMachineShowsItsScore) {
  SlotBattle& slot = enter(player(5000), 1);
  awaitRequests(1);
  // Spins as the credits come, until a win has been scored and one more spin is under way.
  int spins = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    const bool idle =
        slot.slotState() == SlotState::Ready || slot.slotState() == SlotState::ShowingWins;
    if (idle && (slot.box.spins > 0 || slot.box.boxFreeSpins > 0)) {
      // Decided before the spin starts: at least two spins are done and the score is above 0, so
      // the third spin or a later one is the last. The loop then breaks without a frame, leaving
      // its reels moving.
      const bool lastOne = spins >= 2 && slot.battleGold > 0;
      slot.menuSpinCallback();
      ++spins;
      if (lastOne) break;
    }
    game->step();
    // A bonus may take the battle away in mid-session, after which the slot reference would no
    // longer be valid. The test stops here before using it again.
    ASSERT_EQ(game->layer<SlotBattle>(), &slot) << "the machine handed over at frame " << frame;
  }
  ASSERT_EQ(slot.slotState(), SlotState::Spinning) << "no win in 3000 frames";
  // Read while the last spin is under way, so its credit or free spin is already taken and its win
  // is not yet part of the score.
  const int score = slot.battleGold;
  const int credits = slot.box.spins;
  const int coins = slot.box.coinStock;
  ASSERT_LT(coins, 500) << "the coin box launched coins";

  game->endSession();
  EXPECT_EQ(unbalancedBooks(player(5000), playerOnFile(), game->ledger()), "");
  EXPECT_EQ(unbalancedBattleBooks({}, battleOnFile(), game->ledger()), "");

  SlotBattle& back = enter(playerOnFile(), 0);
  EXPECT_EQ(back.battleGold, score);
  EXPECT_EQ(back.box.spins, credits);
  EXPECT_EQ(back.box.coinStock, coins);
  expectTextAt(records::CommaPrint(static_cast<std::uint32_t>(score)), {640, 672});
  // Resuming writes the record again to clear its flag. The figures stay the same, so the books
  // must still balance without new changes in the journal.
  EXPECT_EQ(unbalancedBattleBooks({}, battleOnFile(), game->ledger()), "");
}

}  // namespace

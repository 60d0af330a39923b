#include "battle/BattleMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/Globals.h"
#include "app/testing/Books.h"
#include "app/testing/GameHarness.h"
#include "battle/MyRankingInfo.h"
#include "battle/SlotBattle.h"
#include "battle/logic/BattleTable.h"
#include "battle/logic/LoopbackServer.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/Recorder.h"
#include "engine/io/Log.h"
#include "lobby/HelloWorld.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"

namespace {

using engine::SoundAction;

constexpr double kStart = 1'700'000'000.0;
constexpr engine::Vec2 kShopButton{350, 144};
constexpr engine::Vec2 kOptionsButton{600, 48};
constexpr engine::Vec2 kMusicSwitch{512, 802};
// The start button of the list's top cell: the cell's menu at (470, 80) in a cell whose lower
// left corner is at (35, 1045 - 385).
constexpr engine::Vec2 kTopStartButton{35 + 470, 660 + 80};

class BattleModeTest : public ::testing::Test {
 protected:
  BattleModeTest() {
    engine::setLogToStderr(false);
    server_.http().Get("/Tindarels/userInfo.php",
                       [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(R"({"a0":1,"a1":"500","a2":"5000"})", "application/json");
                       });
    fresh();
    g_IndexCount = 0;
    g_iInAppPurchasesDone = 0;
  }
  ~BattleModeTest() override { g_IndexCount = 0; }

  // A new game over an empty writable folder (the one before goes first: one director at a time).
  void fresh() {
    game_.reset();
    app::testing::GameHarnessOptions options;
    options.engine.clockStart = kStart;
    options.settings.serverUrl = server_.base();
    game_ = std::make_unique<app::testing::GameHarness>(options);
  }

  records::FileOperation files() const { return records::FileOperation(game_->dataDir()); }
  static records::_filetag player() {
    records::_filetag info{};
    records::setFieldText(info.userID, "70000000012");
    records::setFieldText(info.userName, "Tindar");
    info.gold = 1'234'567;
    info.coin = 500;
    info.effectOn = 1;
    info.musicOn = 1;
    info.nextBonusTime = kStart + 1000.0;
    return info;
  }
  void writeRecord(const records::_filetag& info) { ASSERT_TRUE(files().saveFile(info)); }
  std::optional<records::_filetag> savedRecord() const {
    records::_filetag info{};
    if (files().read(info) != records::ReadResult::Read) return std::nullopt;
    return info;
  }

  BattleMode& start() {
    EXPECT_TRUE(game_->run(app::SceneId::BattleMode));
    game_->step(1);
    BattleMode* lobby = game_->layer<BattleMode>();
    EXPECT_NE(lobby, nullptr);
    return *lobby;
  }

  static bool soundIn(const engine::FrameRecord& frame, std::string_view file) {
    for (const auto& s : frame.sounds) {
      if (s.file == file) return true;
    }
    return false;
  }

  testing_net::LoopbackServer server_;
  std::unique_ptr<app::testing::GameHarness> game_;
};

void expectAt(const engine::DrawRecord* draw, engine::Vec2 at, const char* what) {
  ASSERT_NE(draw, nullptr) << what;
  EXPECT_FLOAT_EQ(draw->position.x, at.x) << what;
  EXPECT_FLOAT_EQ(draw->position.y, at.y) << what;
}

TEST_F(BattleModeTest, CreationReadsTheRecordAndDrawsTheTotals) {
  writeRecord(player());
  start();
  const engine::FrameRecord& frame = game_->frame();
  EXPECT_TRUE(frame.logged("init;MyInfo.Gold=1234567"));
  expectAt(frame.findPicture("lobby_back.jpg"), {0, 0}, "background");
  expectAt(frame.findPicture("sbattlegame.png"), {50, 1050}, "title");
  const engine::DrawRecord* gold = frame.findText("1,234,567");
  expectAt(gold, {690, 1163}, "gold");
  EXPECT_FLOAT_EQ(gold->scale.x, 1.2f);
  EXPECT_EQ(gold->color, (engine::Color3B{255, 255, 0}));
  expectAt(frame.findText("500"), {340, 1163}, "coins");
  EXPECT_TRUE(soundIn(frame, "battleLobby.mp3"));
}

TEST_F(BattleModeTest, AMissingRecordPlaysOnZerosAndIsNeverCreated) {
  BattleMode& lobby = start();
  EXPECT_EQ(lobby.MyInfo.gold, 0);
  EXPECT_TRUE(game_->frame().logged("init;MyInfo.Gold=0"));
  lobby.menuRankingCallback();
  lobby.menuSlotBattleCallback(0);
  EXPECT_FALSE(savedRecord());
}

// Each row's labels, and a list scrolled back and forth shows each row with one set of them.
TEST_F(BattleModeTest, CellsShowTheirBattleOnceHoweverTheListScrolls) {
  writeRecord(player());
  BattleMode& lobby = start();
  ASSERT_EQ(lobby.cellCount(*lobby.tableView), 12);
  EXPECT_EQ(lobby.cellSize(*lobby.tableView, 0).width, 653.f);
  EXPECT_EQ(lobby.cellSize(*lobby.tableView, 0).height, 385.f);

  const auto check = [&](int index, int places, const char* buyIn, const char* total,
                         const char* players) {
    SCOPED_TRACE(index);
    engine::TableViewCell* cell = lobby.tableView->cellAtIndex(index);
    ASSERT_NE(cell, nullptr);
    int placeLabels = 0, prizeLabels = 0, backs = 0;
    std::vector<std::string> texts;
    for (const auto& child : cell->children()) {
      if (child->tag() == battle::kCellPlaceTag) ++placeLabels;
      if (child->tag() == battle::kCellPrizeTag) ++prizeLabels;
      if (child->tag() == battle::kCellBackTag) ++backs;
      if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
        texts.push_back(label->string());
        if (child->tag() == battle::kCellPlaceTag) {
          EXPECT_FLOAT_EQ(child->position().x, 450.f);
          EXPECT_FLOAT_EQ(child->position().y, 320.f - 40.f * static_cast<float>(placeLabels - 1));
        }
      }
    }
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(placeLabels, places);
    EXPECT_EQ(prizeLabels, places);
    for (const char* t : {buyIn, total, players}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    }
  };
  check(0, 2, "1,000", "1,600", "2");
  lobby.tableView->setScrollOffset(385.f * 4);
  game_->step(2);
  check(4, 3, "5,000", "20,000", "5");
  lobby.tableView->setScrollOffset(385.f * 12 - 830.f);
  game_->step(2);
  check(11, 5, "100,000", "900,000", "10");
  lobby.tableView->setScrollOffset(0);
  game_->step(2);
  check(0, 2, "1,000", "1,600", "2");
  check(1, 2, "5,000", "8,000", "2");
}

// The battle machine reads the pick (and clears it) as it is built, so the
// pick is seen in the battle it set up.
TEST_F(BattleModeTest, AStartButtonOpensTheBattleOfItsRowAndOtherRowsDoNothing) {
  const int rows[] = {0, 11, 12, -1};
  for (const int index : rows) {
    SCOPED_TRACE(index);
    fresh();
    writeRecord(player());
    BattleMode& lobby = start();
    lobby.MyInfo.gold = 2'000'000;  // an exchange made in the lobby, saved by starting a battle
    g_IndexCount = 0;
    lobby.menuSlotBattleCallback(index);  // the lobby may be on its way out from here on
    game_->step(60);                      // through the 0.8 s fade
    const std::string clicked = "menu click cell index : " + std::to_string(index);
    const auto& frames = game_->engine().recorder().history();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [&](const engine::FrameRecord& f) { return f.logged(clicked); }));
    const auto row = battle::battleRow(index);
    SlotBattle* machine = game_->layer<SlotBattle>();
    if (!row) {
      EXPECT_EQ(machine, nullptr);
      EXPECT_EQ(g_IndexCount, 0);
      EXPECT_EQ(savedRecord()->gold, 1'234'567);
      continue;
    }
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->BattleInfo.maxPlayers, row->players);
    EXPECT_EQ(g_IndexCount, 0) << "the machine took the pick";
    // The machine charged the buy-in on the gold the lobby saved.
    EXPECT_EQ(savedRecord()->gold, 2'000'000 - row->buyIn);
  }
}

TEST_F(BattleModeTest, TouchingTheTopCellsStartButtonOpensTheFirstBattle) {
  writeRecord(player());
  start();
  game_->tap(kTopStartButton);
  game_->step(60);
  SlotBattle* machine = game_->layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->BattleInfo.maxPlayers, battle::battleRow(0)->players);
}

TEST_F(BattleModeTest, TwoStartsInOneFrameOpenOneBattleAndChargeOnce) {
  writeRecord(player());
  BattleMode& lobby = start();
  lobby.menuSlotBattleCallback(0);
  lobby.menuSlotBattleCallback(11);  // the second tap of the same frame
  lobby.menuLobbyCallback();
  game_->step(60);
  SlotBattle* machine = game_->layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->BattleInfo.maxPlayers, 2) << "the first start's battle";
  EXPECT_EQ(savedRecord()->gold, 1'234'567 - 1'000);
  int buyIns = 0;
  for (const auto& e : records::readLedger(game_->ledger().path())) {
    if (e.cause == records::Cause::BuyIn) ++buyIns;
  }
  EXPECT_EQ(buyIns, 1);
}

TEST_F(BattleModeTest, PopupsHideTheListAndCloseOnlyStrictlyInsideTheCloseSpot) {
  writeRecord(player());
  BattleMode& lobby = start();
  game_->tap(kShopButton);
  ASSERT_TRUE(lobby.buyPopupOpen);
  EXPECT_FALSE(lobby.tableView->isVisible());
  for (engine::Vec2 edge : {engine::Vec2{650, 985}, engine::Vec2{700, 1015}, engine::Vec2{720, 985},
                            engine::Vec2{700, 955}}) {
    game_->tap(edge);
    EXPECT_TRUE(lobby.buyPopupOpen) << edge.x << "," << edge.y;
  }
  game_->tap({651, 956});
  EXPECT_FALSE(lobby.buyPopupOpen);
  EXPECT_TRUE(lobby.tableView->isVisible());

  // One popup at a time: the options close the shop.
  game_->tap(kShopButton);
  game_->tap(kOptionsButton);
  EXPECT_TRUE(lobby.optionPopupOpen);
  EXPECT_FALSE(lobby.buyPopupOpen);
  EXPECT_TRUE(lobby.slider->isVisible());
  game_->tap({700, 985});
  EXPECT_FALSE(lobby.optionPopupOpen);
  EXPECT_FALSE(lobby.slider->isVisible());
}

TEST_F(BattleModeTest, AShopRowSavesAndStartsThePurchase) {
  writeRecord(player());
  BattleMode& lobby = start();
  game_->tap(kShopButton);
  lobby.MyInfo.coin = 777;
  game_->tap({600, 509 + 60 * 2 + 30});
  EXPECT_TRUE(game_->engine().recorder().last().logged("tempPosY+1=3"));
  EXPECT_EQ(game_->host().purchasesStarted(), std::vector<int>{2});
  EXPECT_EQ(savedRecord()->coin, 777);
}

TEST_F(BattleModeTest, AnOptionsSwitchIsSavedAtOnceAndMusicRestartsTheBattleTune) {
  records::_filetag info = player();
  info.musicOn = 0;
  writeRecord(info);
  BattleMode& lobby = start();
  game_->tap(kOptionsButton);
  game_->tap(kMusicSwitch);
  EXPECT_EQ(lobby.MyInfo.musicOn, 1);
  EXPECT_EQ(savedRecord()->musicOn, 1) << "saved without closing the popup";
  EXPECT_TRUE(soundIn(game_->frame(), "battleLobby.mp3"));
}

TEST_F(BattleModeTest, ACompletedPurchaseShowsOnTheNextFrame) {
  writeRecord(player());
  start();
  records::_filetag bought = player();
  bought.gold += 10'000;
  writeRecord(bought);
  g_iInAppPurchasesDone = 1;
  game_->step(1);
  EXPECT_EQ(g_iInAppPurchasesDone, 0);
  EXPECT_NE(game_->frame().findText("1,244,567"), nullptr);
}

TEST_F(BattleModeTest, APurchaseDuringTheFadeOutIsLeftToTheNextScene) {
  writeRecord(player());
  start().menuLobbyCallback();
  g_iInAppPurchasesDone = 1;
  game_->step(1);
  EXPECT_EQ(g_iInAppPurchasesDone, 1);
  g_iInAppPurchasesDone = 0;
}

// An exchange made in the battle lobby must reach the file whichever way the player leaves: the
// ranking screen and the battle machine read the player record from it.
TEST_F(BattleModeTest, LeavingForTheLobbyOrTheRankingSaves) {
  writeRecord(player());
  start().MyInfo.gold = 42;
  game_->layer<BattleMode>()->menuRankingCallback();
  EXPECT_TRUE(soundIn(game_->engine().recorder().current(), "btndone.mp3"));
  EXPECT_EQ(savedRecord()->gold, 42);
  game_->step(60);
  EXPECT_NE(game_->layer<MyRankingInfo>(), nullptr) << "faded to the ranking screen";

  fresh();
  writeRecord(player());
  start().MyInfo.gold = 42;
  game_->layer<BattleMode>()->menuLobbyCallback();
  EXPECT_EQ(savedRecord()->gold, 42);
  game_->step(60);
  EXPECT_NE(game_->layer<HelloWorld>(), nullptr) << "faded to the main lobby";
}

TEST_F(BattleModeTest, AConfirmedProfileIsSavedAndSent) {
  writeRecord(player());
  BattleMode& lobby = start();
  lobby.menuGiftCallback();
  ASSERT_TRUE(lobby.editBox->isVisible());
  lobby.textChanged(*lobby.editBox, "Player1");
  game_->tap({360, 610});
  EXPECT_FALSE(lobby.giftPopupOpen);
  EXPECT_EQ(records::fieldText(savedRecord()->userName), "Player1");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server_.received().empty() || game_->http().pending() > 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    game_->step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].params.find("status")->second, "2");
  EXPECT_EQ(received[0].params.find("userName")->second, "Player1");
}

// ---- A battle kept at the game's end ----------------------------------------------------------

// The battle lobby over a game server that opens battles, takes scores and closes, and answers a
// standing in which the player came first of two; `serverDown` makes every battle request fail.
class KeptBattleTest : public BattleModeTest {
 protected:
  KeptBattleTest() {
    server_.http().Get(R"(/Tindarels/(InsertScore|updateScore|endGame|rankingResult)\.php)",
                       [this](const httplib::Request& req, httplib::Response& res) {
                         if (serverDown) {
                           res.status = 503;
                           return;
                         }
                         if (req.path == "/Tindarels/endGame.php" && closeRefusal != 0) {
                           res.status = closeRefusal;
                           res.set_content(R"({"error":"no such battle or seat"})",
                                           "application/json");
                           return;
                         }
                         if (req.path == "/Tindarels/InsertScore.php") {
                           res.set_content(R"({"Result":"B42"})", "application/json");
                         } else if (req.path == "/Tindarels/endGame.php") {
                           res.set_content(R"({"a0":"closed"})", "application/json");
                         } else {
                           res.set_content(R"({"a0":7,"a1":"70000000012","a2":"Me","a3":"1234",)"
                                           R"("a4":"rival-1","a5":"Ann","a6":"900"})",
                                           "application/json");
                         }
                       });
  }

  // A battle kept at the game's end as the machine writes it: battle 1 (two players, buy-in
  // 1,000) with a score of 1,234, `secondsLeft` of its time left.
  records::_Battletag kept(int secondsLeft, const char* uniqueID = "B42") {
    records::_Battletag b{};
    records::setFieldText(b.userID, "70000000012");
    records::setFieldText(b.uniqueID, uniqueID);
    b.SymbolType = 1;
    b.maxPlayers = 2;
    b.lineCount = 9;
    b.Bet = 4;
    b.gold = 1234;
    b.battleSpins = 3;
    b.battleCoin = 120;
    b.freeSpins = 2;
    b.buyIn = 1000;
    b.userStartTime = static_cast<std::uint32_t>(game_->clock().now()) + secondsLeft;
    b.Battle = 1;
    b.status = 2;
    return b;
  }
  void writeKept(const records::_Battletag& b) { ASSERT_TRUE(files().saveBattleFile(b)); }
  records::_Battletag battleOnFile() const {
    records::_Battletag b{};
    EXPECT_TRUE(files().readBattleFile(b));
    return b;
  }
  records::_rankingResult historyOnFile() const {
    records::_rankingResult h{};
    files().readRankingInfoResultFile(h);
    return h;
  }
  std::size_t requestsTo(std::string_view path) const {
    std::size_t n = 0;
    for (const auto& r : server_.received()) n += r.path == path ? 1 : 0;
    return n;
  }
  // Steps frames until `count` requests went to `path` and every reply has been handled.
  void awaitRequests(std::string_view path, std::size_t count) {
    ASSERT_TRUE(testing_net::pollUntil(game_->http(), [&] {
      return requestsTo(path) >= count && game_->http().pending() == 0;
    })) << path;
    game_->step(3);
  }
  int refundsJournaled() const {
    int n = 0;
    for (const auto& e : records::readLedger(game_->ledger().path())) {
      if (e.cause == records::Cause::Refund && e.account == records::Account::Gold) ++n;
    }
    return n;
  }
  std::string books(const records::_filetag& start) const {
    return app::testing::unbalancedBooks(start, *savedRecord(), game_->ledger());
  }

  int buyInsJournaled() const {
    int n = 0;
    for (const auto& e : records::readLedger(game_->ledger().path())) {
      if (e.cause == records::Cause::BuyIn) ++n;
    }
    return n;
  }

  std::atomic<bool> serverDown{false};
  std::atomic<int> closeRefusal{0};  // the HTTP status endGame answers with; 0: taken
};

constexpr const char* kInProgress =
    "message box: Battle: You have a battle in progress. Press START to go back to it.";
constexpr const char* kBeingClosed =
    "message box: Battle: Your last battle is being closed. Please try again in a moment.";
constexpr const char* kGivenBack =
    "message box: Battle: Your last battle could not be opened on the game server. Your buy-in "
    "has been given back.";

// A battle played from the lobby and ended by the end of the game: the next visit to the lobby
// says it is in progress, and a start on any row takes the player back into it with its score,
// not into a new battle with a second buy-in.
TEST_F(KeptBattleTest, ABattleEndedByTheEndOfTheGameIsResumedFromTheLobbyWithItsScore) {
  writeRecord(player());
  start().menuSlotBattleCallback(0);
  game_->step(60);
  SlotBattle* machine = game_->layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  awaitRequests("/Tindarels/InsertScore.php", 1);
  machine->battleGold = 4321;
  machine->box.spins = 6;
  machine->box.coinStock = 77;
  game_->endSession();

  engine::LogCapture log;
  BattleMode& lobby = start();
  EXPECT_EQ(lobby.keptBattle(), battle::KeptBattle::Running);
  EXPECT_EQ(log.count(kInProgress), 1);
  lobby.menuSlotBattleCallback(11);  // another row: still the kept battle
  game_->step(60);
  machine = game_->layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->BattleInfo.maxPlayers, 2) << "the kept battle, not battle 12";
  EXPECT_EQ(machine->battleGold, 4321);
  EXPECT_EQ(machine->box.spins, 6);
  EXPECT_EQ(machine->box.coinStock, 77);
  awaitRequests("/Tindarels/updateScore.php", 1);
  const auto received = server_.received();
  EXPECT_EQ(received.back().params.find("gold")->second, "4321");
  EXPECT_EQ(received.back().params.find("uniqueID")->second, "B42");
  EXPECT_EQ(savedRecord()->gold, 1'234'567 - 1'000) << "one buy-in";
  EXPECT_EQ(books(player()), "");
}

// Once its time is over the lobby closes the kept battle: the final score goes with the close, the
// history holds the battle and the ranking screen pays its prize.
TEST_F(KeptBattleTest, AKeptBattleWhoseTimeIsOverIsClosedFromTheLobbyAndItsPrizeIsPaid) {
  writeRecord(player());
  writeKept(kept(-10));
  BattleMode& lobby = start();
  awaitRequests("/Tindarels/endGame.php", 1);
  const auto close = server_.received().back();
  EXPECT_EQ(close.params.find("gold")->second, "1234");
  EXPECT_EQ(close.params.find("uniqueID")->second, "B42");
  EXPECT_EQ(close.params.find("status")->second, "3");
  EXPECT_EQ(lobby.keptBattle(), battle::KeptBattle::None);
  const records::_Battletag b = battleOnFile();
  EXPECT_EQ(b.status, 3);
  EXPECT_EQ(b.Battle, 0);
  EXPECT_EQ(b.gold, 1234);
  const records::_rankingResult history = historyOnFile();
  ASSERT_EQ(history.count, 1);
  const records::RankingInfo& entry = history.Rank[1];
  EXPECT_EQ(entry.buyIn, 1000);
  EXPECT_EQ(records::fieldText(entry.uniqueID), "B42");
  EXPECT_EQ(records::fieldText(entry.userID), "70000000012");
  EXPECT_EQ(entry.SymbolType, 1);
  EXPECT_EQ(entry.maxPlayers, 2);
  EXPECT_EQ(entry.userStartTime, kept(-10).userStartTime);

  game_->clock().advance(700);  // the standing is final
  lobby.menuRankingCallback();
  game_->step(60);
  ASSERT_NE(game_->layer<MyRankingInfo>(), nullptr);
  awaitRequests("/Tindarels/rankingResult.php", 1);
  game_->step(2);
  EXPECT_EQ(game_->layer<MyRankingInfo>()->MyInfo.gold, 1'234'567 + 1'400)
      << "first of two: 70 % of 2,000";
  game_->endSession();
  EXPECT_EQ(books(player()), "");
  EXPECT_EQ(requestsTo("/Tindarels/endGame.php"), 1u);
}

// A server that does not take the close leaves the battle kept: the history holds it once, a start
// tries the close again and sets up nothing over it, and a later visit closes it.
TEST_F(KeptBattleTest, WithTheServerDownAKeptBattleIsKeptForTheNextVisit) {
  writeRecord(player());
  writeKept(kept(-10));
  serverDown = true;
  BattleMode& lobby = start();
  awaitRequests("/Tindarels/endGame.php", 1);
  EXPECT_EQ(lobby.keptBattle(), battle::KeptBattle::TimeOver);
  EXPECT_EQ(battleOnFile().Battle, 1);
  EXPECT_EQ(battleOnFile().status, 2);
  EXPECT_EQ(historyOnFile().count, 1) << "listed, so the ranking screen can pay it";

  engine::LogCapture log;
  lobby.menuSlotBattleCallback(0);
  game_->step(60);
  EXPECT_EQ(game_->layer<SlotBattle>(), nullptr) << "no new battle over the kept one";
  EXPECT_EQ(log.count(kBeingClosed), 1);
  awaitRequests("/Tindarels/endGame.php", 2);
  EXPECT_EQ(battleOnFile().Battle, 1);

  serverDown = false;
  game_->endSession();
  start();
  awaitRequests("/Tindarels/endGame.php", 3);
  EXPECT_EQ(battleOnFile().status, 3);
  EXPECT_EQ(battleOnFile().Battle, 0);
  EXPECT_EQ(historyOnFile().count, 1) << "never listed twice";
  EXPECT_EQ(savedRecord()->gold, 1'234'567);
  EXPECT_EQ(books(player()), "");
}

// A kept battle the server never opened can pay no prize: its buy-in comes back once, whether the
// lobby closes it (time over) or the player closes it in the machine the lobby resumed.
TEST_F(KeptBattleTest, AKeptBattleWithoutAnIdentifierGivesTheBuyInBack) {
  for (const bool timeOver : {true, false}) {
    SCOPED_TRACE(timeOver ? "time over: closed by the lobby" : "time running: resumed");
    fresh();
    const std::size_t closes = requestsTo("/Tindarels/endGame.php");
    writeRecord(player());
    const records::_Battletag keptOne = kept(timeOver ? -10 : 600, "");
    writeKept(keptOne);
    engine::LogCapture log;
    BattleMode& lobby = start();
    if (!timeOver) {
      lobby.menuSlotBattleCallback(3);
      game_->step(60);
      SlotBattle* machine = game_->layer<SlotBattle>();
      ASSERT_NE(machine, nullptr);
      EXPECT_EQ(machine->battleGold, 1234);
      game_->tap({60, 690});   // the lobby button
      game_->tap({300, 830});  // and the question's yes
      game_->step(60);
      ASSERT_NE(game_->layer<BattleMode>(), nullptr);
    }
    EXPECT_EQ(savedRecord()->gold, 1'234'567 + 1'000);
    EXPECT_EQ(refundsJournaled(), 1);
    EXPECT_EQ(battleOnFile().buyIn, 0);
    EXPECT_EQ(battleOnFile().status, 3);
    EXPECT_EQ(historyOnFile().count, 0);
    // Any seat the lost opening took is closed by the battle's end time, for nothing.
    awaitRequests("/Tindarels/endGame.php", closes + 1);
    const auto close = server_.received().back();
    EXPECT_EQ(close.params.find("uniqueID")->second, "");
    EXPECT_EQ(close.params.find("userStartTime")->second, std::to_string(keptOne.userStartTime));
    EXPECT_EQ(close.params.find("gold")->second, "0");
    EXPECT_EQ(log.count("Your buy-in has been given back."), 1);
    EXPECT_EQ(books(player()), "");
    EXPECT_EQ(game_->layer<BattleMode>()->keptBattle(), battle::KeptBattle::None);
  }
}

// A close the server refuses for good (it does not know the battle, or the key does not match)
// ends the kept battle on the player's side: the history keeps its entry, nothing is given back,
// and the next start plays a new battle.
TEST_F(KeptBattleTest, ACloseTheServerRefusesEndsTheKeptBattleAndTheNextStartPlaysANewOne) {
  for (const int refusal : {404, 403}) {
    SCOPED_TRACE(refusal);
    fresh();
    closeRefusal = refusal;
    writeRecord(player());
    writeKept(kept(-10));
    const std::size_t closes = requestsTo("/Tindarels/endGame.php");
    engine::LogCapture log;
    BattleMode& lobby = start();
    awaitRequests("/Tindarels/endGame.php", closes + 1);
    EXPECT_EQ(lobby.keptBattle(), battle::KeptBattle::None);
    EXPECT_EQ(log.count("refused the close of battle B42"), 1);
    EXPECT_EQ(battleOnFile().status, 3);
    EXPECT_EQ(battleOnFile().Battle, 0);
    EXPECT_EQ(historyOnFile().count, 1) << "the entry of the kept figures";
    EXPECT_EQ(refundsJournaled(), 0) << "the server had opened it";

    lobby.menuSlotBattleCallback(4);
    game_->step(60);
    SlotBattle* machine = game_->layer<SlotBattle>();
    ASSERT_NE(machine, nullptr) << "a new battle";
    EXPECT_EQ(machine->BattleInfo.maxPlayers, 5);
    EXPECT_EQ(log.count(kBeingClosed), 0);
    game_->endSession();
    EXPECT_EQ(savedRecord()->gold, 1'234'567 - 5'000);
    EXPECT_EQ(books(player()), "");
  }
  closeRefusal = 0;
}

// A server that does not answer the close keeps the player from battles for one message at most:
// the next start plays a new battle, and a later visit to the lobby sends the close again.
TEST_F(KeptBattleTest, AServerThatDoesNotAnswerTheCloseBlocksOneStartAtMost) {
  writeRecord(player());
  writeKept(kept(-10));
  serverDown = true;
  engine::LogCapture log;
  BattleMode& lobby = start();
  awaitRequests("/Tindarels/endGame.php", 1);
  lobby.menuSlotBattleCallback(0);
  EXPECT_EQ(log.count(kBeingClosed), 1);
  awaitRequests("/Tindarels/endGame.php", 2);
  lobby.menuSlotBattleCallback(0);
  game_->step(60);
  ASSERT_NE(game_->layer<SlotBattle>(), nullptr) << "the second start plays";
  EXPECT_EQ(log.count(kBeingClosed), 1);
  EXPECT_EQ(historyOnFile().count, 1) << "the kept battle stays listed, payable";
  EXPECT_EQ(buyInsJournaled(), 1);

  serverDown = false;
  game_->endSession();
  start();
  awaitRequests("/Tindarels/endGame.php", 3);
  const auto close = server_.received().back();
  EXPECT_EQ(close.params.find("uniqueID")->second, "B42");
  EXPECT_EQ(close.params.find("gold")->second, "1234");
  game_->endSession();
  EXPECT_EQ(savedRecord()->gold, 1'234'567 - 1'000);
  EXPECT_EQ(books(player()), "");
  start();
  game_->step(5);
  EXPECT_EQ(requestsTo("/Tindarels/endGame.php"), 3u) << "taken: not sent again";
}

// A game killed just after START, before the battle machine's first frame: the files already hold
// the buy-in together with a battle the next start resumes (opening it again on the server) or,
// once its time is over, gives back with its seat closed.
TEST_F(KeptBattleTest, AGameKilledJustAfterStartLosesNeitherTheBattleNorItsBuyIn) {
  for (const bool timeOver : {false, true}) {
    SCOPED_TRACE(timeOver ? "next start after the battle's time" : "next start within it");
    fresh();
    writeRecord(player());
    g_IndexCount = 1;
    auto machine = SlotBattle::scene();  // built as the START's fade builds it; no frame ran
    ASSERT_TRUE(machine && !machine->children().empty());
    machine.reset();  // killed: the files are all the next start has
    EXPECT_EQ(savedRecord()->gold, 1'234'567 - 1'000);
    const records::_Battletag onFile = battleOnFile();
    EXPECT_EQ(onFile.buyIn, 1'000);
    EXPECT_EQ(battle::keptBattle(onFile, game_->clock().now()), battle::KeptBattle::Running);

    if (timeOver) game_->clock().advance(1300);
    const std::size_t closes = requestsTo("/Tindarels/endGame.php");
    const std::size_t openings = requestsTo("/Tindarels/InsertScore.php");
    BattleMode& lobby = start();
    if (timeOver) {
      awaitRequests("/Tindarels/endGame.php", closes + 1);
      EXPECT_EQ(server_.received().back().params.find("userStartTime")->second,
                std::to_string(onFile.userStartTime));
      EXPECT_EQ(savedRecord()->gold, 1'234'567) << "given back";
      EXPECT_EQ(refundsJournaled(), 1);
    } else {
      EXPECT_EQ(lobby.keptBattle(), battle::KeptBattle::Running);
      lobby.menuSlotBattleCallback(7);
      game_->step(60);
      SlotBattle* resumed = game_->layer<SlotBattle>();
      ASSERT_NE(resumed, nullptr);
      EXPECT_EQ(resumed->BattleInfo.maxPlayers, 2) << "the battle paid for, not battle 8";
      EXPECT_DOUBLE_EQ(resumed->endTime, onFile.userStartTime);
      awaitRequests("/Tindarels/InsertScore.php", openings + 1);
      EXPECT_EQ(records::fieldText(resumed->BattleInfo.uniqueID), "B42") << "opened again";
      EXPECT_EQ(savedRecord()->gold, 1'234'567 - 1'000) << "one buy-in";
    }
    EXPECT_EQ(buyInsJournaled(), 1);
    game_->endSession();
    EXPECT_EQ(books(player()), "");
  }
}

}  // namespace

#include "battle/BattleMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/Globals.h"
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

}  // namespace

#include "battle/MyRankingInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/testing/GameHarness.h"
#include "battle/BattleMode.h"
#include "battle/logic/LoopbackServer.h"
#include "engine/ListView.h"
#include "engine/Recorder.h"
#include "engine/io/Log.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"

namespace {

constexpr double kNow = 1'700'000'000.0;
constexpr const char* kMe = "70000000012";

class MyRankingInfoTest : public ::testing::Test {
 protected:
  MyRankingInfoTest() {
    engine::setLogToStderr(false);
    server_.http().Get("/Tindarels/rankingResult.php",
                       [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(R"({"a0":7,"a1":"id-other-1","a2":"Ann","a3":"12000",)"
                                         R"("a4":"70000000012","a5":"Mine","a6":"900"})",
                                         "application/json");
                       });
    app::testing::GameHarnessOptions options;
    options.engine.clockStart = kNow;
    options.settings.serverUrl = server_.base();
    game_ = std::make_unique<app::testing::GameHarness>(options);
  }

  records::FileOperation files() const { return records::FileOperation(game_->dataDir()); }
  void writePlayer(std::int32_t gold) {
    records::_filetag info{};
    records::setFieldText(info.userID, kMe);
    info.gold = gold;
    info.coin = 300;
    info.effectOn = 1;
    ASSERT_TRUE(files().saveFile(info));
  }
  // A battle that started `secondsAgo` before the clock's start.
  static records::RankingInfo battle(int maxPlayers, int playerCount, int buyIn,
                                     double secondsAgo) {
    records::RankingInfo e{};
    records::setFieldText(e.userID, kMe);
    records::setFieldText(e.uniqueID, "U42");
    e.SymbolType = 2;
    e.maxPlayers = maxPlayers;
    e.playerCount = playerCount;
    e.buyIn = buyIn;
    e.userStartTime = static_cast<std::uint32_t>(kNow - secondsAgo) + 1200u;
    return e;
  }
  void writeHistory(const records::_rankingResult& history) {
    ASSERT_TRUE(files().saveRankingInfoResultFile(history));
  }
  records::_filetag savedPlayer() const {
    records::_filetag info{};
    EXPECT_EQ(files().read(info), records::ReadResult::Read);
    return info;
  }
  std::unique_ptr<records::_rankingResult> savedHistory() const {
    auto history = std::make_unique<records::_rankingResult>();
    EXPECT_EQ(files().read(*history), records::ReadResult::Read);
    return history;
  }

  MyRankingInfo& start() {
    EXPECT_TRUE(game_->run(app::SceneId::MyRankingInfo));
    game_->step(1);
    MyRankingInfo* screen = game_->layer<MyRankingInfo>();
    EXPECT_NE(screen, nullptr);
    return *screen;
  }

  void stepUntilAnswered(std::size_t requests) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server_.received().size() < requests || game_->http().pending() > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never answered";
      game_->step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  testing_net::LoopbackServer server_;
  std::unique_ptr<app::testing::GameHarness> game_;
};

void expectText(const engine::FrameRecord& frame, const char* text, engine::Vec2 at) {
  const engine::DrawRecord* draw = frame.findText(text);
  ASSERT_NE(draw, nullptr) << text;
  EXPECT_FLOAT_EQ(draw->position.x, at.x) << text;
  EXPECT_FLOAT_EQ(draw->position.y, at.y) << text;
}

TEST_F(MyRankingInfoTest, NoHistoryShowsEntryZeroAndPaysNothing) {
  writePlayer(5'000);
  MyRankingInfo& screen = start();
  EXPECT_EQ(screen.cellCount(*screen.tableView), 0);
  const engine::FrameRecord& frame = game_->frame();
  expectText(frame, "0 / 0", {130, 1165});
  expectText(frame, "0", {360, 1165});
  expectText(frame, "00:00:00 0000 ", {580, 1165});
  expectText(frame, "   0 / 0 ", {350, 240});
  expectText(frame, " 0 Golds", {360, 195});
  expectText(frame, "5,000", {600, 1250});
  expectText(frame, "300", {290, 1250});
  EXPECT_EQ(screen.MyInfo.gold, 5'000);
}

// The standing turns final 1800 s after the start; its prize is paid once, in memory, and
// reaches the files only by the back button.
TEST_F(MyRankingInfoTest, AFinalStandingPaysItsPrizeOnceAndTheBackButtonKeepsIt) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  history->Rank[1] = battle(10, 10, 10'000, 1799.0);
  records::setFieldText(history->Rank[1].Player[0].userID, kMe);
  records::setFieldText(history->Rank[1].Player[0].score, "55000");
  writeHistory(*history);

  MyRankingInfo& screen = start();
  EXPECT_NE(game_->frame().findText("About Current Standing"), nullptr);
  EXPECT_EQ(screen.MyInfo.gold, 5'000);

  game_->clock().advance(1.0);
  game_->step(3);
  EXPECT_EQ(game_->frame().findText("About Current Standing"), nullptr);
  expectText(game_->frame(), " 40000 Golds", {360, 195});
  expectText(game_->frame(), "   1 / 10 ", {350, 240});
  expectText(game_->frame(), "Me", {350, 1085});
  expectText(game_->frame(), "55,000", {680, 1085});
  EXPECT_EQ(screen.MyInfo.gold, 45'000) << "paid once over three frames";
  EXPECT_EQ(savedPlayer().gold, 5'000) << "not saved before the back button";

  screen.menuLobbyCallback();
  EXPECT_EQ(savedPlayer().gold, 45'000);
  EXPECT_EQ(savedHistory()->Rank[1].prizeTaken, 1);
  game_->step(1);
  EXPECT_NE(game_->layer<BattleMode>(), nullptr) << "at once, without a fade";
}

TEST_F(MyRankingInfoTest, TouchingAnEntryFetchesItsStandingIntoThatEntry) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 2;
  history->Rank[1] = battle(2, 0, 1'000, 100.0);
  history->Rank[2] = battle(5, 0, 5'000, 100.0);
  history->Rank[2].prizeTaken = 1;  // never asked for again
  writeHistory(*history);

  MyRankingInfo& screen = start();
  EXPECT_EQ(screen.selectedEntry, 2);
  EXPECT_EQ(screen.cellCount(*screen.tableView), 2);
  screen.entryTouched(1);
  EXPECT_EQ(screen.selectedEntry, 2);
  EXPECT_TRUE(server_.received().empty());

  game_->tap({40 + 243 / 2, 10 + 150 / 2});  // the strip's first cell
  EXPECT_EQ(screen.selectedEntry, 1);
  stepUntilAnswered(1);
  game_->step(1);
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, "/Tindarels/rankingResult.php");
  EXPECT_EQ(received[0].params.find("uniqueID")->second, "U42");
  EXPECT_EQ(received[0].params.find("status")->second, "4");

  EXPECT_EQ(screen.RankingInfoResult.Rank[1].playerCount, 2);
  const engine::FrameRecord& frame = game_->frame();
  expectText(frame, "Ann", {350, 1085});
  expectText(frame, "12,000", {675, 1085});
  expectText(frame, "Me", {350, 1005});
  expectText(frame, "2nd", {40, 1005});
  expectText(frame, "2 / 2", {130, 1165});
  expectText(frame, "2", {360, 1165});
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].myRank, 1);
}

// A final battle whose standing has not arrived shows 0 and stays open; the standing fetched by a
// touch then pays it.
TEST_F(MyRankingInfoTest, AFinalBattleWithoutAStandingWaitsForItBeforePaying) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  history->Rank[1] = battle(2, 0, 1'000, 5000.0);
  writeHistory(*history);

  MyRankingInfo& screen = start();
  game_->step(2);
  expectText(game_->frame(), " 0 Golds", {360, 195});
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].prizeTaken, 0);
  EXPECT_EQ(screen.MyInfo.gold, 5'000);

  screen.entryTouched(0);
  stepUntilAnswered(1);
  game_->step(2);
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].prizeTaken, 1);
  EXPECT_EQ(screen.MyInfo.gold, 5'000 + 200) << "second of two: 10 % of 2,000";
  expectText(game_->frame(), " 200 Golds", {360, 195});
  screen.entryTouched(0);
  game_->step(5);
  EXPECT_EQ(server_.received().size(), 1u) << "a paid entry is not asked for again";
}

TEST_F(MyRankingInfoTest, ADamagedHistoryCountIsBroughtIntoRange) {
  const struct {
    int count;
    int cells;
  } cases[] = {{99, 20}, {-5, 0}, {21, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    game_.reset();
    app::testing::GameHarnessOptions options;
    options.engine.clockStart = kNow;
    game_ = std::make_unique<app::testing::GameHarness>(options);
    auto history = std::make_unique<records::_rankingResult>();
    history->count = c.count;
    history->Rank[20] = battle(10, 99, 2'000'000'000, 5000.0);
    history->Rank[20].myRank = 77;
    writeHistory(*history);
    MyRankingInfo& screen = start();
    EXPECT_EQ(screen.cellCount(*screen.tableView), c.cells);
    EXPECT_EQ(screen.selectedEntry, c.cells);
    game_->step(2);
  }
}

TEST_F(MyRankingInfoTest, TheTopRightAreaLeavesWithoutWriting) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  history->Rank[1] = battle(2, 2, 1'000, 5000.0);
  writeHistory(*history);
  MyRankingInfo& screen = start();
  EXPECT_EQ(screen.MyInfo.gold, 6'400) << "70 % of a 2-player pot of 1,000 each, in memory";
  for (engine::Vec2 edge : {engine::Vec2{535, 1180}, engine::Vec2{635, 1180},
                            engine::Vec2{600, 1145}, engine::Vec2{600, 1212}}) {
    game_->tap(edge);
    game_->step(60);
    EXPECT_NE(game_->layer<MyRankingInfo>(), nullptr) << edge.x << "," << edge.y;
  }
  game_->tap({536, 1146});
  game_->step(60);
  EXPECT_NE(game_->layer<BattleMode>(), nullptr);
  EXPECT_EQ(savedPlayer().gold, 5'000);
  EXPECT_EQ(savedHistory()->Rank[1].prizeTaken, 0);
}

}  // namespace

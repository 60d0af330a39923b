#include "battle/MyRankingInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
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
#include "records/Ledger.h"

namespace {

constexpr double kNow = 1'700'000'000.0;
constexpr const char* kMe = "70000000012";

// Members are destroyed in reverse order, so the game goes first, then the server, and last the
// mutex and the map of standings that the server's handler uses. Moving the mutex or the map below
// the server would let a late request reach destroyed members.
class MyRankingInfoTest : public ::testing::Test {
 protected:
  MyRankingInfoTest() {
    engine::setLogToStderr(false);
    // The handler runs on a thread of the server, not on the test's, which is why it gets its body
    // through the locked standingFor().
    server_.http().Get("/Tindarels/rankingResult.php", [this](const httplib::Request& req,
                                                              httplib::Response& res) {
      res.set_content(standingFor(req.get_param_value("uniqueID")), "application/json");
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
    // The stored time is the start plus 1,200 s, not the start itself. A battle from 5,000 s ago
    // is stored as kNow - 3,800 and counts as final; one from 100 s ago is stored as kNow + 1,100
    // and is still running. The screen asks for a final, unpaid battle's standing by itself, so
    // this argument also decides how many requests a test will see.
    e.userStartTime = static_cast<std::uint32_t>(kNow - secondsAgo) + 1200u;
    return e;
  }
  void writeHistory(const records::_rankingResult& history) {
    ASSERT_TRUE(files().saveRankingInfoResultFile(history));
  }
  // Reads the file anew, so it shows what was really saved, whatever the screen holds in memory.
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

  // Steps frames until the server has seen `requests` requests in all and no reply is outstanding.
  // The number is a total since the server was made, not since the last call, so a test with a
  // second request passes 2. Frames must keep running meanwhile, because the game handles its
  // replies as it steps. The short sleep gives the server's thread time to work, and the deadline
  // turns a lost reply into a failure instead of a hang.
  void stepUntilAnswered(std::size_t requests) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server_.received().size() < requests || game_->http().pending() > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never answered";
      game_->step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The standing the server sends for a battle; set before the request goes out.
  void answer(const std::string& uniqueID, std::string body) {
    std::lock_guard lock(mutex_);
    standings_[uniqueID] = std::move(body);
  }
  std::string standingFor(const std::string& uniqueID) {
    std::lock_guard lock(mutex_);
    const auto found = standings_.find(uniqueID);
    // A battle without an answer of its own gets the standing with the player in second place.
    return found != standings_.end() ? found->second : kAnnThenMe;
  }
  // After a0 the fields come in threes, best place first: identifier, name, score. The player is
  // found by identifier, so the name "Mine" plays no part in it.
  static constexpr const char* kAnnThenMe =
      R"({"a0":7,"a1":"id-other-1","a2":"Ann","a3":"12000","a4":"70000000012","a5":"Mine","a6":"900"})";
  static constexpr const char* kMeThenAnn =
      R"({"a0":7,"a1":"70000000012","a2":"Mine","a3":"900","a4":"id-other-1","a5":"Ann","a6":"12"})";

  // Reads the ledger file and keeps the prize entries, so a prize paid twice shows as two entries
  // even if the gold looked right.
  std::vector<records::LedgerEntry> prizesJournaled() {
    std::vector<records::LedgerEntry> prizes;
    for (auto& e : records::readLedger(game_->ledger().path())) {
      if (e.cause == records::Cause::Prize) prizes.push_back(e);
    }
    return prizes;
  }

  std::mutex mutex_;
  std::map<std::string, std::string> standings_;
  testing_net::LoopbackServer server_;
  std::unique_ptr<app::testing::GameHarness> game_;
};

void expectText(const engine::FrameRecord& frame, const char* text, engine::Vec2 at) {
  const engine::DrawRecord* draw = frame.findText(text);
  // Stops before the null pointer is used. The assertion leaves only this helper, so the test goes
  // on to its other texts.
  ASSERT_NE(draw, nullptr) << text;
  EXPECT_FLOAT_EQ(draw->position.x, at.x) << text;
  EXPECT_FLOAT_EQ(draw->position.y, at.y) << text;
}

TEST_F(MyRankingInfoTest, NoHistoryShowsEntryZeroAndPaysNothing) {
  writePlayer(5'000);
  MyRankingInfo& screen = start();
  // With no history file the list is empty, and the screen draws entry zero, whose fields are all
  // zero.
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

// A standing pays only when it was received once the result was final: neither one saved on an
// earlier visit nor one fetched while the others still played. The prize is paid once and is in
// the files at once.
TEST_F(MyRankingInfoTest, OnlyAStandingReceivedAsFinalPaysAndItIsSavedAtOnce) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  // Stored as kNow - 500, which is not yet final; the 100 s added below make it so.
  history->Rank[1] = battle(10, 10, 10'000, 1700.0);
  // Saved on an earlier visit while the battle still ran: first of ten.
  records::setFieldText(history->Rank[1].Player[0].userID, kMe);
  records::setFieldText(history->Rank[1].Player[0].score, "55000");
  writeHistory(*history);

  MyRankingInfo& screen = start();
  EXPECT_NE(game_->frame().findText("About Current Standing"), nullptr);
  // First place now, second place later: the two standings would pay different sums, so the gold
  // tells which of them was used.
  answer("U42", kMeThenAnn);
  screen.entryTouched(0);  // fetched while the others still play
  stepUntilAnswered(1);
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].playerCount, 2);

  answer("U42", kAnnThenMe);
  game_->clock().advance(100.0);  // final now
  game_->step(1);
  // The battle has turned final, but the standing in memory was received before that. Paying on it
  // would reward a place the player has since lost.
  EXPECT_EQ(screen.MyInfo.gold, 5'000) << "neither earlier standing pays";
  stepUntilAnswered(2);  // asked again, unprompted
  // Several frames with a final standing in place: a payment not marked as taken would be repeated
  // on each.
  game_->step(3);
  EXPECT_EQ(server_.received().size(), 2u);
  EXPECT_EQ(game_->frame().findText("About Current Standing"), nullptr);
  expectText(game_->frame(), "   2 / 2 ", {350, 240});
  // The pot counts the 2 players in the standing, not the 10 the battle had room for: 2 x 10,000 =
  // 20,000. Second place takes 20 % in a battle for ten, against 10 % in the two-player battles of
  // the other tests.
  expectText(game_->frame(), " 4000 Golds", {360, 195});  // 20 % of 2 x 10,000
  EXPECT_EQ(screen.MyInfo.gold, 9'000) << "paid once over three frames";
  EXPECT_EQ(savedPlayer().gold, 9'000) << "saved when paid";
  EXPECT_EQ(savedHistory()->Rank[1].prizeTaken, 1);
  const auto prizes = prizesJournaled();
  ASSERT_EQ(prizes.size(), 1u);
  EXPECT_EQ(prizes[0].after - prizes[0].before, 4'000);
  EXPECT_EQ(prizes[0].account, records::Account::Gold);

  screen.menuLobbyCallback();
  EXPECT_EQ(savedPlayer().gold, 9'000);
  game_->step(1);
  EXPECT_NE(game_->layer<BattleMode>(), nullptr) << "at once, without a fade";
}

// A reply belongs to the battle it was asked for, whichever entry is selected when it arrives.
TEST_F(MyRankingInfoTest, AStandingLandsInTheEntryItWasAskedForAndPaysOnlyThatBattle) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 2;
  history->Rank[1] = battle(2, 0, 1'000, 5000.0);
  records::setFieldText(history->Rank[1].uniqueID, "A1");
  history->Rank[2] = battle(2, 0, 30'000, 5000.0);
  records::setFieldText(history->Rank[2].uniqueID, "B2");
  writeHistory(*history);
  answer("A1", kMeThenAnn);  // first in battle A
  answer("B2", kAnnThenMe);  // second in battle B

  MyRankingInfo& screen = start();  // battle B, shown as final, is asked for at once
  screen.entryTouched(0);           // A, then B again before any reply is in
  screen.entryTouched(1);
  // Three requests: B at the start, then A, then B again. B is therefore answered twice and must
  // still be paid once.
  stepUntilAnswered(3);
  game_->step(2);
  const records::_rankingResult& got = screen.RankingInfoResult;
  EXPECT_EQ(records::fieldText(got.Rank[1].Player[0].userID), kMe) << "A's own standing";
  EXPECT_EQ(records::fieldText(got.Rank[2].Player[0].userID), "id-other-1") << "B's own standing";
  EXPECT_EQ(got.Rank[2].prizeTaken, 1);
  // A's standing is in and final, but payment goes with the entry on screen, and that is B.
  EXPECT_EQ(got.Rank[1].prizeTaken, 0) << "A is paid when it is shown";
  EXPECT_EQ(screen.MyInfo.gold, 5'000 + 6'000) << "B: second of two, 10 % of 60,000";

  screen.entryTouched(0);
  // An unpaid entry is asked for again when touched, even with a standing in place, hence a fourth
  // request.
  stepUntilAnswered(4);
  game_->step(2);
  EXPECT_EQ(screen.MyInfo.gold, 5'000 + 6'000 + 1'400) << "A: first of two, 70 % of 2,000";
  EXPECT_EQ(prizesJournaled().size(), 2u);
}

// A reply for an entry that no longer holds its battle (or is paid meanwhile) is dropped.
TEST_F(MyRankingInfoTest, AStandingForAnEntryThatChangedIsDropped) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  // Still running, so the screen asks for nothing by itself and the touch below makes the one
  // request.
  history->Rank[1] = battle(2, 0, 1'000, 100.0);
  writeHistory(*history);
  MyRankingInfo& screen = start();
  screen.entryTouched(0);
  // The request for "U42" is already out. The entry's number still matches when the reply comes,
  // so only a comparison of the identifiers can tell that the battle is another one.
  records::setFieldText(screen.RankingInfoResult.Rank[1].uniqueID, "OTHER");
  engine::LogCapture log;
  stepUntilAnswered(1);
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].playerCount, 0);
  EXPECT_EQ(log.count("no longer holds battle \"U42\"; its standing is dropped"), 1);
}

// A standing without the player's row pays nothing; the entry stays payable.
TEST_F(MyRankingInfoTest, AStandingThatDoesNotListThePlayerPaysNothing) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  history->Rank[1] = battle(2, 0, 1'000, 5000.0);
  writeHistory(*history);
  answer("U42", R"({"a0":7,"a1":"id-a","a2":"Ann","a3":"50","a4":"id-b","a5":"Bob","a6":"9"})");
  engine::LogCapture log;
  MyRankingInfo& screen = start();
  stepUntilAnswered(1);
  game_->step(3);
  // The standing itself is stored and shown; only the payment is held back.
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].playerCount, 2);
  EXPECT_EQ(screen.MyInfo.gold, 5'000);
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].prizeTaken, 0);
  expectText(game_->frame(), " 0 Golds", {360, 195});
  // Place 0 of 2: a player who is not listed has no place, and must not pass for the first.
  expectText(game_->frame(), "   0 / 2 ", {350, 240});
  // Counted after several frames, so the message has to come once and not with each frame.
  EXPECT_EQ(log.count("the standing of entry 1 does not list the player; not paid"), 1);
  EXPECT_TRUE(prizesJournaled().empty());
}

// After the ring has wrapped, every battle it holds is listed newest first, with no empty cell,
// and each cell reaches its own entry; before the wrap the strip is entries 1..count.
TEST_F(MyRankingInfoTest, AfterTheRingWrapsEveryBattleInTheHistoryIsListedNewestFirst) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 3;  // the 23rd battle went to entry 3
  for (int k = 1; k <= 20; ++k) {
    if (k == 7) continue;  // an entry a damaged file left empty
    history->Rank[k] = battle(2, 0, 1'000, 100.0);
    records::setFieldText(history->Rank[k].uniqueID, "U" + std::to_string(k));
  }
  writeHistory(*history);
  MyRankingInfo& screen = start();
  std::vector<int> listed;
  for (int i = 0; i < screen.cellCount(*screen.tableView); ++i)
    listed.push_back(screen.entryOfCell(i));
  const std::vector<int> newestFirst = {3,  2,  1,  20, 19, 18, 17, 16, 15, 14,
                                        13, 12, 11, 10, 9,  8,  6,  5,  4};
  EXPECT_EQ(listed, newestFirst);
  EXPECT_EQ(screen.selectedEntry, 3) << "the newest";
  screen.entryTouched(5);
  EXPECT_EQ(screen.selectedEntry, 18);
  stepUntilAnswered(1);
  EXPECT_EQ(server_.received()[0].params.find("uniqueID")->second, "U18");
  EXPECT_EQ(screen.RankingInfoResult.Rank[18].playerCount, 2);
}

TEST_F(MyRankingInfoTest, BeforeTheRingWrapsTheStripListsEntriesOneToCount) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 4;
  for (int k = 1; k <= 4; ++k) history->Rank[k] = battle(2, 0, 1'000, 100.0);
  writeHistory(*history);
  MyRankingInfo& screen = start();
  ASSERT_EQ(screen.cellCount(*screen.tableView), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.entryOfCell(i), i + 1);
}

TEST_F(MyRankingInfoTest, TouchingAnEntryFetchesItsStandingIntoThatEntry) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 2;
  history->Rank[1] = battle(2, 0, 1'000, 100.0);
  history->Rank[2] = battle(5, 0, 5'000, 100.0);
  // The screen opens on this entry, so without the mark the touch below would send a request and
  // spoil the check for none.
  history->Rank[2].prizeTaken = 1;  // never asked for again
  writeHistory(*history);

  MyRankingInfo& screen = start();
  EXPECT_EQ(screen.selectedEntry, 2);
  EXPECT_EQ(screen.cellCount(*screen.tableView), 2);
  screen.entryTouched(1);
  EXPECT_EQ(screen.selectedEntry, 2);
  EXPECT_TRUE(server_.received().empty());

  // The strip starts at (40, 10) and a cell is 243 x 150, so this is the cell's centre, (161, 85)
  // in whole numbers.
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
  // The player's own row reads "Me", although the server sent "Mine".
  expectText(frame, "Me", {350, 1005});
  expectText(frame, "2nd", {40, 1005});
  expectText(frame, "2 / 2", {130, 1165});
  expectText(frame, "2", {360, 1165});
  // The stored rank counts from 0: 1 here is the second place shown as "2 / 2".
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].myRank, 1);
}

// A final battle whose standing has not arrived shows 0 and stays open; it asks for its standing
// itself, which then pays it.
TEST_F(MyRankingInfoTest, AFinalBattleWithoutAStandingAsksForItBeforePaying) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  history->Rank[1] = battle(2, 0, 1'000, 5000.0);
  writeHistory(*history);

  MyRankingInfo& screen = start();
  // The first frame is drawn before the reply is handled. Marking the entry as taken at this point
  // would lose the prize for good.
  expectText(game_->frame(), " 0 Golds", {360, 195});
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].prizeTaken, 0);
  EXPECT_EQ(screen.MyInfo.gold, 5'000);

  stepUntilAnswered(1);
  game_->step(2);
  EXPECT_EQ(screen.RankingInfoResult.Rank[1].prizeTaken, 1);
  EXPECT_EQ(screen.MyInfo.gold, 5'000 + 200) << "second of two: 10 % of 2,000";
  expectText(game_->frame(), " 200 Golds", {360, 195});
  screen.entryTouched(0);
  game_->step(5);
  EXPECT_EQ(server_.received().size(), 1u) << "a paid entry is not asked for again";
}

// A clock set back before the battle's start shows the standing as provisional and pays nothing;
// once the clock is past the battle's end plus the wait, the prize of the same place is paid.
TEST_F(MyRankingInfoTest, AClockSetBackPaysNothingUntilTheResultIsFinal) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 1;
  history->Rank[1] = battle(2, 0, 1'000, -601.0);  // starts 601 s after the clock
  writeHistory(*history);

  MyRankingInfo& screen = start();
  screen.entryTouched(0);
  stepUntilAnswered(1);
  game_->step(2);
  EXPECT_NE(game_->frame().findText("About Current Standing"), nullptr);
  EXPECT_EQ(screen.MyInfo.gold, 5'000);
  EXPECT_TRUE(prizesJournaled().empty());

  game_->clock().advance(601.0 + 1800.0);
  stepUntilAnswered(2);
  game_->step(2);
  EXPECT_EQ(screen.MyInfo.gold, 5'000 + 200) << "second of two, as with the right clock";
  EXPECT_EQ(prizesJournaled().size(), 1u);
}

TEST_F(MyRankingInfoTest, ADamagedHistoryCountIsBroughtIntoRange) {
  // Entry 20 holds a battle, so it is listed whatever the count says.
  const struct {
    int count;
    int cells;
    // Counts above 20 come down to 20 and select the last entry. A count of -5 becomes 0, which
    // selects entry zero, while the one filled entry still gets its cell.
    int selected;
  } cases[] = {{99, 20, 20}, {-5, 1, 0}, {21, 20, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // The old game has to be gone before the next is made, as there can be one director at a time.
    game_.reset();
    app::testing::GameHarnessOptions options;
    options.engine.clockStart = kNow;
    game_ = std::make_unique<app::testing::GameHarness>(options);
    auto history = std::make_unique<records::_rankingResult>();
    history->count = c.count;
    // Far out of range as well: 99 players exceed the 10 of the battle, and a pot of 2 x
    // 2,000,000,000 would already overflow a 32-bit integer.
    history->Rank[20] = battle(10, 99, 2'000'000'000, 5000.0);
    history->Rank[20].myRank = 77;
    writeHistory(*history);
    MyRankingInfo& screen = start();
    EXPECT_EQ(screen.cellCount(*screen.tableView), c.cells);
    EXPECT_EQ(screen.selectedEntry, c.selected);
    // Draws the selected entry; for the counts 99 and 21 that is the damaged one, whose rank of 77
    // must not be used as an index unchecked.
    game_->step(2);
  }
}

TEST_F(MyRankingInfoTest, TheTopRightAreaLeavesWithoutWritingButAPaidPrizeIsKept) {
  writePlayer(5'000);
  auto history = std::make_unique<records::_rankingResult>();
  history->count = 2;
  history->Rank[1] = battle(2, 0, 1'000, 100.0);
  // The player count is set but no player is filled in, so the prize has to come from the standing
  // fetched at the start.
  history->Rank[2] = battle(2, 2, 1'000, 5000.0);
  records::setFieldText(history->Rank[2].uniqueID, "PAID");
  writeHistory(*history);
  answer("PAID", kMeThenAnn);
  MyRankingInfo& screen = start();
  stepUntilAnswered(1);
  game_->step(2);
  EXPECT_EQ(screen.MyInfo.gold, 6'400) << "70 % of a 2-player pot of 1,000 each";
  // Has to follow the payment: paying writes the history file, and a standing fetched before it
  // would be saved along.
  screen.entryTouched(0);  // a standing fetched, not saved by this way out
  stepUntilAnswered(2);
  // Each point lies on one edge of the area, and edges do not count: x must be between 535 and
  // 635, y between 1145 and 1212. The tap at (536, 1146) further down is the first point inside
  // the lower left corner.
  for (engine::Vec2 edge : {engine::Vec2{535, 1180}, engine::Vec2{635, 1180},
                            engine::Vec2{600, 1145}, engine::Vec2{600, 1212}}) {
    game_->tap(edge);
    // Enough frames for a change of scene to finish, so a wrongly accepted tap would show.
    game_->step(60);
    EXPECT_NE(game_->layer<MyRankingInfo>(), nullptr) << edge.x << "," << edge.y;
  }
  game_->tap({536, 1146});
  game_->step(60);
  EXPECT_NE(game_->layer<BattleMode>(), nullptr);
  EXPECT_EQ(savedPlayer().gold, 6'400);
  EXPECT_EQ(savedHistory()->Rank[2].prizeTaken, 1);
  // Still 0 on file, though the standing had reached the entry in memory: this way out does not
  // write.
  EXPECT_EQ(savedHistory()->Rank[1].playerCount, 0);
}

// The end of the game keeps what the back button would: the standings fetched on this visit reach
// the history file, unless the player already left by the way out that writes nothing.
TEST_F(MyRankingInfoTest, TheEndOfTheGameWritesTheFetchedStandingsUnlessTheScreenWasLeft) {
  const struct {
    const char* what;
    bool leftByTheTopRight;
    std::int32_t savedPlayers;
  } cases[] = {{"on screen", false, 2}, {"left by the top right area", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game_.reset();
    app::testing::GameHarnessOptions options;
    options.engine.clockStart = kNow;
    options.settings.serverUrl = server_.base();
    game_ = std::make_unique<app::testing::GameHarness>(options);
    // The server outlives each round's game and keeps its list of requests, so the wait below
    // counts from here.
    const std::size_t seen = server_.received().size();
    writePlayer(5'000);
    auto history = std::make_unique<records::_rankingResult>();
    history->count = 1;
    history->Rank[1] = battle(2, 0, 1'000, 100.0);  // the others still play
    writeHistory(*history);
    MyRankingInfo& screen = start();
    screen.entryTouched(0);
    stepUntilAnswered(seen + 1);
    ASSERT_EQ(screen.RankingInfoResult.Rank[1].playerCount, 2);
    if (c.leftByTheTopRight) {
      game_->tap({536, 1146});
      // One frame only: the fade has begun but the screen still exists, so the end of the session
      // reaches it and it must remember that it was left.
      game_->step(1);
      ASSERT_TRUE(game_->director().isFading());  // the screen is still up, on its way out
    }

    game_->endSession();
    EXPECT_EQ(savedHistory()->Rank[1].playerCount, c.savedPlayers);
    // The battle is not final, so in both cases the end of the game may save a standing but pays
    // nothing.
    EXPECT_EQ(savedHistory()->Rank[1].prizeTaken, 0);
    EXPECT_EQ(savedPlayer().gold, 5'000);
  }
}

}  // namespace

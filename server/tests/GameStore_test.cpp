// Who sits down in which battle, and how a standing is ordered.

#include "GameStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ServerFixture.h"
#include "StoreEngines.h"

namespace {

using gameserver::GameStore;
using gameserver::SeatRequest;
using gameserver::StoreResult;
using servertest::kStart;

// The seating rules between real players: no simulated ones.
constexpr gameserver::BotSettings kNoBots{false, 5};

// Each test gets a store on a fresh database of the engine it runs for, and a clock that stands
// still until the test moves now_.
class GameStoreTest : public ::testing::TestWithParam<servertest::Engine> {
 public:  // the cases of a table reach in too
  GameStoreTest() {
    gameserver::setLogEnabled(false);
    std::string error;
    // The store reads the time through this lambda, so a change to now_ counts without opening the
    // store again.
    store_ = GameStore::open(
        servertest::freshDatabase(GetParam()), error, [this] { return now_; }, kNoBots);
    EXPECT_NE(store_, nullptr) << error;
  }

  // An endTime of 0 means 1200 s from now_, so the default shifts with the clock; a test that
  // needs the same set-up after moving it must pass a fixed end.
  std::string seat(const std::string& user, std::int64_t symbolType = 1,
                   std::int64_t maxPlayers = 2, std::int64_t endTime = 0) {
    const SeatRequest request{user, symbolType, maxPlayers, endTime ? endTime : now_ + 1200};
    const auto battle = store_->openBattle(request);
    EXPECT_EQ(battle.result, StoreResult::Done);
    EXPECT_EQ(battle.value.size(), GameStore::kUniqueIdLength);
    return battle.value;
  }

  // Declared before store_, so it is set before the store can ask for the time and outlives it.
  std::int64_t now_ = kStart;
  std::unique_ptr<GameStore> store_;
};

TEST_P(GameStoreTest, ANewPlayerJoinsTheOldestBattleThatStillTakesPlayers) {
  struct Case {
    const char* name;
    // Between the first player's seat and the newcomer's request.
    std::function<void(GameStoreTest&, const std::string& battle)> meanwhile;
    std::int64_t symbolType, maxPlayers;
    bool joins;
  };
  // The first player sits at machine 1, size 2, and each row changes at most one thing from there.
  // Age decides at 600 s: at 599 the newcomer joins, although their default end time is 599 s
  // later too; at 600 they get another battle.
  const Case cases[] = {
      {"same machine and size", {}, 1, 2, true},
      {"another machine", {}, 2, 2, false},
      {"another size", {}, 1, 5, false},
      {"a full battle", [](GameStoreTest& t, const std::string&) { t.seat("second"); }, 1, 2,
       false},
      {"opened 599 s ago", [](GameStoreTest& t, const std::string&) { t.now_ += 599; }, 1, 2, true},
      {"opened 600 s ago", [](GameStoreTest& t, const std::string&) { t.now_ += 600; }, 1, 2,
       false},
      {"everyone in it has closed",
       [](GameStoreTest& t, const std::string& battle) {
         // One of the two seats is still free here, so it is the close that keeps the newcomer
         // out.
         EXPECT_EQ(t.store_->endGame({"first", battle, 10}), StoreResult::Done);
       },
       1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // Back to the start, or the 599 s of one row would add to the 600 s of the next.
    now_ = kStart;
    store_ = GameStore::open(
        servertest::freshDatabase(GetParam()), error, [this] { return now_; }, kNoBots);
    ASSERT_NE(store_, nullptr);
    const std::string first = seat("first");
    if (c.meanwhile) c.meanwhile(*this, first);
    const std::string newcomer = seat("newcomer", c.symbolType, c.maxPlayers);
    EXPECT_EQ(newcomer == first, c.joins);
  }
}

TEST_P(GameStoreTest, APlayerHasOneSeatPerBattleAndTheSameSetUpKeepsIt) {
  const std::int64_t end = kStart + 1200;
  const std::string battle = seat("ann", 1, 5, end);
  EXPECT_EQ(seat("ann", 1, 5, end), battle) << "the same set-up sent again";
  // Four of the five seats are still free, so it is not a lack of room that sends her elsewhere.
  EXPECT_NE(seat("ann", 1, 5, end + 100), battle) << "a new set-up never meets itself";
  const auto standing = store_->standing(battle);
  ASSERT_EQ(standing.result, StoreResult::Done);
  EXPECT_EQ(standing.value.size(), 1u);
}

TEST_P(GameStoreTest, AStandingRanksByScoreAndEqualScoresBySeatingOrder) {
  const std::string battle = seat("ann", 1, 10);
  for (const char* user : {"bob", "cid", "dan"}) EXPECT_EQ(seat(user, 1, 10), battle);
  const std::int64_t end = kStart + 1200;
  // Dan reports before bob, the reverse of how they sat down, so their tie at 500 shows that
  // seating decides and not the order of the reports.
  for (const auto& [user, score] : std::initializer_list<std::pair<const char*, int>>{
           {"dan", 500}, {"cid", 800}, {"bob", 500}, {"ann", 20}}) {
    EXPECT_EQ(store_->updateScore({user, battle, score, end, user}).result, StoreResult::Done);
  }
  const auto standing = store_->standing(battle);
  ASSERT_EQ(standing.result, StoreResult::Done);
  const gameserver::Standing expected = {
      {"cid", "cid", 800}, {"bob", "bob", 500}, {"dan", "dan", 500}, {"ann", "ann", 20}};
  EXPECT_EQ(standing.value, expected);
}

TEST_P(GameStoreTest, ScoresOnlyReachASeatThePlayerHas) {
  const std::string battle = seat("ann");
  const std::int64_t end = kStart + 1200;
  EXPECT_EQ(store_->updateScore({"bob", battle, 10, end, "bob"}).result, StoreResult::NotFound);
  EXPECT_EQ(store_->updateScore({"ann", "ffffffffffffffff", 10, end, ""}).result,
            StoreResult::NotFound);
  // The end is one second off the one ann sat down with, kStart + 1200.
  EXPECT_EQ(store_->updateScore({"ann", "", 10, end + 1, ""}).result, StoreResult::NotFound);
  EXPECT_EQ(store_->endGame({"bob", battle, 10}), StoreResult::NotFound);
  // Ann is the only one seated, so front() is her, and the refused reports left her starting
  // score.
  EXPECT_EQ(store_->standing(battle).value.front().score, 0);
}

TINDARELS_ON_EVERY_ENGINE(GameStoreTest);

}  // namespace

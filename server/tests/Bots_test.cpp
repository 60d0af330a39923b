// Simulated opponents: who they are, how their scores grow, and how the store seats them.

#include "Bots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "GameStore.h"
#include "ServerFixture.h"
#include "Sqlite.h"
#include "StoreEngines.h"
#include "machine/logic/SlotTables.h"

namespace {

using gameserver::BotSettings;
using gameserver::GameStore;
using gameserver::SimulatedPlay;
using gameserver::StoreResult;
using servertest::kStart;

TEST(SimulatedPlay, IsAPureFunctionOfItsSeedThatGrowsAndStopsAtTheEndOfPlay) {
  for (int symbolType = 1; symbolType <= 4; ++symbolType) {
    SCOPED_TRACE(symbolType);
    const std::uint64_t seed = gameserver::botSeed("0123456789abcdef", symbolType);
    // Two objects built from the same seed must agree at each step, which shows that no hidden
    // state or shared generator enters the score.
    const SimulatedPlay play(seed, symbolType), again(seed, symbolType);
    std::int64_t last = 0;
    // The range runs 100 s past the 1200 s of play, so the comparison with the last score covers
    // the end as well.
    for (std::int64_t t = 0; t <= 1300; t += 10) {
      const std::int64_t score = play.scoreAfter(t);
      EXPECT_EQ(score, again.scoreAfter(t)) << "at " << t;
      EXPECT_GE(score, last) << "a score never falls (at " << t << " s)";
      last = score;
    }
    EXPECT_EQ(play.scoreAfter(0), 0);
    EXPECT_EQ(play.scoreAfter(-50), 0);
    EXPECT_EQ(play.scoreAfter(5000), play.scoreAfter(1200)) << "final after 1200 s";
    // A neighbouring seed must lead to another final score; otherwise the players of a battle
    // could all end level.
    EXPECT_NE(SimulatedPlay(seed + 1, symbolType).scoreAfter(1200), play.scoreAfter(1200));
  }
  // Machine 9 lies outside the types 1 to 4 used above.
  EXPECT_EQ(SimulatedPlay(7, 9).scoreAfter(1200), 0) << "an unknown machine pays nothing";
}

// Real play on the battle machine: 500 coins give about 80 spin credits, a spin takes its 3 s of
// reels and the player's pauses, and the machine pays back about what it takes.
TEST(SimulatedPlay, PlaysAtThePaceAndReturnOfTheBattleMachine) {
  // The limits below apply to sums or means over 60 seeds, because a single play varies too much.
  // The seeds are fixed, so the outcome is the same on each run.
  constexpr int kPlayers = 60;
  for (int symbolType = 1; symbolType <= 4; ++symbolType) {
    SCOPED_TRACE(symbolType);
    double spins = 0, finalScore = 0, halfway = 0, lastSpin = 0;
    int scatters = 0, treasures = 0;
    for (int i = 0; i < kPlayers; ++i) {
      const SimulatedPlay play(gameserver::botSeed("fedcba9876543210", i), symbolType);
      spins += play.spins();
      finalScore += static_cast<double>(play.scoreAfter(1200));
      halfway += static_cast<double>(play.scoreAfter(600));
      lastSpin += static_cast<double>(play.lastSpinMs()) / 1000;
      scatters += play.freeGames();
      treasures += play.treasureGames();
      // In milliseconds: no spin may come after the 1200 s of a battle.
      EXPECT_LE(play.lastSpinMs(), 1'200'000);
    }
    spins /= kPlayers;
    const double stake = machine::machineInfo(symbolType).maxLines * 1000.0;
    // finalScore is a sum over all players while spins is already a mean, so it is multiplied by
    // kPlayers again. For example, 80 spins at a stake of 20,000 make 96,000,000 for 60 players,
    // and an equal total score gives 1.0.
    const double returned = finalScore / (spins * kPlayers * stake);
    EXPECT_GT(spins, 60);
    EXPECT_LT(spins, 160);
    EXPECT_GT(returned, 0.4) << "score per spin against the stake";
    EXPECT_LT(returned, 1.5);
    // Both sides are sums over the same players, so they compare directly. Even growth would put
    // the halfway score near 0.5; the wide limits allow for lucky wins early or late.
    EXPECT_GT(halfway, 0.4 * finalScore) << "the score grows through the battle";
    EXPECT_LT(halfway, 0.95 * finalScore);
    EXPECT_GT(lastSpin / kPlayers, 500) << "spins spread over the battle";
    // Counted over all 60 players, so a single play may well have no such game.
    EXPECT_GT(scatters, 0);
    EXPECT_GT(treasures, 0);
  }
}

TEST(SimulatedPlayer, NamesAreVariedAndTakenByTheGamesProfileAndIdsLookLikeTheGames) {
  std::set<std::string> names, ids;
  int unnamed = 0;
  constexpr std::int64_t kSeatedAt = 1'766'600'000;
  for (int i = 0; i < 60; ++i) {
    const gameserver::SimulatedPlayer p =
        gameserver::simulatedPlayer(gameserver::botSeed("0011223344556677", i), kSeatedAt);
    // The player is generated twice from the same seed and time, since the store keeps the seed
    // and relies on getting the same person from it.
    EXPECT_EQ(
        p.userId,
        gameserver::simulatedPlayer(gameserver::botSeed("0011223344556677", i), kSeatedAt).userId);
    if (p.userName.empty()) {
      ++unnamed;
    } else {
      EXPECT_GE(p.userName.size(), 5u) << p.userName;
      EXPECT_LE(p.userName.size(), 10u) << p.userName;
      // The parameter is unsigned char because std::isalnum is undefined for negative values,
      // which a plain char may hold.
      EXPECT_TRUE(std::all_of(p.userName.begin(), p.userName.end(), [](unsigned char c) {
        return std::isalnum(c) != 0;
      })) << p.userName;
    }
    names.insert(p.userName);
    ids.insert(p.userId);
    // The game's ID: seconds since 1970 less 10^9, then two digits; installed before the battle.
    ASSERT_EQ(p.userId.size(), 11u) << p.userId;
    EXPECT_TRUE(std::all_of(p.userId.begin(), p.userId.end(),
                            [](unsigned char c) { return std::isdigit(c) != 0; }));
    // The ID 76500000042, for instance, gives 765,000,000 from its first nine digits and so the
    // time 1,765,000,000, a little before kSeatedAt. The length and digit checks come first, so
    // that substr and stoll get what they expect.
    const std::int64_t installed = std::stoll(p.userId.substr(0, 9)) + 1'000'000'000;
    EXPECT_LT(installed, kSeatedAt);
    EXPECT_GT(installed, kSeatedAt - 3 * 365 * 86'400);
  }
  // All unnamed players share one entry in the set. With 19 unnamed it can hold 42 at most, so
  // nearly all names must differ.
  EXPECT_GT(names.size(), 40u);
  // IDs have to be distinct without exception, because a battle holds one seat per ID.
  EXPECT_EQ(ids.size(), 60u);
  EXPECT_GT(unnamed, 0) << "some never registered a name";
  EXPECT_LT(unnamed, 20);
}

// Holds one store and the clock it reads. The store gets a lambda over now_, so a test moves time
// by assigning to now_, with no waiting and no need to open the store again.
class BotStoreTest : public ::testing::Test {
 protected:
  void open(BotSettings bots, const std::string& path) {
    gameserver::setLogEnabled(false);
    std::string error;
    store_ = GameStore::open(
        path, error, [this] { return now_; }, bots);
    // ASSERT_NE may only stand in a function returning void, which is why the helpers below that
    // return a value use EXPECT_EQ.
    ASSERT_NE(store_, nullptr) << error;
  }
  std::string seat(const std::string& user, std::int64_t maxPlayers, std::int64_t symbolType = 2) {
    // The last field is the end of the battle, 1200 s from now. Together with the user, machine
    // and size it identifies the request, so the same call at another time is a new request and
    // not a repeat.
    const auto battle = store_->openBattle({user, symbolType, maxPlayers, now_ + 1200});
    EXPECT_EQ(battle.result, StoreResult::Done);
    return battle.value;
  }
  gameserver::Standing standing(const std::string& battle) {
    const auto s = store_->standing(battle);
    EXPECT_EQ(s.result, StoreResult::Done);
    return s.value;
  }

  std::int64_t now_ = kStart;
  std::unique_ptr<GameStore> store_;
};

// The same on every engine.
class BotEngineTest : public BotStoreTest,
                      public ::testing::WithParamInterface<servertest::Engine> {
 protected:
  // Hides the two-argument open() of the base and hands it a fresh database of the engine under
  // test, so each call starts without battles.
  void open(BotSettings bots) { BotStoreTest::open(bots, servertest::freshDatabase(GetParam())); }
};

// A solo player's battle has its whole field from its opening: the first standing anyone can ask
// lists every seat, and the simulated players' scores run from the battle's start.
TEST_P(BotEngineTest, ABattleOpensWithItsFieldOfSimulatedPlayersPlayingFromItsStart) {
  for (const std::int64_t size : {2, 5, 10}) {
    SCOPED_TRACE(size);
    // Each size gets a new store on a fresh database; the player would otherwise already have
    // seats from the round before.
    open({true, 60});
    const std::string battle = seat("70000000012", size);
    const gameserver::Standing first = standing(battle);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(size)) << "asked in the second it opened";
    std::set<std::string> ids;
    for (const auto& row : first) ids.insert(row.userId);
    EXPECT_EQ(ids.size(), first.size()) << "one seat each";
    EXPECT_TRUE(ids.count("70000000012"));

    // Their play began with the battle: at its end (1200 s on) every score is final.
    now_ = kStart + 1200;
    // The scores at 1200 s and at 5000 s must match. Had a simulated player started later than the
    // battle, its score could still grow after 1200 s.
    const gameserver::Standing atTheEnd = standing(battle);
    now_ = kStart + 5000;
    EXPECT_EQ(standing(battle), atTheEnd);
    now_ = kStart;
  }
}

TEST_P(BotEngineTest, AStandingTenSecondsInListsAFullFieldScoredFromTheStart) {
  open({true, 60});
  const std::string battle = seat("70000000012", 5, 3);
  now_ += 10;
  const gameserver::Standing field = standing(battle);
  ASSERT_EQ(field.size(), 5u);
  // Each simulated score is the one its seed reaches after 10 s of play.
  for (const auto& row : field) {
    // The real player has reported nothing, so there is no computed score to compare with.
    if (row.userId == "70000000012") continue;
    bool known = false;
    // The real player was seated first, which leaves ordinals 1 to 4 for the simulated ones. The
    // test rebuilds each from the battle's identifier and looks for the matching ID, since the
    // standing does not show the ordinal.
    for (int ordinal = 1; ordinal < 5 && !known; ++ordinal) {
      const std::uint64_t seed = gameserver::botSeed(battle, ordinal);
      if (gameserver::simulatedPlayer(seed, kStart).userId != row.userId) continue;
      known = true;
      EXPECT_EQ(row.score, SimulatedPlay(seed, 3).scoreAfter(10)) << row.userId;
    }
    EXPECT_TRUE(known) << row.userId;
  }
}

// Friends who start the same battle a little apart meet: the second takes the seat of the
// simulated player seated last, and the standing shows both.
TEST_P(BotEngineTest, ASecondPlayerWithinTheJoinWindowTakesASimulatedPlayersSeat) {
  open({true, 60});
  const std::string battle = seat("70000000012", 5);
  const gameserver::Standing before = standing(battle);
  now_ += 30;
  EXPECT_EQ(seat("70000000034", 5), battle) << "30 s apart: the same battle";
  const gameserver::Standing together = standing(battle);
  ASSERT_EQ(together.size(), 5u);
  int real = 0;
  for (const auto& row : together) {
    real += row.userId == "70000000012" || row.userId == "70000000034" ? 1 : 0;
  }
  EXPECT_EQ(real, 2) << "with 3 simulated players";
  int kept = 0;
  // Counts the IDs found in both standings. Before there were 1 real and 4 simulated players,
  // afterwards 2 and 3, so the first player and three simulated ones remain: 4.
  for (const auto& row : before) {
    for (const auto& now : together) kept += now.userId == row.userId ? 1 : 0;
  }
  EXPECT_EQ(kept, 4) << "one simulated player left, the others stay";

  EXPECT_EQ(seat("70000000056", 5), battle) << "a third friend too";
  // Now 61 s after the opening and past the window of 60, so the simulated players still in the
  // first battle no longer make room.
  now_ += 31;
  EXPECT_NE(seat("70000000078", 5), battle) << "after the join window: a battle of its own";
}

TEST_P(BotEngineTest, StandingsAgreeAtOneMomentGrowWithTheClockAndAreFinalAfterThePlay) {
  open({true, 60});
  const std::string battle = seat("70000000012", 5, 3);
  // Five seconds in, play has barely begun, which leaves room for the total to grow by the next
  // reading.
  now_ += 5;
  const gameserver::Standing first = standing(battle);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(standing(battle), first) << "asked again at the same moment";

  // The real player never scores here, so any rise in the sum comes from the simulated players.
  // The sum is used because a single one of them might win nothing in the interval.
  auto total = [](const gameserver::Standing& s) {
    std::int64_t sum = 0;
    for (const auto& row : s) sum += row.score;
    return sum;
  };
  now_ += 300;
  const gameserver::Standing later = standing(battle);
  EXPECT_GT(total(later), total(first)) << "the simulated players play on";
  // Rows must come with the highest score first; equal scores are allowed.
  for (std::size_t i = 1; i < later.size(); ++i) EXPECT_GE(later[i - 1].score, later[i].score);

  // The end of play exactly, so the reading taken here must already be the final one. The report
  // sent at the end of the test carries score 0 and an empty name, which is what the seat holds,
  // and so leaves the standing as it was.
  now_ = kStart + 1200;
  const gameserver::Standing final = standing(battle);
  now_ += 3 * 3600;
  EXPECT_EQ(standing(battle), final) << "a final standing never changes";

  // The player's own report is answered with the same standing.
  EXPECT_EQ(store_->updateScore({"70000000012", battle, 0, kStart + 1200, ""}).value, final);
}

TEST_P(BotEngineTest, WithoutBotsSeatsStayEmptyAndRealPlayersJoinAsBefore) {
  open({false, 60});
  const std::string battle = seat("70000000012", 5);
  // Two minutes pass, more than the 60 in the settings, and the second player still gets in: with
  // bots off that window does not apply.
  now_ += 120;
  EXPECT_EQ(standing(battle).size(), 1u);
  EXPECT_EQ(seat("70000000034", 5), battle);
  now_ += 3600;
  EXPECT_EQ(standing(battle).size(), 2u);
}

// A clock set back before a battle's opening seats nobody and unseats nobody: the field is the
// one of its opening, its simulated players at 0 until their play begins.
TEST_P(BotEngineTest, AClockSetBackChangesNeitherTheFieldNorItsOrder) {
  open({true, 60});
  const std::string battle = seat("70000000012", 2);
  const gameserver::Standing opened = standing(battle);
  ASSERT_EQ(opened.size(), 2u);
  // Some ten minutes before the opening, which makes the elapsed play time negative; scoreAfter()
  // gives 0 for that.
  now_ = kStart - 601;
  const gameserver::Standing back = standing(battle);
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].userId, opened[i].userId);
    EXPECT_EQ(back[i].score, 0);
  }
}

TEST_F(BotStoreTest, SimulatedSeatsAreMarkedInTheDatabaseAndTakeNoRequests) {
  servertest::TempFolder folder;
  const std::string path = folder.file("game.db");
  // A named file rather than a fresh engine database, because the test later opens the same file
  // itself to read the columns a standing does not show.
  open({true, 60}, path);
  const std::string battle = seat("70000000012", 5);
  now_ += 5;
  const gameserver::Standing field = standing(battle);
  ASSERT_EQ(field.size(), 5u);
  const auto bot = std::find_if(field.begin(), field.end(),
                                [](const auto& row) { return row.userId != "70000000012"; });
  ASSERT_NE(bot, field.end());
  // The score is far beyond anything five seconds could bring, yet the answer is NotFound and not
  // Implausible: the seat lookup passes over simulated seats before any score is judged.
  EXPECT_EQ(store_->updateScore({bot->userId, battle, 99'999'999, 0, "x"}).result,
            StoreResult::NotFound);
  EXPECT_EQ(store_->endGame({bot->userId, battle, 99'999'999}), StoreResult::NotFound);
  EXPECT_EQ(standing(battle), field) << "nothing was written into a simulated seat";
  // Closes the store's connection before the test opens its own on the file.
  store_.reset();

  std::string error;
  const auto db = gameserver::Database::open(path, error);
  ASSERT_NE(db, nullptr) << error;
  gameserver::Statement count(
      *db,
      "SELECT SUM(s.simulated), COUNT(*), MIN(s.seated_at), MAX(s.seated_at), "
      "MAX(b.opened_at) FROM seats s JOIN battles b ON b.id = s.battle_id");
  ASSERT_EQ(count.step(), gameserver::Statement::Step::Row);
  EXPECT_EQ(count.integer(0), 4);
  EXPECT_EQ(count.integer(1), 5);
  // The earliest and the latest seating time both equal the opening, so all five do, although the
  // standing was asked for 5 s later.
  EXPECT_EQ(count.integer(2), count.integer(4)) << "every seat taken as the battle opened";
  EXPECT_EQ(count.integer(3), count.integer(4));
}

// A database of the first server (no schema version) opens with its battles and seats.
TEST_F(BotStoreTest, ADatabaseOfTheFirstFormIsMovedUpWithItsBattles) {
  servertest::TempFolder folder;
  const std::string path = folder.file("old.db");
  {
    // The block closes this connection before the store opens the file. The tables lack the
    // columns of later versions and no user_version is set, so it reads as 0.
    std::string error;
    const auto db = gameserver::Database::open(path, error);
    ASSERT_NE(db, nullptr) << error;
    ASSERT_TRUE(db->execute(R"sql(
CREATE TABLE users (user_id TEXT PRIMARY KEY, user_name TEXT NOT NULL DEFAULT '',
  user_sex INTEGER NOT NULL DEFAULT 0, birth_year TEXT NOT NULL DEFAULT '',
  coin INTEGER NOT NULL DEFAULT 0, gold INTEGER NOT NULL DEFAULT 0,
  bought INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE battles (id INTEGER PRIMARY KEY, unique_id TEXT NOT NULL UNIQUE,
  symbol_type INTEGER NOT NULL, max_players INTEGER NOT NULL, opened_at INTEGER NOT NULL);
CREATE TABLE seats (id INTEGER PRIMARY KEY, battle_id INTEGER NOT NULL REFERENCES battles (id),
  user_id TEXT NOT NULL, user_name TEXT NOT NULL DEFAULT '', score INTEGER NOT NULL DEFAULT 0,
  user_start_time INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0, UNIQUE (battle_id, user_id));
INSERT INTO battles VALUES (1, '00000000000000aa', 1, 2, 1000);
INSERT INTO seats VALUES (1, 1, 'ann', 'Annie', 1234, 2200, 1);
)sql"));
  }
  open({true, 60}, path);
  // The battle has one of its two seats taken and was opened at time 1000, long before the clock
  // of the test. Asking for its standing fills the free seat with a player whose play is already
  // over.
  const gameserver::Standing s = standing("00000000000000aa");
  ASSERT_EQ(s.size(), 2u) << "the old battle, filled with a simulated player";
  // The simulated player may rank above or below 1234, so the check picks ann's row from whichever
  // end it is at.
  EXPECT_EQ(s.front().userId == "ann" ? s.front() : s.back(),
            (gameserver::StandingRow{"ann", "Annie", 1234}));
  store_.reset();
  // The stored version now stops the steps from running again; adding the same columns twice would
  // fail. The standing must also match, so the simulated player was kept and not drawn anew.
  open({true, 60}, path);  // a second start finds it up to date
  EXPECT_EQ(standing("00000000000000aa"), s);
}

// Two stores on one PostgreSQL database stand for two server processes: whichever seats the
// simulated players, both give the same standing at the same moment.
TEST(BotsOnOneDatabase, TwoProcessesComputeTheSameStanding) {
  gameserver::setLogEnabled(false);
  const std::string database = servertest::freshDatabase(servertest::Engine::Postgres);
  std::int64_t now = kStart;
  std::string error;
  // Both stores read the same variable through a reference, so they are always asked at the same
  // moment.
  const auto first = GameStore::open(database, error, [&] { return now; }, {true, 60});
  ASSERT_NE(first, nullptr) << error;
  const auto second = GameStore::open(database, error, [&] { return now; }, {true, 60});
  ASSERT_NE(second, nullptr) << error;
  const auto battle = first->openBattle({"70000000012", 4, 10, kStart + 1200});
  ASSERT_EQ(battle.result, StoreResult::Done);
  // A moment in the middle of play, when the scores depend on the clock; the check after 2000 s
  // more covers the final ones.
  now += 400;
  const auto seenBySecond = second->standing(battle.value);  // the second seats them
  const auto seenByFirst = first->standing(battle.value);
  ASSERT_EQ(seenBySecond.value.size(), 10u);
  EXPECT_EQ(seenByFirst.value, seenBySecond.value);
  now += 2000;
  EXPECT_EQ(first->standing(battle.value).value, second->standing(battle.value).value);
}

// TEST_P cases run only once their suite is instantiated with parameters. The TEST_F cases of
// BotStoreTest do not need this.
TINDARELS_ON_EVERY_ENGINE(BotEngineTest);

}  // namespace

// The game-server endpoints against the real server, spoken to by the game's own request
// builders and read by the game's own reply handlers, so that client and server agree.

#include "GameServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <limits>
#include <string>
#include <vector>

#include "ScoreBound.h"
#include "ServerFixture.h"
#include "StoreEngines.h"
#include "engine/io/Json.h"
#include "protocol/GameReplies.h"
#include "protocol/GameRequests.h"
#include "records/Bounds.h"
#include "records/FieldText.h"
#include "records/Records.h"

namespace {

using servertest::kStart;
using servertest::ServerTest;

// One player of the game as the battle machine holds them: the player record, the battle record
// and the live standing the replies fill.
struct Player {
  // The constructor sets just identity, coins and gold. A test that needs a sex or birth year
  // fills it in here before it builds the profile request.
  records::_filetag info{};
  records::_Battletag battle{};
  records::RankingInfo live{};

  Player(const std::string& id, const std::string& name) {
    records::setFieldText(info.userID, id);
    records::setFieldText(info.userName, name);
    info.coin = 500;
    info.gold = 5000;
  }

  // The battle set-up of the battle machine: machine, size, end of play, status 1.
  void setUp(int symbolType, int maxPlayers, std::uint32_t endTime) {
    // Clearing the whole record drops the identifier of an earlier battle, so a non-empty uniqueID
    // after open() can only have come from the server's reply.
    battle = {};
    records::setFieldText(battle.userID, records::fieldText(info.userID));
    battle.SymbolType = symbolType;
    battle.maxPlayers = maxPlayers;
    // Despite its name, userStartTime carries the end of play. It also finds the seat when the
    // battle's identifier is lost, so it has to stay the same through a battle.
    battle.userStartTime = endTime;
    battle.status = static_cast<int>(protocol::BattleStatus::Open);
  }
};

// One line of a standing as text. Equality compares all three strings, so a score must match digit
// for digit, and the stream operator makes a failed comparison print as 70000000012/Annie/900.
struct Row {
  std::string userId, userName, score;
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.userId << "/" << r.userName << "/" << r.score;
  }
};

// Copies the filled rows into strings of their own, in the order the standing holds them.
// finalStanding() relies on the copies, because the record it reads is a local that is gone once
// it returns.
std::vector<Row> rowsOf(const records::RankingInfo& standing) {
  std::vector<Row> rows;
  // playerCount is filled from a reply, so the loop is also bounded by kStandingRows and a larger
  // count cannot make it read past the rows. Player is indexed from 0, unlike history.Rank, which
  // finalStanding() uses from 1.
  for (int r = 0; r < standing.playerCount && r < records::kStandingRows; ++r) {
    const records::RankingPlayer& p = standing.Player[r];
    rows.push_back({std::string(records::fieldText(p.userID)),
                    std::string(records::fieldText(p.userName)),
                    std::string(records::fieldText(p.score))});
  }
  return rows;
}

// Each test plays the client by hand: setUp() fills a battle record, open() obtains its
// identifier, report() and close() send scores, and finalStanding() asks for the ranking. The
// server, store, clock and fetch come from ServerTest; the parameter picks the database engine
// underneath.
class GameServerTest : public ServerTest, public ::testing::WithParamInterface<servertest::Engine> {
 protected:
  // SQLite keeps the base fixture's own database; the other engines get one from freshDatabase().
  std::string newDatabase() override {
    return GetParam() == servertest::Engine::Sqlite ? ServerTest::newDatabase()
                                                    : servertest::freshDatabase(GetParam());
  }

  // The battle machine's getClicked(status) and onGetFinished.
  engine::HttpResponse battleRequest(Player& p, protocol::BattleStatus status) {
    // The status goes into the record first, because the URL is built from it and the reply
    // handler is given the same record. It stays there until the next request changes it.
    p.battle.status = static_cast<int>(status);
    const auto url = protocol::battleRequestUrl(base_, p.battle, p.info, p.battle.status);
    // GoogleTest's ASSERT macros work only in functions returning void, so a missing URL is
    // recorded with EXPECT, and value_or keeps the next line from reading an empty optional.
    EXPECT_TRUE(url);
    engine::HttpResponse reply = fetch(url.value_or(""));
    // The handler runs for refusals too, as it would in the game. The reply is then returned, so a
    // test that expects a 404 or 500 can check the code itself.
    protocol::onBattleReply(&reply, p.battle, p.live);
    return reply;
  }
  // Needs setUp() first. The identifier the reply leaves in the record is what later requests use
  // to name the battle.
  void open(Player& p) {
    EXPECT_EQ(battleRequest(p, protocol::BattleStatus::Open).statusCode, 200);
    EXPECT_FALSE(records::fieldText(p.battle.uniqueID).empty()) << "the battle's identifier";
  }
  // The gold field carries the score of a battle. Afterwards p.live holds the standing the server
  // answered with, so a test can also call this on a closed seat just to read the standing again.
  void report(Player& p, int score) {
    p.battle.gold = score;
    EXPECT_EQ(battleRequest(p, protocol::BattleStatus::Score).statusCode, 200);
  }
  // The score sent here becomes the final one, even when it is lower than the last report.
  void close(Player& p, int score) {
    p.battle.gold = score;
    EXPECT_EQ(battleRequest(p, protocol::BattleStatus::Close).statusCode, 200);
  }
  // The ranking screen's getClicked(4) and onGetFinished for the closed battle of `p`.
  std::vector<Row> finalStanding(const Player& p) {
    // Builds a one-entry history from the player's identifiers alone, so nothing already in p.live
    // can leak into the result. It does not require the battle to be closed; the names test calls
    // it while the seats are still open.
    records::_rankingResult history{};
    history.count = 1;
    // Entries are addressed from 1, matching the index given to the URL builder and the reply
    // handler. As a reference, entry sees what the handler writes into history.
    records::RankingInfo& entry = history.Rank[1];
    records::setFieldText(entry.userID, records::fieldText(p.battle.userID));
    records::setFieldText(entry.uniqueID, records::fieldText(p.battle.uniqueID));
    const auto url = protocol::rankingResultUrl(base_, history, 1);
    EXPECT_TRUE(url);
    engine::HttpResponse reply = fetch(url.value_or(""));
    EXPECT_EQ(reply.statusCode, 200) << body(reply);
    protocol::onRankingReply(&reply, history, 1);
    return rowsOf(entry);
  }
};

// The game in a web page served from elsewhere reads every reply, refusals and files included.
TEST_P(GameServerTest, APageOfAnyOriginMayReadTheReplies) {
  // A plain HTTP client is used here because the check is on a response header rather than on what
  // the game's handlers read.
  httplib::Client client(base_);
  for (const char* path :
       {"/Tindarels/userInfo.php?status=1&userID=7000000001&Coin=1&Gold=2"
        "&BuyMoney=0",
        "/Tindarels/userInfo.php?status=9", "/nothing.php", "/xe/ad/tindarels/adv_96.txt"}) {
    const httplib::Result reply = client.Get(path);
    // The result is empty when no response arrived at all, so it must be checked before the header
    // is read.
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->get_header_value("Access-Control-Allow-Origin"), "*") << path;
  }
}

TEST_P(GameServerTest, AccountAndProfileReportsAreStoredAndAnsweredWithTheTotals) {
  Player ann("70000000012", "Annie");
  const auto account = protocol::userInfoUrl(base_, ann.info, 1, 0);
  ASSERT_TRUE(account);
  const engine::HttpResponse first = fetch(*account);
  ASSERT_EQ(first.statusCode, 200) << body(first);
  const auto reply = protocol::openGameReply(&first);
  ASSERT_TRUE(reply && reply->isObject());
  // In the game's reply a0 is read as a number, while the coin and gold totals in a1 and a2 are
  // read as text.
  EXPECT_EQ(reply->integer("a0"), 1);
  EXPECT_EQ(reply->text("a1"), "500");
  EXPECT_EQ(reply->text("a2"), "5000");

  ann.info.userSex = 2;
  records::setFieldText(ann.info.birthYear, "1990");
  const auto profile = protocol::userInfoUrl(base_, ann.info, 2, 0);
  ASSERT_TRUE(profile);
  const engine::HttpResponse second = fetch(*profile);
  ASSERT_EQ(second.statusCode, 200) << body(second);
  EXPECT_EQ(protocol::openGameReply(&second)->text("a2"), "5000") << "the stored totals";

  // Reading the store directly shows that the values were kept and not merely echoed in the
  // replies.
  const auto totals = store_->totals("70000000012");
  ASSERT_EQ(totals.result, gameserver::StoreResult::Done);
  EXPECT_EQ(totals.value.coin, 500);
  EXPECT_EQ(totals.value.gold, 5000);
  EXPECT_EQ(totals.value.userName, "Annie");
}

// Covers seating, live order and closing. Each player opens 30 later than the one before with an
// end time 30 later, so all three have the same time left. Bob still lands in Annie's battle, so
// end times need not be equal to share one; the third player is turned away only because both
// seats are taken.
TEST_P(GameServerTest, ATwoPlayerBattleFromOpeningToTheFinalStanding) {
  Player ann("70000000012", "Annie"), bob("70000000034", "Bobby"), cid("70000000056", "Cidre");
  const std::uint32_t end = kStart + 1200;
  ann.setUp(1, 2, end);
  bob.setUp(1, 2, end + 30);
  cid.setUp(1, 2, end + 60);
  open(ann);
  now_ += 30;
  open(bob);
  now_ += 30;
  open(cid);
  EXPECT_EQ(records::fieldText(bob.battle.uniqueID), records::fieldText(ann.battle.uniqueID))
      << "the second player joins the open battle";
  EXPECT_NE(records::fieldText(cid.battle.uniqueID), records::fieldText(ann.battle.uniqueID))
      << "a full battle takes nobody more";

  // Back from a bonus game, each report answers the live standing, highest score first.
  report(ann, 900);
  EXPECT_EQ(ann.live.playerCount, 2);
  // Bobby has a seat but has not reported yet, so his row shows an empty name and a score of 0.
  // His name appears with his own report below.
  EXPECT_EQ(rowsOf(ann.live),
            (std::vector<Row>{{"70000000012", "Annie", "900"}, {"70000000034", "", "0"}}));
  report(bob, 1200);
  EXPECT_EQ(rowsOf(bob.live),
            (std::vector<Row>{{"70000000034", "Bobby", "1200"}, {"70000000012", "Annie", "900"}}));

  // The capture begins just before the first close, so the message looked for cannot stem from the
  // opening or the earlier reports.
  engine::LogCapture log;
  // Annie goes from 900 to 950 and Bobby from 1200 down to 1100: the closing score replaces the
  // reported one, and the higher of the two is not kept.
  close(ann, 950);
  EXPECT_TRUE(log.contains("a0 : closed"));
  close(bob, 1100);

  // A closed seat keeps its final score, whatever is reported after.
  report(ann, 5000);
  // The same rows are expected from the reply to the late report of 5000 and from the ranking
  // request of both players.
  const std::vector<Row> final = {{"70000000034", "Bobby", "1100"},
                                  {"70000000012", "Annie", "950"}};
  EXPECT_EQ(rowsOf(ann.live), final);
  EXPECT_EQ(finalStanding(ann), final);
  EXPECT_EQ(finalStanding(bob), final);
}

// The game's own live standing and ranking screen read simulated players as players: IDs,
// names and scores in the usual layout, nothing that tells them apart.
TEST_P(GameServerTest, ABattleOfFiveFillsWithFourSimulatedPlayersTheGameReadsAsPlayers) {
  // The setting has to be in place before startServer(), which brings up the server this test
  // talks to.
  bots_ = {true, 60};
  startServer();
  Player ann("70000000012", "Annie");
  ann.setUp(2, 5, kStart + 1200);
  open(ann);
  // The clock moves in one jump with no request in between, and the next report must already find
  // the four other seats filled.
  now_ += 200;
  report(ann, 40'000);
  ASSERT_EQ(ann.live.playerCount, 5);
  const std::vector<Row> live = rowsOf(ann.live);
  // Everyone but Annie is checked for shape only, as names and scores are not fixed. An empty name
  // is allowed because a real player who has not reported yet has one too.
  int others = 0;
  for (const Row& row : live) {
    if (row.userId == "70000000012") continue;
    ++others;
    EXPECT_EQ(row.score.find_first_not_of("0123456789"), std::string::npos) << row;
    EXPECT_TRUE(row.userName.empty() || row.userName.size() >= 5) << row;
  }
  EXPECT_EQ(others, 4);

  close(ann, 45'000);
  // This is 600 past the end of play at kStart + 1200. The standing is read, the clock moves
  // another 600, and the second reading must be identical: simulated scores no longer change once
  // the battle is over.
  now_ = kStart + 1800;
  const std::vector<Row> final = finalStanding(ann);
  EXPECT_EQ(final.size(), 5u);
  now_ += 600;
  EXPECT_EQ(finalStanding(ann), final);
}

TEST_P(GameServerTest, NamesWithQuotesAndSqlAreStoredAndReturnedUnchanged) {
  // The names mix SQL quoting and comment marks, the URL's own separators and escapes, and bytes
  // outside ASCII. A new entry must fit in 35 bytes, or the server refuses it, and the list must
  // not exceed ten names, because all players are meant to share one battle of ten.
  const std::vector<std::string> names = {
      "x'); DROP TABLE--", "\"Bob\" 'O'Neil'", "a&gold=99&status=4",
      "100% + %00 = ?",    "\\'; --\\\\",      "\xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x8E\xB0",
      "' OR '1'='1",
  };
  std::vector<Player> players;
  for (std::size_t i = 0; i < names.size(); ++i) {
    players.emplace_back("7000000010" + std::to_string(i), names[i]);
  }
  std::vector<Row> expected;
  for (std::size_t i = 0; i < players.size(); ++i) {
    Player& p = players[i];
    // The profile is stored and read back first, so a name damaged there is told apart from one
    // damaged in the battle.
    const auto profile = protocol::userInfoUrl(base_, p.info, 2, 0);
    ASSERT_EQ(fetch(profile.value_or("")).statusCode, 200);
    EXPECT_EQ(store_->totals(std::string(records::fieldText(p.info.userID))).value.userName,
              names[i]);
    p.setUp(3, 10, kStart + 1200);
    open(p);
    // Scores fall with the index: with seven names the first player gets 700 and the last 100. The
    // standing is sorted highest first, so expected can be built in the order of the loop.
    report(p, 100 * static_cast<int>(players.size() - i));
    expected.push_back({std::string(records::fieldText(p.info.userID)), names[i],
                        std::to_string(100 * (players.size() - i))});
  }
  // Only the last player's reply was sent after everyone had reported; the earlier ones lack the
  // names and scores still to come.
  EXPECT_EQ(rowsOf(players.back().live), expected) << "every name as it was typed";
  EXPECT_EQ(finalStanding(players.front()), expected) << "and the tables are all still there";
}

TEST_P(GameServerTest, ALostBattleIdentifierStillFindsTheSeatByItsEndTimeButNamesNoStanding) {
  Player ann("70000000012", "Annie");
  ann.setUp(2, 5, kStart + 1200);
  open(ann);
  // The reply to the opening never arrived: every later request carries an empty identifier.
  records::setFieldText(ann.battle.uniqueID, "");
  // With the identifier empty, the player's ID and end time are what is left to name the seat.
  report(ann, 700);
  EXPECT_EQ(rowsOf(ann.live), (std::vector<Row>{{"70000000012", "Annie", "700"}}))
      << "the seat of this player and end time";

  ann.battle.gold = 800;
  EXPECT_EQ(battleRequest(ann, protocol::BattleStatus::Close).statusCode, 200)
      << "the close names the seat by its end time";
  report(ann, 900);
  EXPECT_EQ(rowsOf(ann.live), (std::vector<Row>{{"70000000012", "Annie", "800"}}))
      << "a closed seat keeps its final score";
  // The end time must match exactly; one more than the seat's is already a 404.
  ann.battle.userStartTime += 1;
  EXPECT_EQ(battleRequest(ann, protocol::BattleStatus::Close).statusCode, 404)
      << "no seat of that end time";
  // The ranking request names a battle by its identifier alone, so an empty one cannot be
  // resolved. The second value is well formed, within the limit of 19 characters, but belongs to
  // no battle; both give a 404, not the 400 of a malformed request.
  records::_rankingResult history{};
  records::setFieldText(history.Rank[1].userID, "70000000012");
  EXPECT_EQ(fetch(*protocol::rankingResultUrl(base_, history, 1)).statusCode, 404);
  records::setFieldText(history.Rank[1].uniqueID, "0123456789abcdef");
  EXPECT_EQ(fetch(*protocol::rankingResultUrl(base_, history, 1)).statusCode, 404);
}

// The seam the game's fault tests use: an injected answer replaces the request, which changes
// nothing; without one the same request is served.
TEST_P(GameServerTest, AnInjectedFaultIsAnsweredInPlaceOfTheRequest) {
  Player ann("70000000012", "Annie");
  ann.setUp(2, 2, kStart + 1200);
  open(ann);
  report(ann, 300);
  // The function is asked with the request's path: a returned fault is sent as the answer, and
  // nullopt lets the request through. Close requests go to endGame.php and score reports to
  // updateScore.php.
  server_->setFaultInjector(
      [](const std::string& path) -> std::optional<gameserver::GameServer::InjectedFault> {
        if (path == "/Tindarels/endGame.php") return gameserver::GameServer::InjectedFault{404};
        if (path == "/Tindarels/updateScore.php") {
          return gameserver::GameServer::InjectedFault{500, std::chrono::milliseconds(50)};
        }
        return std::nullopt;
      });
  ann.battle.gold = 900;
  EXPECT_EQ(battleRequest(ann, protocol::BattleStatus::Close).statusCode, 404);
  EXPECT_EQ(battleRequest(ann, protocol::BattleStatus::Score).statusCode, 500);
  // An empty function removes the injector, so the next report reaches the real endpoint.
  server_->setFaultInjector({});
  // Had the refused close of 900 taken effect, the seat would be final and this report would
  // answer 900. Seeing 400 proves that neither refused request changed it.
  report(ann, 400);
  EXPECT_EQ(rowsOf(ann.live), (std::vector<Row>{{"70000000012", "Annie", "400"}}))
      << "the refused close left the seat open";
}

TEST_P(GameServerTest, BattlesAndPlayersOutliveARestart) {
  Player ann("70000000012", "Annie");
  ann.setUp(4, 2, kStart + 1200);
  open(ann);
  report(ann, 321);
  // Ann's client record is kept across the restart, so the next report carries an identifier given
  // out before it, and the seat has to be found from what the database holds.
  startServer();
  report(ann, 654);
  EXPECT_EQ(rowsOf(ann.live), (std::vector<Row>{{"70000000012", "Annie", "654"}}));
}

// Requests the game never builds: each is refused with a 400 and a reason, and nothing is stored.
TEST_P(GameServerTest, MalformedRequestsAreRefusedWithA400AndAJsonReason) {
  struct Case {
    const char* query;
    const char* reason;  // a fragment of the error text
  };
  // Many values sit one step past a limit: 2147483648 for a signed and 4294967296 for an unsigned
  // 32-bit number, 256 for userSex, a 20-character ID where 19 fit, a 36-character name where 35
  // fit. A sign, space or exponent is "not a decimal", but -5 and -1 parse and are "out of range".
  // The twenty-digit gold is also "not a decimal", as it does not fit in 64 bits.
  const Case cases[] = {
      {"userInfo.php", "missing status"},
      {"userInfo.php?status=1&Coin=1&Gold=1&BuyMoney=0", "missing userID"},
      {"userInfo.php?userID=&Coin=1&Gold=1&BuyMoney=0&status=1", "userID is empty"},
      {"userInfo.php?userID=12345678901234567890&Coin=1&Gold=1&BuyMoney=0&status=1",
       "userID is longer than 19"},
      {"userInfo.php?userID=a&Coin=1&Gold=1&BuyMoney=-5&status=1", "BuyMoney is out of range"},
      {"userInfo.php?userID=a&Coin=1&Gold=2147483648&BuyMoney=0&status=1", "Gold is out of range"},
      {"userInfo.php?userID=a&Coin=1e3&Gold=1&BuyMoney=0&status=1", "Coin is not a decimal"},
      {"userInfo.php?userID=a&Coin=+1&Gold=1&BuyMoney=0&status=1", "Coin is not a decimal"},
      {"userInfo.php?userID=a&Coin=%201&Gold=1&BuyMoney=0&status=1", "Coin is not a decimal"},
      {"userInfo.php?userID=a&Coin=&Gold=1&BuyMoney=0&status=1", "Coin is not a decimal"},
      {"userInfo.php?userID=a&userName=b&userSex=256&birthYear=1990&status=2",
       "userSex is out of range"},
      {"userInfo.php?userID=a&userName=b&userSex=1&birthYear=19900&status=2",
       "birthYear is longer than 4"},
      {"userInfo.php?userID=a&userName=b%00c&userSex=1&birthYear=1990&status=2",
       "userName is not clean"},
      {"userInfo.php?userID=a&userName=%FF%FE&userSex=1&birthYear=1990&status=2",
       "userName is not clean"},
      {"userInfo.php?userID=a&userName=b&userSex=1&birthYear=1990&status=7", "status must be"},
      {"InsertScore.php?userID=a&symbolType=1&maxPlayers=2&userStartTime=5&status=2",
       "status must be one of 1"},
      {"InsertScore.php?userID=a&symbolType=5&maxPlayers=2&userStartTime=5&status=1",
       "symbolType is out of range"},
      {"InsertScore.php?userID=a&symbolType=1&maxPlayers=3&userStartTime=5&status=1",
       "maxPlayers must be one of 2, 5, 10"},
      {"InsertScore.php?userID=a&symbolType=1&maxPlayers=2&userStartTime=-1&status=1",
       "userStartTime is out of range"},
      {"InsertScore.php?userID=a&symbolType=1&maxPlayers=2&userStartTime=4294967296&status=1",
       "userStartTime is out of range"},
      {"InsertScore.php?userID=a&userID=b&symbolType=1&maxPlayers=2&userStartTime=5&status=1",
       "userID is given more than once"},
      {"updateScore.php?userID=a&uniqueID=b&gold=12abc&userStartTime=5&userName=c&status=2",
       "gold is not a decimal"},
      {"updateScore.php?userID=a&uniqueID=b&gold=1&userStartTime=5&status=2", "missing userName"},
      {"updateScore.php?userID=a&uniqueID=b&gold=1&userStartTime=5&status=2&userName="
       "abcdefghijklmnopqrstuvwxyz0123456789",
       "userName is longer than 35"},
      {"updateScore.php?userID=a&uniqueID=12345678901234567890&gold=1&userStartTime=5&userName=c&"
       "status=2",
       "uniqueID is longer than 19"},
      {"endGame.php?userID=a&uniqueID=b&gold=99999999999999999999&status=3",
       "gold is not a decimal"},
      {"endGame.php?userID=a&uniqueID=b&gold=1&status=2", "status must be one of 3"},
      {"rankingResult.php?userID=a%0A&uniqueID=b&status=4", "userID is not clean"},
      {"rankingResult.php?userID=a&status=4", "missing uniqueID"},
  };
  // The reason is matched as a fragment, so the wording around it may change. A reply without an
  // error text is read as an empty string and fails the match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    engine::HttpResponse reply = fetch(base_ + "/Tindarels/" + c.query);
    EXPECT_EQ(reply.statusCode, 400);
    const engine::JsonDocument error = engine::JsonDocument::parse(reply.body);
    ASSERT_TRUE(error.isObject()) << body(reply);
    EXPECT_NE(error.text("error").value_or("").find(c.reason), std::string::npos) << body(reply);
  }
  // Nearly all the queries use player a and battle b, so finding neither shows that no refused
  // request was partly carried out.
  EXPECT_EQ(store_->totals("a").result, gameserver::StoreResult::NotFound) << "nothing stored";
  EXPECT_EQ(store_->standing("b").result, gameserver::StoreResult::NotFound);

  // The game reads a refusal as a failed request: logged, nothing changed.
  Player ann("70000000012", "Annie");
  ann.setUp(1, 2, kStart + 1200);
  ann.battle.status = 1;
  engine::LogCapture log;
  // The request is sent directly because the game's builder is not meant to produce it; only the
  // refusal is handed to the game's handler, with Annie's record. Her identifier was left empty by
  // setUp() and must still be so.
  engine::HttpResponse refused = fetch(
      base_ +
      "/Tindarels/InsertScore.php?userID=a&symbolType=9&maxPlayers=2&userStartTime=5&status=1");
  protocol::onBattleReply(&refused, ann.battle, ann.live);
  EXPECT_TRUE(log.contains("response failed"));
  EXPECT_TRUE(records::fieldText(ann.battle.uniqueID).empty());
}

TEST_P(GameServerTest, UnknownPathsGetA404WithAJsonReason) {
  // The second path has an X where the endpoint has a dot, which would be served if the route were
  // a regular expression with that dot unescaped.
  for (const char* path : {"/Tindarels/createTable.php?", "/Tindarels/userInfoXphp", "/"}) {
    SCOPED_TRACE(path);
    engine::HttpResponse reply = fetch(base_ + path);
    EXPECT_EQ(reply.statusCode, 404);
    EXPECT_TRUE(engine::JsonDocument::parse(reply.body).text("error")) << body(reply);
  }
}

// A score report that play cannot have reached (first place at once, a negative score) is
// refused, by updateScore and by endGame alike, and the standing keeps the last plausible score;
// as the battle goes on, more becomes reachable.
TEST_P(GameServerTest, AnImpossibleScoreIsRefusedAndTheStandingKeepsTheLastPlausibleOne) {
  Player ann("70000000012", "Annie");
  ann.setUp(4, 2, static_cast<std::uint32_t>(kStart + 1200));
  open(ann);
  // Kept as a separate string, since the store is queried by this identifier throughout the test.
  const std::string battle(records::fieldText(ann.battle.uniqueID));
  now_ += 30;
  report(ann, 1'200'000);
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit in an int: its
  // negation would have a wider type, and the braced list needs one type for all its elements.
  for (const int impossible : {std::numeric_limits<int>::max(), -1, -2147483647 - 1}) {
    SCOPED_TRACE(impossible);
    ann.battle.gold = impossible;
    const engine::HttpResponse refused = battleRequest(ann, protocol::BattleStatus::Score);
    EXPECT_EQ(refused.statusCode, 400) << body(refused);
    // Annie holds the only seat, so front() is hers. The store is read directly because a refused
    // request brings no standing.
    EXPECT_EQ(store_->standing(battle).value.front().score, 1'200'000);
    ann.battle.gold = impossible;
    EXPECT_EQ(battleRequest(ann, protocol::BattleStatus::Close).statusCode, 400);
  }
  // The seat is still open: a score play can reach by then closes it.
  now_ += 30;
  // The clock has moved twice by 30 since the opening, hence 60, on machine 4 as in setUp(). The
  // assertion below has to pass before the value is narrowed to int for close().
  const std::int64_t reachable = gameserver::reachableBattleScore(4, 60);
  ASSERT_LT(reachable, std::numeric_limits<int>::max());
  close(ann, static_cast<int>(reachable));
  // The score closed with is exactly the bound, so this also pins the bound as inclusive.
  EXPECT_EQ(store_->standing(battle).value.front().score, reachable);
}

// Supplies the engine parameter for the suite; without an instantiation the TEST_P bodies above
// would be compiled but not run.
TINDARELS_ON_EVERY_ENGINE(GameServerTest);

}  // namespace

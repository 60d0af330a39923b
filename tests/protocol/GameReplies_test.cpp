/*
 * Sends requests to a loopback game server and checks how the reply handlers change the records a
 * scene holds and what they log. answer() sets the body and status; exchange() sends, lets a test
 * act as the player in between, and polls the client until the handler has run; the battle and
 * ranking helpers wrap it around the handler under test. Depending on the handler and the battle's
 * status, a reply ends up in the battle's identifier, the live standing or one entry of the
 * history. Records are often filled with old values first, so that cleared, kept and overwritten
 * fields can be told apart.
 */
#include "protocol/GameReplies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "battle/logic/LoopbackServer.h"
#include "engine/io/Log.h"
#include "protocol/GameRequests.h"
#include "records/FieldText.h"

namespace {

using testing_net::LoopbackServer;
using testing_net::pollUntil;

using Row = std::array<std::string, 3>;  // userID, userName, score

// Copies every row, used or not, so a comparison also finds text left behind in rows beyond
// playerCount.
std::vector<Row> rowsOf(const records::RankingInfo& standing) {
  std::vector<Row> rows;
  for (const records::RankingPlayer& p : standing.Player) {
    rows.push_back({std::string(records::fieldText(p.userID)),
                    std::string(records::fieldText(p.userName)),
                    std::string(records::fieldText(p.score))});
  }
  return rows;
}

// The first rows as given, the rest of the ten empty.
std::vector<Row> tenRows(std::vector<Row> first) {
  // Rows added by resize hold three empty strings, which is how a cleared row reads.
  first.resize(10);
  return first;
}

// A player-list body: "a0" as given (any JSON value) and "a1".. as strings.
std::string listBody(const std::string& a0, const std::vector<std::string>& texts) {
  // a0 goes in unquoted, so 7 makes a number and "\"7\"" a string. With "4" and id1, Ann, 1200 the
  // body is {"a0":4,"a1":"id1","a2":"Ann","a3":"1200"}. The texts are not escaped, so a quote or
  // backslash in one would change the JSON.
  std::string body = "{\"a0\":" + a0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    body += ",\"a" + std::to_string(i + 1) + "\":\"" + texts[i] + "\"";
  }
  return body + "}";
}

// A standing with something in every field, to see what a reply clears or keeps.
records::RankingInfo filledStanding() {
  records::RankingInfo s;
  for (records::RankingPlayer& p : s.Player) {
    records::setFieldText(p.userID, "old");
    records::setFieldText(p.userName, "Old");
    records::setFieldText(p.score, "1");
  }
  records::setFieldText(s.uniqueID, "B0");
  s.playerCount = 10;
  s.maxPlayers = 10;
  return s;
}

// Compares raw memory, so a changed byte behind a text's closing NUL counts as well. It makes
// sense only for flat records that hold no pointers.
template <class Record>
bool sameBytes(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

// A game server that answers every request with the body and status the test sets, and the
// records a scene holds.
class GameReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pattern matches every path under the prefix, so the server gives the same answer
    // whichever request is sent.
    server_.http().Get(R"(/Tindarels/.*)", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    records::setFieldText(battleInfo_.userID, "700000000037");
    // At status 2 a battle reply is read as a player list, at status 1 as the answer to opening a
    // battle; tests for the latter change it.
    battleInfo_.status = 2;
    liveRanking_ = filledStanding();
  }

  // The server's handler reads both values on another thread, so they change together under the
  // lock.
  void answer(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    status_ = status;
  }

  // Sends a request as a scene would; `beforeReply` runs after sending and before the reply is
  // delivered (the player acting meanwhile); `handler` is the scene's onGetFinished.
  void exchange(const std::function<void(const engine::HttpResponse&)>& handler,
                const std::function<void()>& beforeReply = {}) {
    bool done = false;
    // The insert-score address serves for every exchange, since the server answers all of them
    // alike and the handler alone decides how the reply is read.
    protocol::sendGameRequest(client_, protocol::insertScoreUrl(server_.base(), battleInfo_), "",
                              nullptr, [&](const engine::HttpResponse& r) {
                                handler(r);
                                done = true;
                              });
    // The reply is handed over only while the client is polled, so whatever runs here happens
    // after sending and before the handler.
    if (beforeReply) beforeReply();
    ASSERT_TRUE(pollUntil(client_, [&] { return done; }));
  }

  // The handler gets battleInfo_ as it stands when the reply arrives; sentBattleExchange passes
  // the status from the time of sending instead.
  void battleExchange(const std::function<void()>& beforeReply = {}) {
    exchange(
        [this](const engine::HttpResponse& r) {
          protocol::onBattleReply(&r, battleInfo_, liveRanking_);
        },
        beforeReply);
  }

  // selectedEntry_ is likewise read on arrival, while sentRankingExchange works with a request
  // made beforehand.
  void rankingExchange(const std::function<void()>& beforeReply = {}) {
    exchange(
        [this](const engine::HttpResponse& r) {
          protocol::onRankingReply(&r, history_, selectedEntry_);
        },
        beforeReply);
  }

  // As a scene sends it: the reply is read as the answer to what was sent.
  void sentBattleExchange(int sentStatus, const std::function<void()>& beforeReply) {
    exchange(
        [this, sentStatus](const engine::HttpResponse& r) {
          protocol::onBattleReply(&r, sentStatus, battleInfo_, liveRanking_);
        },
        beforeReply);
  }
  // Returns whether the standing was stored; false means the reply was dropped.
  bool sentRankingExchange(const protocol::StandingRequest& request,
                           const std::function<void()>& beforeReply) {
    bool landed = false;
    exchange(
        [&](const engine::HttpResponse& r) {
          landed = protocol::onRankingReply(&r, history_, request);
        },
        beforeReply);
    return landed;
  }

  LoopbackServer server_;
  engine::HttpClient client_;
  std::mutex mutex_;
  std::string body_ = "{}";
  int status_ = 200;

  records::_Battletag battleInfo_{};
  records::RankingInfo liveRanking_{};
  records::_rankingResult history_{};
  // A selection that names an entry of the history; 0 and 21 do not.
  int selectedEntry_ = 4;
};

TEST_F(GameReplies, PlayerListsFillTheLiveStandingFromAClearedRecord) {
  struct Case {
    const char* name;
    std::string body;
    int playerCount;
    std::vector<Row> rows;
  };
  std::vector<std::string> fortyKeys;
  std::vector<Row> tenFull;
  // Thirteen rows of three texts make 39 keys, and a0 is the fortieth. Only the first ten rows go
  // into the expected result.
  for (int r = 0; r < 13; ++r) {
    for (const char* column : {"id", "P", "9"}) fortyKeys.push_back(column + std::to_string(r));
    if (r < 10)
      tenFull.push_back(
          {"id" + std::to_string(r), "P" + std::to_string(r), "9" + std::to_string(r)});
  }
  // a0 counts the keys including itself, so the players are (a0 - 1) / 3 rounded down, held
  // between 0 and 10: 7 gives 2, 5 gives 1, 40 gives 13 and is cut to 10. Row r takes its texts
  // from keys 3r + 1 to 3r + 3. A row begun but not completed, as with a0 = 5, keeps its text
  // although it is not counted, and a key that is missing or of another type leaves its field
  // empty.
  const std::vector<Case> cases = {
      {"two players", listBody("7", {"id1", "Ann", "1200", "id2", "Bob", "900"}), 2,
       tenRows({{"id1", "Ann", "1200"}, {"id2", "Bob", "900"}})},
      {"no players", listBody("1", {}), 0, tenRows({})},
      {"incomplete triple", listBody("5", {"id1", "Ann", "1200", "id2"}), 1,
       tenRows({{"id1", "Ann", "1200"}, {"id2", "", ""}})},
      {"key of another type", R"({"a0":7,"a1":"id1","a2":5,"a3":"1200","a5":"Bob"})", 2,
       tenRows({{"id1", "", "1200"}, {"", "Bob", ""}})},
      {"more rows than the record holds", listBody("40", fortyKeys), 10, tenFull},
      {"a huge count", listBody("1e12", {"id1", "Ann", "1200"}), 10,
       tenRows({{"id1", "Ann", "1200"}})},
      {"negative count", listBody("-5", {"id1", "Ann", "1200"}), 0, tenRows({})},
      {"count as text", listBody("\"7\"", {"id1", "Ann", "1200"}), 0, tenRows({})},
      {"no count", R"({"a1":"id1","a2":"Ann","a3":"1200"})", 0, tenRows({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a full record, otherwise rows cleared by the case before would hide a
    // missing clear.
    liveRanking_ = filledStanding();
    answer(c.body);
    battleExchange();
    EXPECT_EQ(liveRanking_.playerCount, c.playerCount);
    EXPECT_EQ(rowsOf(liveRanking_), c.rows);
    EXPECT_EQ(records::fieldText(liveRanking_.uniqueID), "") << "the whole standing is cleared";
    EXPECT_EQ(liveRanking_.maxPlayers, 0);
  }
}

TEST_F(GameReplies, APlayerListLogsEachStoredTextAndDumpsTheBody) {
  const std::string body = listBody("7", {"id1", "Ann", "1200", "id2", "Bob", "900"});
  answer(body);
  engine::LogCapture log;
  battleExchange();
  // The dump and the rows it holds are trace: they would flood a terminal.
  EXPECT_EQ(log.levelOf("Http Test, dump data: " + body), engine::LogLevel::Trace);
  EXPECT_EQ(log.levelOf("Json:userName : Ann order=0"), engine::LogLevel::Trace);
  EXPECT_EQ(log.levelOf("response code: 200"), engine::LogLevel::Info);
  // nowPlayer shows a0 as received, 7, not the two players worked out from it; order is the row,
  // counted from 0.
  for (const char* line :
       {"response code: 200", "nowPlayer : 7", "Json:result : id1", "Json:userID : id1 order=0",
        "Json:userName : Ann order=0", "Json:score : 1200 order=0", "Json:userID : id2 order=1",
        "Json:userName : Bob order=1", "Json:score : 900 order=1"}) {
    EXPECT_TRUE(log.contains(line)) << line;
  }
  // One line for each stored text: two rows of three.
  EXPECT_EQ(log.count("Json:result : "), 6);
}

// A hostile server's escape sequences reach the terminal as text, never as commands; so do the
// NUL bytes and line feeds of a body, which is dumped whole as one line.
TEST_F(GameReplies, TheBodyDumpShowsControlCharactersAsText) {
  // The length 6 keeps the NUL and the text behind it in the body; a plain literal would end at
  // the NUL.
  const std::string body =
      listBody("4", {"id1", "\x1b]0;owned\x07\x1b[2J", "1200"}) + std::string("\n\0tail", 6);
  answer(body);
  engine::LogCapture log;
  battleExchange();
  const std::vector<std::string> lines = log.lines();
  const auto dump = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("Http Test, dump data: ");
  });
  ASSERT_NE(dump, lines.end());
  EXPECT_EQ(dump->find('\x1b'), std::string::npos) << *dump;
  EXPECT_EQ(dump->find('\x07'), std::string::npos) << *dump;
  EXPECT_NE(dump->find("\\x1b[2J"), std::string::npos) << *dump;
  // The tail shows that the dump covers the body's whole length instead of stopping at the NUL.
  EXPECT_TRUE(dump->ends_with("\\n\\x00tail")) << *dump;
}

TEST_F(GameReplies, AnOverlongListIsCutToTenRowsAndSaysSoOnce) {
  std::vector<std::string> texts;
  for (int j = 1; j < 40; ++j) texts.push_back("t" + std::to_string(j));
  answer(listBody("40", texts));
  engine::LogCapture log;
  battleExchange();
  EXPECT_EQ(liveRanking_.playerCount, 10);
  // Row 9 is the last one kept, and its score comes from key 3 * 9 + 3 = 30.
  EXPECT_EQ(records::fieldText(liveRanking_.Player[9].score), "t30");
  // Ten rows of three texts are logged one by one; the nine texts left over share the single line
  // checked next.
  EXPECT_EQ(log.count("Json:result : "), 30);
  EXPECT_EQ(log.count("rows after 10 ignored"), 1);
}

TEST_F(GameReplies, TheReplyIsReadAsTheAnswerToTheRequestItBelongsTo) {
  // The open-battle reply also carries what other replies would.
  const std::string body = R"({"Result":"B77","a0":"closed"})";
  struct Case {
    const char* name;
    int statusAtArrival;
  };
  const std::vector<Case> cases = {
      {"still open", 1},
      {"handed over to a bonus game meanwhile", 2},
      {"closed meanwhile", 3},
  };
  answer(body);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battleInfo_.status = 1;  // the open-battle request is sent at status 1
    // Emptied for each case, so B77 can only come from this case's reply.
    records::setFieldText(battleInfo_.uniqueID, "");
    liveRanking_ = filledStanding();
    engine::LogCapture log;
    // The status at sending is passed separately, so the change made before delivery does not turn
    // the answer into a player list.
    sentBattleExchange(1, [&] { battleInfo_.status = c.statusAtArrival; });
    EXPECT_EQ(records::fieldText(battleInfo_.uniqueID), "B77");
    EXPECT_TRUE(sameBytes(liveRanking_, filledStanding())) << "never read as a player list";
    EXPECT_EQ(log.count("result : B77"), 1);
    EXPECT_EQ(log.count("status=3"), 0);
  }
  // A score report's answer is a player list, whatever the status has become.
  answer(listBody("4", {"id1", "Ann", "1200"}));
  battleInfo_.status = 2;
  // The reverse case: sent at status 2 and closed before delivery, the reply is still read as a
  // list, and a0 = 4 gives one player.
  sentBattleExchange(2, [&] { battleInfo_.status = 3; });
  EXPECT_EQ(liveRanking_.playerCount, 1);
  EXPECT_EQ(records::fieldText(battleInfo_.uniqueID), "B77");
}

TEST_F(GameReplies, AnOpenBattleAnswerGivesTheIdentifierOnlyWhenItNamesABattle) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::optional<std::string> id;
  };
  // The 24 digits come back as 19, the most the identifier field holds beside its NUL. A
  // well-formed identifier in a 500 reply is not used, and an empty text counts as no identifier.
  const std::vector<Case> cases = {
      {"named", R"({"Result":"B77"})", 200, "B77"},
      {"too long", R"({"Result":"123456789012345678901234"})", 200, "1234567890123456789"},
      {"empty", R"({"Result":""})", 200, std::nullopt},
      {"not a text", R"({"Result":77})", 200, std::nullopt},
      {"not an object", R"(["B77"])", 200, std::nullopt},
      {"server error", R"({"Result":"B77"})", 500, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.body, c.status);
    std::optional<std::string> got;
    exchange([&](const engine::HttpResponse& r) { got = protocol::openedBattleId(&r); });
    EXPECT_EQ(got, c.id);
  }
}

TEST_F(GameReplies, AFailedRequestChangesNoRecord) {
  // Inserted behind the opening brace, Result joins the player list, so the body would have
  // something to store whichever way it was read. Unchanged records therefore show that the status
  // alone stopped it.
  const std::string fillingBody =
      listBody("7", {"id1", "Ann", "1200", "id2", "Bob", "900"}).insert(1, "\"Result\":\"B9\",");
  history_.Rank[4] = filledStanding();
  const records::_Battletag battleBefore = battleInfo_;
  const records::RankingInfo liveBefore = liveRanking_;
  const records::_rankingResult historyBefore = history_;

  struct Case {
    const char* name;
    int status;
    int battleStatus;
  };
  for (const Case& c : std::vector<Case>{
           {"server error", 500, 2}, {"not found", 404, 1}, {"server error, ranking", 503, 2}}) {
    SCOPED_TRACE(c.name);
    answer(fillingBody, c.status);
    // Status 1 and status 2 lead to different readings of a battle reply, so both are tried with a
    // failure.
    battleInfo_.status = c.battleStatus;
    engine::LogCapture log;
    battleExchange();
    rankingExchange();
    // The test's own change must be undone, or the byte comparison at the end would report it.
    battleInfo_.status = battleBefore.status;
    // One failure from the battle handler and one from the ranking handler.
    EXPECT_EQ(log.count("response failed"), 2);
    EXPECT_EQ(log.count("error buffer: HTTP status " + std::to_string(c.status)), 2);
    EXPECT_EQ(log.count("nowPlayer"), 0);
  }

  // No server at all: the transfer fails.
  std::string closedBase;
  {
    // Once this server is destroyed its address has no listener, so the transfer fails without any
    // HTTP status, unlike the cases above.
    LoopbackServer gone;
    closedBase = gone.base();
  }
  engine::LogCapture log;
  bool done = false;
  protocol::sendGameRequest(client_, protocol::updateScoreUrl(closedBase, battleInfo_, {}), "",
                            nullptr, [&](const engine::HttpResponse& r) {
                              protocol::onBattleReply(&r, battleInfo_, liveRanking_);
                              done = true;
                            });
  ASSERT_TRUE(pollUntil(client_, [&] { return done; }));
  EXPECT_TRUE(log.contains("response failed"));
  EXPECT_EQ(log.count("error buffer: "), 1);

  EXPECT_TRUE(sameBytes(battleInfo_, battleBefore));
  EXPECT_TRUE(sameBytes(liveRanking_, liveBefore));
  EXPECT_TRUE(sameBytes(history_, historyBefore));
}

TEST(ReplyOutcome, OnlyARefusalOfTheRequestItselfIsForGood) {
  // A code from 400 on refuses the request for good, except 408 (timeout) and 429 (too many
  // requests), where a later try may still succeed; 5xx codes count as unanswered for the same
  // reason. The code can outweigh the transfer flag: a failed transfer with 404 is refused, but
  // one with 0 or 200 is unanswered.
  const struct {
    bool succeeded;
    long code;
    protocol::ReplyOutcome outcome;
  } cases[] = {
      {true, 200, protocol::ReplyOutcome::Taken},
      {true, 204, protocol::ReplyOutcome::Taken},
      {true, 400, protocol::ReplyOutcome::Refused},
      {true, 403, protocol::ReplyOutcome::Refused},
      {true, 404, protocol::ReplyOutcome::Refused},
      {false, 404, protocol::ReplyOutcome::Refused},
      {true, 408, protocol::ReplyOutcome::Unanswered},
      {true, 429, protocol::ReplyOutcome::Unanswered},
      {true, 500, protocol::ReplyOutcome::Unanswered},
      {true, 503, protocol::ReplyOutcome::Unanswered},
      {false, 0, protocol::ReplyOutcome::Unanswered},
      {false, 200, protocol::ReplyOutcome::Unanswered},
  };
  for (const auto& c : cases) {
    engine::HttpResponse response;
    response.succeeded = c.succeeded;
    response.statusCode = c.code;
    EXPECT_EQ(protocol::replyOutcome(response), c.outcome) << c.succeeded << " " << c.code;
  }
}

TEST_F(GameReplies, NoResponseDoesNothingAtAll) {
  const records::RankingInfo before = liveRanking_;
  engine::LogCapture log;
  protocol::onBattleReply(nullptr, battleInfo_, liveRanking_);
  protocol::onRankingReply(nullptr, history_, 4);
  protocol::onUserInfoReply(nullptr);
  // The empty log shows that the handlers return before writing even their first line.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(sameBytes(liveRanking_, before));
}

TEST_F(GameReplies, ABodyThatIsNotAnObjectChangesNothing) {
  history_.Rank[4] = filledStanding();
  const records::RankingInfo liveBefore = liveRanking_;
  const records::_rankingResult historyBefore = history_;
  // The array, the string and the number are valid JSON but no objects. The last body lacks its
  // closing brace, so a reply cut off on the way must not be applied in part.
  for (const char* body : {"", "not json", "[1,2,3]", "\"a0\"", "7", "{\"a0\":7"}) {
    SCOPED_TRACE(body);
    answer(body);
    engine::LogCapture log;
    battleExchange();
    rankingExchange();
    EXPECT_TRUE(sameBytes(liveRanking_, liveBefore));
    EXPECT_TRUE(sameBytes(history_, historyBefore));
    // Once for the battle handler and once for the ranking handler.
    EXPECT_EQ(log.count("not a JSON object; nothing changed"), 2);
  }
}

TEST_F(GameReplies, OverlongTextsAreCutAtACharacterBoundaryAndSaidOnce) {
  const std::string longID(30, 'U');
  // Two letters and 18 two-byte letters: 38 bytes, so the 35 that fit end inside a letter.
  std::string longName = "xy";
  for (int i = 0; i < 18; ++i) longName += "\xC3\xA9";
  const std::string longScore = "123456789012345";

  battleInfo_.status = 1;
  answer(R"({"Result":")" + longID + "\"}");
  engine::LogCapture log;
  battleExchange();
  EXPECT_EQ(records::fieldText(battleInfo_.uniqueID), longID.substr(0, 19));
  // The field has 20 bytes: 19 of text and the NUL.
  EXPECT_EQ(battleInfo_.uniqueID[19], '\0');
  EXPECT_EQ(log.count("cut to fit"), 1);

  battleInfo_.status = 2;
  answer(listBody("4", {longID, longName, longScore}));
  // Clears the line about the identifier, so the count below belongs to the player list alone.
  log.clear();
  battleExchange();
  const records::RankingPlayer& row = liveRanking_.Player[0];
  EXPECT_EQ(records::fieldText(row.userID), longID.substr(0, 19));
  // The 35th byte would be the first half of the 17th two-byte letter, so the cut falls back to 2
  // + 16 * 2 = 34 bytes.
  EXPECT_EQ(records::fieldText(row.userName), longName.substr(0, 34));  // whole letters only
  EXPECT_EQ(row.userName[34], '\0');
  EXPECT_EQ(records::fieldText(row.score), longScore.substr(0, 11));
  EXPECT_TRUE(records::fieldText(liveRanking_.Player[1].userID).empty()) << "no spill into row 1";
  // Three fields were cut, yet there is one line, which carries the number.
  EXPECT_EQ(log.count("cut to fit"), 1);
  EXPECT_TRUE(log.contains("battle: 3 text(s) of the player list cut to fit their fields"));
}

TEST_F(GameReplies, TheStandingGoesToTheEntryItWasAskedForWithNoRowOfAnOlderOne) {
  history_.Rank[4] = filledStanding();
  history_.Rank[6] = filledStanding();
  const records::RankingInfo untouched = history_.Rank[6];
  // a6 is put in front of a0 and a5 is left out, so the handler must not depend on the order of
  // keys. a6 is the score of row 1, and that row's name must come out empty instead of keeping the
  // old one.
  answer(listBody("7", {"id1", "Ann", "1200", "id2"}).insert(1, R"("a6":"900",)"));
  engine::LogCapture log;
  // Taken before sending, the request fixes entry 4 as the target, so the later change of the
  // selection has no effect.
  const protocol::StandingRequest request = protocol::standingRequestFor(history_, 4);
  // The player touched another battle meanwhile.
  EXPECT_TRUE(sentRankingExchange(request, [this] { selectedEntry_ = 6; }));

  EXPECT_TRUE(sameBytes(history_.Rank[6], untouched));
  const records::RankingInfo& got = history_.Rank[4];
  EXPECT_EQ(got.playerCount, 2);
  EXPECT_EQ(rowsOf(got), tenRows({{"id1", "Ann", "1200"}, {"id2", "", "900"}}));
  // Unlike the live standing, a history entry keeps its identifier and limits; it belongs to a
  // battle that the reply does not name.
  EXPECT_EQ(records::fieldText(got.uniqueID), "B0");
  EXPECT_EQ(got.maxPlayers, 10) << "only the rows are cleared";
  EXPECT_TRUE(log.contains("nowPlayer : 7"));
  // Five texts arrived, a1 to a4 and a6.
  EXPECT_EQ(log.count("Json:result : "), 5);
  EXPECT_EQ(log.count("Json:userID"), 0);
}

TEST_F(GameReplies, AStandingForAnEntryThatNoLongerHoldsItsBattleOrIsPaidIsDropped) {
  answer(listBody("4", {"id1", "Ann", "1200"}));
  struct Case {
    const char* name;
    std::function<void(records::RankingInfo&)> meanwhile;
    const char* line;
  };
  // The entry counts as the one asked for only while both uniqueID and userStartTime match the
  // request, so raising the time by 1 is enough to drop the reply. A paid entry refuses new rows
  // even though it still holds the same battle.
  const std::vector<Case> cases = {
      {"another battle", [](records::RankingInfo& e) { records::setFieldText(e.uniqueID, "B9"); },
       "no longer holds battle \"B0\""},
      {"another end time", [](records::RankingInfo& e) { e.userStartTime += 1; },
       "no longer holds battle"},
      {"paid", [](records::RankingInfo& e) { e.prizeTaken = 1; }, "is paid already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case alters the entry, so it is filled again, and the request is made before the
    // alteration.
    history_.Rank[4] = filledStanding();
    const protocol::StandingRequest request = protocol::standingRequestFor(history_, 4);
    engine::LogCapture log;
    EXPECT_FALSE(sentRankingExchange(request, [&] { c.meanwhile(history_.Rank[4]); }));
    // Only the rows are compared, because the case itself has changed another field of the entry.
    EXPECT_EQ(rowsOf(history_.Rank[4]), rowsOf(filledStanding()));
    EXPECT_EQ(log.count(c.line), 1);
  }
}

TEST_F(GameReplies, ASelectionOutsideTheHistoryChangesNothing) {
  answer(listBody("4", {"id1", "Ann", "1200"}));
  const records::_rankingResult before = history_;
  for (const int selection : {0, 21, -3}) {
    SCOPED_TRACE(selection);
    // This handler takes the selection when the reply arrives, so it has to be set before the
    // exchange.
    selectedEntry_ = selection;
    engine::LogCapture log;
    rankingExchange();
    // Comparing the whole history would also reveal a standing written to the wrong entry.
    EXPECT_TRUE(sameBytes(history_, before));
    EXPECT_EQ(log.count("names no battle; reply dropped"), 1);
  }
}

TEST_F(GameReplies, TheLobbyOnlyLogsWhatItReceived) {
  struct Case {
    std::string body;
    std::vector<const char*> lines;
    int aLines;
  };
  // a0 is logged only as a number, a1 and a2 only as texts. Each key is checked for itself, so the
  // second case, with a0 and a1 of the wrong type, still logs a2.
  const std::vector<Case> cases = {
      {R"({"a0":1,"a1":"500","a2":"5000"})", {"a0 : 1", "a1 : 500", "a2 : 5000"}, 3},
      {R"({"a0":"1","a1":500,"a2":"5000"})", {"a2 : 5000"}, 1},
      {R"({})", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    answer(c.body);
    engine::LogCapture log;
    exchange([](const engine::HttpResponse& r) { protocol::onUserInfoReply(&r); });
    for (const char* line : c.lines) EXPECT_TRUE(log.contains(line)) << line;
    // The total catches a line that should not be there, which the checks for expected lines would
    // miss.
    EXPECT_EQ(log.count("a0 : ") + log.count("a1 : ") + log.count("a2 : "), c.aLines);
  }
}

}  // namespace

/*
 * Checks the request URLs that the protocol functions build from battle records, and what an HTTP
 * server makes of them on arrival. The first tests compare plain strings and need no network: they
 * fill a Holdings, change a field where a case asks for it, and compare the built URL with a
 * literal. The fixture tests after them send such URLs through an HttpClient to a loopback server
 * and compare the parsed parameters with the stored texts, so they catch encoding mistakes that a
 * string comparison could share. A request there must be polled until its callback has run before
 * the received data is looked at.
 */
#include "protocol/GameRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/logic/LoopbackServer.h"
#include "engine/io/Log.h"
#include "records/FieldText.h"

namespace {

using testing_net::LoopbackServer;
using testing_net::pollUntil;

constexpr const char* kBase = "http://game.test:8080";

// The records a scene would hold in the middle of a battle.
struct Holdings {
  // The empty braces give fields that the constructor does not set a defined value, so the tests
  // can compare whole URLs.
  records::_filetag myInfo{};
  records::_Battletag battleInfo{};
  records::_rankingResult history{};

  // Values that could be mixed up differ on purpose: coin 500 against gold 5000, the player's gold
  // against the battle's -1234, B42 against B41. A builder that takes the wrong field or the wrong
  // record then produces a visibly different URL.
  Holdings() {
    records::setFieldText(myInfo.userID, "700000000037");
    records::setFieldText(myInfo.userName, "Nora5");
    records::setFieldText(myInfo.birthYear, "1990");
    myInfo.coin = 500;
    myInfo.gold = 5000;
    myInfo.userSex = 1;
    records::setFieldText(battleInfo.userID, "700000000037");
    records::setFieldText(battleInfo.uniqueID, "B42");
    battleInfo.gold = -1234;
    battleInfo.SymbolType = 3;
    battleInfo.maxPlayers = 5;
    // Taken as a signed 32-bit number, this value would come out as -294967296.
    battleInfo.userStartTime = 4000000000u;  // past INT32_MAX: must print unsigned
    // Filling entry 3 alone shows that a selection is used as the index without a shift: selection
    // 3 must give B41, while entry 2 or 4 would give empty texts.
    records::setFieldText(history.Rank[3].userID, "700000000037");
    records::setFieldText(history.Rank[3].uniqueID, "B41");
  }
};

TEST(GameRequests, EveryFormHasItsExactPathKeysAndValues) {
  const Holdings h;
  struct Case {
    const char* name;
    // Builders that take a status or a selection may return nothing; a builder that returns a
    // plain string converts to a filled optional, so both kinds fit one table.
    std::optional<std::string> built;
    std::string expected;  // after the base
  };
  // The profile report is passed 99 as bought money and must not send it, since status 2 carries
  // name, sex and birth year instead. In the battle forms the status picks the script as well as
  // the last value. The ranking form sends status 4 whatever the selection; the 3 passed there is
  // an index.
  const std::vector<Case> cases = {
      {"first-run account report", protocol::accountReportUrl(kBase, h.myInfo, 0),
       "/Tindarels/userInfo.php?userID=700000000037&Coin=500&Gold=5000&BuyMoney=0&status=1"},
      {"lobby status 1", protocol::userInfoUrl(kBase, h.myInfo, 1, 0),
       "/Tindarels/userInfo.php?userID=700000000037&Coin=500&Gold=5000&BuyMoney=0&status=1"},
      {"lobby status 3", protocol::userInfoUrl(kBase, h.myInfo, 3, 70),
       "/Tindarels/userInfo.php?userID=700000000037&Coin=500&Gold=5000&BuyMoney=70&status=3"},
      {"profile report", protocol::userInfoUrl(kBase, h.myInfo, 2, 99),
       "/Tindarels/userInfo.php?userID=700000000037&userName=Nora5&userSex=1&birthYear=1990"
       "&status=2"},
      {"open battle", protocol::battleRequestUrl(kBase, h.battleInfo, h.myInfo, 1),
       "/Tindarels/InsertScore.php?userID=700000000037&symbolType=3&maxPlayers=5"
       "&userStartTime=4000000000&status=1"},
      {"score so far", protocol::battleRequestUrl(kBase, h.battleInfo, h.myInfo, 2),
       "/Tindarels/updateScore.php?userID=700000000037&uniqueID=B42&gold=-1234"
       "&userStartTime=4000000000&userName=Nora5&status=2"},
      {"close battle", protocol::battleRequestUrl(kBase, h.battleInfo, h.myInfo, 3),
       "/Tindarels/endGame.php?userID=700000000037&uniqueID=B42&gold=-1234&status=3"},
      {"final standing", protocol::rankingResultUrl(kBase, h.history, 3),
       "/Tindarels/rankingResult.php?userID=700000000037&uniqueID=B41&status=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Dereferencing an empty optional is undefined, so a missing URL has to end the test here.
    ASSERT_TRUE(c.built.has_value());
    EXPECT_EQ(*c.built, kBase + c.expected);
  }
}

// A battle whose opening answer never came has no identifier: its close names the seat by the
// battle's end time.
TEST(GameRequests, ACloseWithoutAnIdentifierNamesTheSeatByItsEndTime) {
  Holdings h;
  // A terminator in the first byte makes the text empty although the old characters stay behind
  // it. The form must still carry the empty uniqueID and add userStartTime after the status.
  h.battleInfo.uniqueID[0] = '\0';
  EXPECT_EQ(protocol::endGameUrl(kBase, h.battleInfo),
            std::string(kBase) +
                "/Tindarels/endGame.php?userID=700000000037&uniqueID=&gold=-1234&status=3"
                "&userStartTime=4000000000");
}

TEST(GameRequests, PlainHttpIsToldApartFromTlsAndFromThisMachine) {
  // The scheme is matched without regard to case, a user name before the @ is not taken for the
  // host, and names that merely begin with 127 or localhost count as other machines.
  for (const char* off :
       {"http://192.168.1.20:8080/Tindarels/x.php", "HTTP://game.test", "http://user@10.0.0.2/",
        "http://[fe80::1]:80/", "http://127host.lan/", "http://localhost.example/"}) {
    EXPECT_TRUE(protocol::isPlainHttpOffThisMachine(off)) << off;
  }
  // The whole 127.x.x.x range counts as this machine, and text without a scheme is not plain HTTP
  // at all.
  for (const char* safe :
       {"https://game.test/Tindarels/x.php", "http://127.0.0.1:8080/", "http://127.1.2.3/",
        "http://LOCALHOST:80/", "http://[::1]:8080/x", "/Tindarels/userInfo.php?userID=1", ""}) {
    EXPECT_FALSE(protocol::isPlainHttpOffThisMachine(safe)) << safe;
  }
}

TEST(GameRequests, ABaseWithTrailingSlashesGivesTheSamePath) {
  const Holdings h;
  EXPECT_EQ(protocol::endGameUrl("http://game.test:8080//", h.battleInfo),
            protocol::endGameUrl(kBase, h.battleInfo));
}

TEST(GameRequests, PercentEncodingKeepsOnlyUnreservedCharacters) {
  // Both members are std::string so that a case can contain a NUL; a C string would end at it.
  struct Case {
    std::string text;
    std::string encoded;
  };
  // A space must become %20 and a plus %2B, because form decoders commonly read a bare plus as a
  // space.
  const std::vector<Case> cases = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b=c#d e", "a%26b%3Dc%23d%20e"},
      {"+%/?", "%2B%25%2F%3F"},
      {"Zo\xC3\xAB", "Zo%C3%AB"},         // UTF-8 letters travel as their bytes
      {"\x01\x7F\xFF", "%01%7F%FF"},      // control and high bytes too
      {std::string("a\0b", 3), "a%00b"},  // a NUL in a plain string is still a byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protocol::percentEncode(c.text), c.encoded) << c.text;
  }
}

TEST(GameRequests, TextsAreReadUpToTheirNulAndNeverPastTheField) {
  Holdings h;
  // A damaged file: userID fills its whole field with no terminator, and the name that follows
  // must not be read as part of it. uniqueID has bytes left behind its terminator.
  std::memset(h.battleInfo.userID, 'A', sizeof h.battleInfo.userID);
  // The ten bytes are B42, a NUL, stale and the literal's own NUL. setFieldText would clear the
  // bytes after the text, so the leftover has to be copied in raw.
  std::memcpy(h.battleInfo.uniqueID, "B42\0stale", 10);
  EXPECT_EQ(protocol::endGameUrl(kBase, h.battleInfo),
            std::string(kBase) + "/Tindarels/endGame.php?userID=" + std::string(20, 'A') +
                "&uniqueID=B42&gold=-1234&status=3");
}

TEST(GameRequests, UnknownStatusesAndSelectionsBuildNothing) {
  const Holdings h;
  engine::LogCapture log;
  EXPECT_FALSE(protocol::userInfoUrl(kBase, h.myInfo, 4, 0));
  EXPECT_FALSE(protocol::battleRequestUrl(kBase, h.battleInfo, h.myInfo, 0));
  EXPECT_FALSE(protocol::battleRequestUrl(kBase, h.battleInfo, h.myInfo, 4));
  for (const int selection : {-1, 0, 21, 1000}) {
    EXPECT_FALSE(protocol::rankingResultUrl(kBase, h.history, selection)) << selection;
  }
  EXPECT_TRUE(protocol::rankingResultUrl(kBase, h.history, 1));
  EXPECT_TRUE(protocol::rankingResultUrl(kBase, h.history, 20));
  // One refused user status, two refused battle statuses and four refused selections make seven;
  // the valid bounds 1 and 20 must add no line.
  EXPECT_EQ(log.count("no request"), 7);
}

// What the server receives: every form sent through the client, with texts that would break an
// unencoded query.
class GameRequestsOnTheWire : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any path below /Tindarels/ gets the same answer, so a wrong script name shows up in the
    // comparison of paths, not as a failed request.
    server_.http().Get(R"(/Tindarels/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"a0":1})", "application/json");
    });
  }

  // Sends `url` as a scene would and returns what the server parsed from it.
  testing_net::Received sendAndReceive(const std::string& url, std::string_view key = "") {
    auto scene = std::make_shared<int>(0);
    // The weak pointer is taken before the move. Afterwards this function owns nothing, so watch
    // stays alive only while the request itself holds the scene.
    std::weak_ptr<int> watch = scene;
    std::optional<engine::HttpResponse> reply;
    protocol::sendGameRequest(
        client_, url, key, std::move(scene), [&](const engine::HttpResponse& r) {
          EXPECT_FALSE(watch.expired()) << "the scene is held until its reply";
          reply = r;
        });
    EXPECT_TRUE(pollUntil(client_, [&] { return reply.has_value(); }));
    EXPECT_TRUE(watch.expired()) << "the scene is released after its reply";
    if (reply) {
      EXPECT_EQ(reply->tag, "db response");
      EXPECT_EQ(reply->statusCode, 200);
    }
    const auto all = server_.received();
    // One request is sent per call, so the newest entry belongs to this one. An empty result lets
    // the comparisons fail, where back() on an empty list would be undefined.
    return all.empty() ? testing_net::Received{} : all.back();
  }

  // Turns the parsed parameters, which may repeat a key, into a plain map and fails on a repeat.
  // An unencoded "&gold=9" inside a name would appear here as a second gold.
  static std::map<std::string, std::string> single(const httplib::Params& params) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : params) {
      EXPECT_TRUE(out.emplace(key, value).second) << "key sent twice: " << key;
    }
    return out;
  }

  // Declared before the client so that it is destroyed after it.
  LoopbackServer server_;
  engine::HttpClient client_;
};

TEST_F(GameRequestsOnTheWire, TheServerReceivesEveryStoredTextUnchangedAsOneValue) {
  Holdings h;
  // 19 bytes: the longest name a 20-byte field holds.
  const std::string name = "Zo\xC3\xAB&gold=9 #\xC3\xBC=x";
  ASSERT_TRUE(records::setFieldText(h.myInfo.userName, name));
  // Sent raw, this text would add a second status, and the # in the birth year below would cut off
  // the rest of the query as a fragment.
  ASSERT_TRUE(records::setFieldText(h.battleInfo.uniqueID, "B 1&status=9"));
  ASSERT_TRUE(records::setFieldText(h.myInfo.birthYear, "19#9"));

  struct Case {
    const char* name;
    std::string url;
    std::string path;
    std::map<std::string, std::string> params;
  };
  const std::vector<Case> cases = {
      {"account",
       protocol::accountReportUrl(server_.base(), h.myInfo, 0),
       "/Tindarels/userInfo.php",
       {{"userID", "700000000037"},
        {"Coin", "500"},
        {"Gold", "5000"},
        {"BuyMoney", "0"},
        {"status", "1"}}},
      {"profile",
       protocol::profileReportUrl(server_.base(), h.myInfo),
       "/Tindarels/userInfo.php",
       {{"userID", "700000000037"},
        {"userName", name},
        {"userSex", "1"},
        {"birthYear", "19#9"},
        {"status", "2"}}},
      {"score",
       protocol::updateScoreUrl(server_.base(), h.battleInfo, h.myInfo),
       "/Tindarels/updateScore.php",
       {{"userID", "700000000037"},
        {"uniqueID", "B 1&status=9"},
        {"gold", "-1234"},
        {"userStartTime", "4000000000"},
        {"userName", name},
        {"status", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing_net::Received got = sendAndReceive(c.url);
    EXPECT_EQ(got.target, c.url.substr(server_.base().size()));
    EXPECT_EQ(got.path, c.path);
    EXPECT_EQ(single(got.params), c.params);
  }
}

TEST_F(GameRequestsOnTheWire, ThePlayersKeyGoesAsOneMoreValueOfEveryFormAndNoneWithoutAKey) {
  Holdings h;
  const std::string key = "00112233445566778899aabbccddeeff";
  const std::vector<std::string> urls = {
      protocol::accountReportUrl(server_.base(), h.myInfo, 0),
      protocol::profileReportUrl(server_.base(), h.myInfo),
      protocol::insertScoreUrl(server_.base(), h.battleInfo),
      protocol::updateScoreUrl(server_.base(), h.battleInfo, h.myInfo),
      protocol::endGameUrl(server_.base(), h.battleInfo),
      protocol::rankingResultUrl(server_.base(), h.history.Rank[1]),
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // The answer without a key serves as the reference: adding the key to it must give exactly the
    // second result, which shows that no other value changed.
    auto plain = single(sendAndReceive(url).params);
    EXPECT_EQ(plain.count("key"), 0u);
    const testing_net::Received keyed = sendAndReceive(url, key);
    // The key is made of hexadecimal digits, which need no encoding, so it can be appended
    // literally.
    EXPECT_EQ(keyed.target, url.substr(server_.base().size()) + "&key=" + key);
    plain["key"] = key;
    EXPECT_EQ(single(keyed.params), plain);
  }
}

}  // namespace

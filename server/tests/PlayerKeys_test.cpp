// Player keys: an ID is bound to the first key it sends, and only that key acts for it after.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "GameStore.h"
#include "PlayerKey.h"
#include "ServerFixture.h"
#include "StoreEngines.h"
#include "engine/io/Json.h"
#include "protocol/GameRequests.h"
#include "records/FieldText.h"
#include "records/Records.h"

namespace {

using gameserver::KeyCheck;
using servertest::kStart;
using servertest::ServerTest;

// Two different well-formed keys: the tests bind the ID to the first and send the second as a
// stranger's.
constexpr const char* kAnnKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherKey = "fedcba9876543210fedcba9876543210";

TEST(PlayerKey, FormDigestAndComparison) {
  EXPECT_TRUE(gameserver::isPlayerKey(kAnnKey));
  // Each string breaks one rule of the form: empty, 31 characters, 33 characters, upper case, a
  // letter past f, a space in place of a digit.
  for (const char* bad : {"", "0123456789abcdef0123456789abcde",
                          "0123456789abcdef0123456789abcdef0", "0123456789ABCDEF0123456789abcdef",
                          "0123456789abcdeg0123456789abcdef", " 123456789abcdef0123456789abcdef"}) {
    EXPECT_FALSE(gameserver::isPlayerKey(bad)) << '"' << bad << '"';
  }
  // Pins the digest of a known input. Bindings are stored as digests, so a change of hash or
  // encoding would stop bound keys from matching.
  EXPECT_EQ(gameserver::keyDigest("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string digest = gameserver::keyDigest(kAnnKey);
  EXPECT_TRUE(gameserver::sameDigest(digest, gameserver::keyDigest(kAnnKey)));
  EXPECT_FALSE(gameserver::sameDigest(digest, gameserver::keyDigest(kOtherKey)));
  // Agreeing on the first 63 of 64 characters is not a match.
  EXPECT_FALSE(gameserver::sameDigest(digest, digest.substr(0, 63)));
  // Equal strings, yet no match: an absent digest must not pass for a matching one.
  EXPECT_FALSE(gameserver::sameDigest("", ""));
}

// Many first requests at once with different keys: exactly one binds the ID.
class PlayerKeyStoreTest : public ::testing::TestWithParam<servertest::Engine> {};

TEST_P(PlayerKeyStoreTest, OnlyOneOfManyFirstKeysAtOnceBindsTheId) {
  gameserver::setLogEnabled(false);
  std::string error;
  auto store = gameserver::GameStore::open(servertest::freshDatabase(GetParam()), error);
  ASSERT_NE(store, nullptr) << error;
  constexpr auto kAllowed = gameserver::GameStore::Binding::Allowed;
  constexpr auto kNotAllowed = gameserver::GameStore::Binding::NotAllowed;
  std::atomic<int> bound{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Takes i by value, since the loop changes it while the threads run; the store and the counter
    // are shared by reference.
    threads.emplace_back([&, i] {
      std::string key(32, 'a');
      // The keys run from 0aaa... to 7aaa..., all different and all valid hex, so only the race
      // decides which one binds.
      key[0] = static_cast<char>('0' + i);
      if (store->checkKey("70000000012", key, kAllowed) == KeyCheck::Bound) ++bound;
    });
  }
  // Joined before the count is read and before the locals the threads refer to go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bound, 1);
  // The winning key starts with a digit, so a key of b's differs from it whichever thread won.
  std::string other(32, 'b');
  EXPECT_EQ(store->checkKey("70000000012", other, kAllowed), KeyCheck::Refused);
  // Once an ID is bound, leaving the key out is refused too; the next ID was never bound, so it
  // passes without one.
  EXPECT_EQ(store->checkKey("70000000012", std::nullopt, kAllowed), KeyCheck::Refused);
  EXPECT_EQ(store->checkKey("70000000034", std::nullopt, kAllowed), KeyCheck::Accepted);
  // A first key where binding is not allowed binds nothing; the bound key still works there.
  EXPECT_EQ(store->checkKey("70000000056", other, kNotAllowed), KeyCheck::NotBound);
  // Accepted without a key shows that the NotBound call left no binding; a bound ID would be
  // Refused here, as the first one was.
  EXPECT_EQ(store->checkKey("70000000056", std::nullopt, kAllowed), KeyCheck::Accepted);
  EXPECT_EQ(store->checkKey("70000000056", other, kAllowed), KeyCheck::Bound);
  EXPECT_EQ(store->checkKey("70000000056", other, kNotAllowed), KeyCheck::Accepted);
}

TINDARELS_ON_EVERY_ENGINE(PlayerKeyStoreTest);

// One address binds at most so many new IDs a minute: the 101st is answered 429 and binds
// nothing, while IDs bound already, and IDs that send no key, work on.
class PlayerKeyBindingTest : public ServerTest,
                             public ::testing::WithParamInterface<servertest::Engine> {
 protected:
  std::string newDatabase() override {
    return GetParam() == servertest::Engine::Sqlite ? ServerTest::newDatabase()
                                                    : servertest::freshDatabase(GetParam());
  }
  // Reports an account for ID 70000000000 + n with a key made from n in hex, zero-padded to 32
  // digits: firstStart(100) sends ID 70000000100 and a key ending in 64. The same n gives the same
  // pair, so a test can come back as an ID it has already bound.
  engine::HttpResponse firstStart(int n) {
    records::_filetag info{};
    records::setFieldText(info.userID, std::to_string(700000000'00 + n));
    // Room for 32 digits and the terminating zero.
    char key[33];
    std::snprintf(key, sizeof key, "%032x", n);
    return fetch(protocol::accountReportUrl(base_, info, 0) + "&key=" + key);
  }
};

TEST_P(PlayerKeyBindingTest, OneAddressBindsAHundredNewIdsAMinuteAndTheNextIsAnswered429) {
  // The loop and the 101st ID below rest on this default, so a changed limit stops the test here.
  ASSERT_EQ(gameserver::PlayerLimits{}.newIdsPerAddressPerMinute, 100);
  // Uses up the whole allowance. It stops at the first failure, because the 429 below means
  // nothing unless all hundred IDs were bound.
  for (int n = 1; n <= 100; ++n) ASSERT_EQ(firstStart(n).statusCode, 200) << n;
  const engine::HttpResponse refused = firstStart(101);
  EXPECT_EQ(refused.statusCode, 429) << body(refused);
  EXPECT_TRUE(engine::JsonDocument::parse(refused.body).text("error")) << body(refused);
  // The refused request must not leave an account behind either.
  EXPECT_EQ(store_->totals("70000000101").result, gameserver::StoreResult::NotFound);
  // A call without a key is refused for a bound ID, so Accepted shows that the 101st key was not
  // kept.
  EXPECT_EQ(store_->checkKey("70000000101", std::nullopt, gameserver::GameStore::Binding::Allowed),
            KeyCheck::Accepted)
      << "nothing bound";
  // The hundredth ID again with its own key: it needs no new binding, so the spent allowance does
  // not touch it.
  EXPECT_EQ(firstStart(100).statusCode, 200) << "a bound ID with its key";
  records::_filetag keyless{};
  records::setFieldText(keyless.userID, "70000000202");
  EXPECT_EQ(fetch(protocol::accountReportUrl(base_, keyless, 0)).statusCode, 200);
}

TINDARELS_ON_EVERY_ENGINE(PlayerKeyBindingTest);

// Holds one player's account and battle records, from which the tests build requests with the
// protocol's own URL functions. Tests change the records between requests, and each URL carries
// what they hold when it is built.
class PlayerKeyServerTest : public servertest::EngineServerTest {
 protected:
  PlayerKeyServerTest() {
    records::setFieldText(ann.userID, "70000000012");
    records::setFieldText(ann.userName, "Annie");
    ann.coin = 500;
    ann.gold = 5000;
    battle = {};
    records::setFieldText(battle.userID, "70000000012");
    battle.SymbolType = 1;
    battle.maxPlayers = 2;
    battle.userStartTime = kStart + 1200;
  }

  // The game's own URL with the key the game sends (or none).
  static std::string withKey(const std::string& url, const char* key) {
    // A null key leaves the parameter out, while an empty string still sends an empty one.
    return key ? url + "&key=" + key : url;
  }
  // Writes the status into the record as well as passing it on. In these tests status 1 opens a
  // seat and its reply carries the unique ID, which must be copied into the battle record before 2
  // or 3 report gold for that seat.
  engine::HttpResponse battleRequest(int status, const char* key) {
    battle.status = status;
    return fetch(withKey(*protocol::battleRequestUrl(base_, battle, ann, status), key));
  }

  records::_filetag ann{};
  records::_Battletag battle{};
};

TEST_P(PlayerKeyServerTest, ABoundIdRefusesOtherKeysAndNoKeyAndChangesNothing) {
  ASSERT_EQ(fetch(withKey(protocol::accountReportUrl(base_, ann, 0), kAnnKey)).statusCode, 200);
  const engine::HttpResponse opened = battleRequest(1, kAnnKey);
  ASSERT_EQ(opened.statusCode, 200);
  const auto unique = engine::JsonDocument::parse(opened.body).text("Result");
  ASSERT_TRUE(unique);
  records::setFieldText(battle.uniqueID, *unique);
  battle.gold = 700;
  ASSERT_EQ(battleRequest(2, kAnnKey).statusCode, 200);

  // Someone who knows the ID tries to act for it.
  records::_filetag thief = ann;
  // Values unlike the real ones, so that a refused request that was applied after all would show
  // in the totals or the standing.
  thief.gold = 99'999'999;
  records::setFieldText(thief.userName, "Thief");
  battle.gold = 99'999'999;
  // The cast gives both list elements the same type, without which the loop's list would not
  // compile.
  for (const char* key : {kOtherKey, static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(key ? "another key" : "no key");
    // The battle URLs carry the real unique ID, so nothing but the key is wrong with them.
    const std::vector<std::string> urls = {
        withKey(protocol::accountReportUrl(base_, thief, 0), key),
        withKey(protocol::profileReportUrl(base_, thief), key),
        withKey(*protocol::battleRequestUrl(base_, battle, ann, 2), key),
        withKey(*protocol::battleRequestUrl(base_, battle, ann, 3), key),
    };
    for (const std::string& url : urls) {
      SCOPED_TRACE(url);
      const engine::HttpResponse reply = fetch(url);
      EXPECT_EQ(reply.statusCode, 403);
      EXPECT_TRUE(engine::JsonDocument::parse(reply.body).text("error")) << body(reply);
    }
    battle.userStartTime += 100;  // a new set-up: no seat for the thief either
    EXPECT_EQ(battleRequest(1, key).statusCode, 403);
    // Put back so that the next pass and the owner's last report use the seat's own start time
    // again.
    battle.userStartTime -= 100;
  }
  const auto totals = store_->totals("70000000012");
  EXPECT_EQ(totals.value.gold, 5000);
  // Empty rather than Annie: the account report stored no name, and the only profile reports sent
  // were refused.
  EXPECT_EQ(totals.value.userName, "");
  const auto standing = store_->standing(*unique);
  ASSERT_EQ(standing.value.size(), 1u) << "no second seat";
  // The score from the owner's report with status 2, not the 99,999,999 sent since.
  EXPECT_EQ(standing.value.front().score, 700);

  // The standing is public; the player's own key still works, the seat is still open.
  records::_rankingResult history{};
  records::setFieldText(history.Rank[1].userID, "70000000012");
  records::setFieldText(history.Rank[1].uniqueID, *unique);
  // Sent without a key although the ID is bound, and still answered.
  EXPECT_EQ(fetch(*protocol::rankingResultUrl(base_, history, 1)).statusCode, 200);
  battle.gold = 900;
  EXPECT_EQ(battleRequest(3, kAnnKey).statusCode, 200);
  EXPECT_EQ(store_->standing(*unique).value.front().score, 900);
}

TEST_P(PlayerKeyServerTest, AnIdThatNeverSentAKeyWorksWithoutOne) {
  EXPECT_EQ(fetch(protocol::accountReportUrl(base_, ann, 0)).statusCode, 200);
  EXPECT_EQ(fetch(protocol::profileReportUrl(base_, ann)).statusCode, 200);
  EXPECT_EQ(battleRequest(1, nullptr).statusCode, 200);
  // Its first key then binds it.
  EXPECT_EQ(fetch(withKey(protocol::accountReportUrl(base_, ann, 0), kAnnKey)).statusCode, 200);
  // The same URL that got 200 at the start of the test is refused now that a key is bound.
  EXPECT_EQ(fetch(protocol::accountReportUrl(base_, ann, 0)).statusCode, 403);
}

TEST_P(PlayerKeyServerTest, AMalformedKeyIsA400OnEveryEndpoint) {
  records::_rankingResult history{};
  records::setFieldText(history.Rank[1].userID, "70000000012");
  const std::vector<std::string> urls = {protocol::accountReportUrl(base_, ann, 0),
                                         protocol::profileReportUrl(base_, ann),
                                         *protocol::battleRequestUrl(base_, battle, ann, 1),
                                         *protocol::rankingResultUrl(base_, history, 1)};
  // In turn: upper case, 16 digits, empty, 34 digits, letters outside hex, and two well-formed
  // keys in one query. The last works because the text is appended to the URL unescaped, so it
  // adds a second key parameter.
  for (const char* key :
       {"0123456789ABCDEF0123456789abcdef", "0123456789abcdef", "",
        "0123456789abcdef0123456789abcdef00", "zz23456789abcdef0123456789abcdef",
        "0123456789abcdef0123456789abcdef&key=fedcba9876543210fedcba9876543210"}) {
    for (const std::string& url : urls) {
      SCOPED_TRACE(url + " key=" + key);
      const engine::HttpResponse reply = fetch(url + "&key=" + key);
      EXPECT_EQ(reply.statusCode, 400);
      EXPECT_TRUE(engine::JsonDocument::parse(reply.body).text("error")) << body(reply);
    }
  }
  // Account reports were among the requests, so a missing record shows that none was applied
  // before its key was checked.
  EXPECT_EQ(store_->totals("70000000012").result, gameserver::StoreResult::NotFound);
  EXPECT_EQ(store_->checkKey("70000000012", std::nullopt, gameserver::GameStore::Binding::Allowed),
            KeyCheck::Accepted)
      << "nothing bound";
}

TEST_P(PlayerKeyServerTest, AKeyIsNeverLoggedNorStoredAsItIs) {
  // The sink can be called from the server's threads, so appending to the log is guarded.
  std::mutex mutex;
  std::string log;
  gameserver::setLogSink([&](gameserver::LogKind, const std::string& line) {
    std::lock_guard lock(mutex);
    log += line + "\n";
  });
  gameserver::setLogEnabled(true);
  fetch(withKey(protocol::accountReportUrl(base_, ann, 0), kAnnKey));
  // Refused, which gives the log the 403 line looked for below.
  fetch(withKey(protocol::accountReportUrl(base_, ann, 0), kOtherKey));
  battleRequest(1, kAnnKey);
  // Stops the server before the log is read without the lock and before the stored data is
  // searched.
  stopServer();
  gameserver::setLogEnabled(false);
  // The sink refers to this test's locals, so it must be removed before they go away.
  gameserver::setLogSink({});

  // These two show that the requests really were logged; with an empty log the two checks after
  // them would pass for nothing.
  EXPECT_NE(log.find("userInfo.php"), std::string::npos) << log;
  EXPECT_NE(log.find("-> 403"), std::string::npos) << log;
  EXPECT_EQ(log.find(kAnnKey), std::string::npos) << log;
  EXPECT_EQ(log.find(kOtherKey), std::string::npos) << log;

  std::string bytes;
  if (GetParam() == servertest::Engine::Sqlite) {
    // Recent writes may sit in the side files instead of the main one. A file that does not exist
    // just adds no bytes.
    for (const char* name : {"game.db", "game.db-wal", "game.db-journal"}) {
      std::ifstream file(folder_.file(name), std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(file), {});
    }
  } else {  // every table's rows as text
    PGconn* conn = PQconnectdb(database_.c_str());
    PGresult* rows =
        PQexec(conn,
               "SELECT t::text FROM users t UNION ALL SELECT t::text FROM player_keys t "
               "UNION ALL SELECT t::text FROM seats t");
    // A failed query has no rows, which leaves the text empty and makes the digest check below
    // fail.
    for (int r = 0; r < PQntuples(rows); ++r) bytes += std::string(PQgetvalue(rows, r, 0)) + "\n";
    PQclear(rows);
    PQfinish(conn);
  }
  // Finding the digest proves the search covers the place where the key would be, so its absence
  // counts for something.
  EXPECT_NE(bytes.find(gameserver::keyDigest(kAnnKey)), std::string::npos) << "its digest";
  EXPECT_EQ(bytes.find(kAnnKey), std::string::npos);
}

TINDARELS_ON_EVERY_ENGINE(PlayerKeyServerTest);

}  // namespace

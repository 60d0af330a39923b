// The server under attack: hostile query values, many clients at once, and kill -9 of the real
// binary in the middle of writes. Nothing a client sends changes what a statement does or harms
// another player's data; every reply is a JSON object; and the database is whole after a kill,
// with every write the server acknowledged still in it.

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "ServerProcess.h"

namespace {

using servertest::ServerTest;
using servertest::TempFolder;

// "ok" when the database file is whole. Opened for writing, as the next server start opens it,
// so that what a killed writer left half-done is rolled back first.
std::string integrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
    result = std::string("cannot check: ") + sqlite3_errmsg(db);
  } else {
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      result += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    if (step != SQLITE_DONE) result += std::string(" (") + sqlite3_errmsg(db) + ")";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

// A client that sends the request target exactly as written (percent escapes included).
std::unique_ptr<httplib::Client> rawClient(int port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_url_encode(false);
  client->set_connection_timeout(5, 0);
  client->set_read_timeout(10, 0);
  return client;
}

int portOf(const std::string& base) {
  return std::stoi(base.substr(base.rfind(':') + 1));
}

const std::string kAccount = "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=0&userID=";

class ServerUnderAttack : public ServerTest {};

// What the handlers must refuse (400 with a reason) or take as plain text.
struct Hostile {
  const char* what;
  const char* target;
  int status;
};

const Hostile kHostile[] = {
    {"SQL in a text is only text",
     "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=0&userID=x%27%20OR%20%271%27%3D%271",
     200},
    {"a statement in a text",
     "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=0&userID=%27%3BDROP%20TABLE%20users",
     200},
    {"a text past its field",
     "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=0&userID=12345678901234567890", 400},
    {"a NUL in a text", "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=0&userID=ab%00cd",
     400},
    {"an escape sequence",
     "/Tindarels/userInfo.php?status=2&userID=u1&userSex=1&birthYear=1990&userName=%1B%5B2J", 400},
    {"bytes that are not UTF-8",
     "/Tindarels/userInfo.php?status=2&userID=u1&userSex=1&birthYear=1990&userName=%FF%FE", 400},
    {"an overlong UTF-8 form",
     "/Tindarels/userInfo.php?status=2&userID=u1&userSex=1&birthYear=1990&userName=%C0%AF", 400},
    {"a key given twice",
     "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=0&userID=a&userID=b", 400},
    {"a missing key", "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&userID=a", 400},
    {"an empty user", "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=0&userID=", 400},
    {"a number past int32",
     "/Tindarels/userInfo.php?status=1&Coin=2147483648&Gold=2&BuyMoney=0&userID=a", 400},
    {"a number past int64",
     "/Tindarels/userInfo.php?status=1&Coin=99999999999999999999999&Gold=2&BuyMoney=0&userID=a",
     400},
    {"an exponent", "/Tindarels/userInfo.php?status=1&Coin=1e3&Gold=2&BuyMoney=0&userID=a", 400},
    {"a sign of plus", "/Tindarels/userInfo.php?status=1&Coin=%2B5&Gold=2&BuyMoney=0&userID=a",
     400},
    {"hex", "/Tindarels/userInfo.php?status=1&Coin=0x10&Gold=2&BuyMoney=0&userID=a", 400},
    {"a negative purchase", "/Tindarels/userInfo.php?status=1&Coin=1&Gold=2&BuyMoney=-5&userID=a",
     400},
    {"a status of another endpoint",
     "/Tindarels/InsertScore.php?status=2&userID=a&symbolType=1&maxPlayers=2&userStartTime=1", 400},
    {"a machine that does not exist",
     "/Tindarels/InsertScore.php?status=1&userID=a&symbolType=5&maxPlayers=2&userStartTime=1", 400},
    {"a battle size that does not exist",
     "/Tindarels/InsertScore.php?status=1&userID=a&symbolType=1&maxPlayers=3&userStartTime=1", 400},
    {"an end time before 1970",
     "/Tindarels/InsertScore.php?status=1&userID=a&symbolType=1&maxPlayers=2&userStartTime=-1",
     400},
    {"a battle that does not exist",
     "/Tindarels/updateScore.php?status=2&userID=a&uniqueID=nope&gold=1&userStartTime=1&userName=",
     404},
    {"SQL as a battle",
     "/Tindarels/rankingResult.php?status=4&userID=a&uniqueID=%27%20OR%201%3D1--", 404},
    {"a path out of the folder", "/xe/ad/tindarels/..%2F..%2Fetc%2Fpasswd", 404},
};

TEST_F(ServerUnderAttack, HostileQueryValuesAreRefusedOrKeptAsPlainText) {
  const auto client = rawClient(portOf(base_));
  ASSERT_EQ(client->Get((kAccount + "70000000012").c_str())->status, 200);
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    const httplib::Result res = client->Get(h.target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, h.status) << res->body;
    EXPECT_TRUE(nlohmann::json::parse(res->body, nullptr, false).is_object()) << res->body;
  }
  // The text that looked like SQL is a player of its own, and nobody else was touched.
  EXPECT_EQ(store_->totals("x' OR '1'='1").result, gameserver::StoreResult::Done);
  const auto totals = store_->totals("70000000012");
  ASSERT_EQ(totals.result, gameserver::StoreResult::Done);
  EXPECT_EQ(totals.value.coin, 1);
  EXPECT_EQ(totals.value.gold, 2);
  EXPECT_EQ(integrityOf(folder_.file("game.db")), "ok");
}

// Clients at once on their own connections: every report is answered and counted once.
TEST_F(ServerUnderAttack, ConcurrentClientsAreEachAnsweredAndNoReportIsLost) {
  constexpr int kClients = 8, kReports = 40;
  std::atomic<int> answered{0}, failed{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const auto client = rawClient(portOf(base_));
      const std::string me = "p" + std::to_string(c);
      const std::string open =
          "/Tindarels/InsertScore.php?status=1&symbolType=1&maxPlayers=10&"
          "userStartTime=1700001200&userID=" +
          me;
      const httplib::Result seat = client->Get(open.c_str());
      if (!seat || seat->status != 200) ++failed;
      for (int r = 0; r < kReports; ++r) {
        const std::string buy =
            "/Tindarels/userInfo.php?status=1&Coin=1&Gold=1&BuyMoney=1&userID=shared";
        const std::string score =
            "/Tindarels/updateScore.php?status=2&uniqueID=&gold=" + std::to_string(r) +
            "&userStartTime=1700001200&userName=&userID=" + me;
        for (const std::string& target : {buy, score}) {
          const httplib::Result res = client->Get(target.c_str());
          (res && res->status == 200 ? answered : failed)++;
        }
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(answered.load(), 2 * kClients * kReports);
  const auto shared = store_->totals("shared");
  ASSERT_EQ(shared.result, gameserver::StoreResult::Done);
  EXPECT_EQ(shared.value.bought, kClients * kReports);
  EXPECT_EQ(integrityOf(folder_.file("game.db")), "ok");
}

TEST(ServerUnderAttackProgram, KillDuringWritesLeavesAWholeDatabaseWithEveryAcknowledgedWrite) {
  engine::setLogToStderr(false);
  const TempFolder folder;
  const std::string db = folder.file("game.db");
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> killAfterMs(150, 700);
  std::int64_t acknowledged = 0;
  for (int kill = 0; kill < 6; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    servertest::ServerProcess server({"--db", db});
    ASSERT_GT(server.port(), 0) << "the server did not start";
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> acks{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        const auto client = rawClient(server.port());
        const std::string me = "k" + std::to_string(w);
        const std::string open =
            "/Tindarels/InsertScore.php?status=1&symbolType=2&maxPlayers=5&"
            "userStartTime=1700001200&userID=" +
            me;
        (void)client->Get(open.c_str());
        for (int r = 0; !stop; ++r) {
          const std::string target =
              r % 2 == 0 ? "/Tindarels/userInfo.php?status=1&Coin=1&Gold=1&BuyMoney=1&userID=acked"
                         : "/Tindarels/updateScore.php?status=2&uniqueID=&userStartTime=1700001200&"
                           "userName=&gold=" +
                               std::to_string(r) + "&userID=" + me;
          const httplib::Result res = client->Get(target.c_str());
          if (res && res->status == 200 && r % 2 == 0) ++acks;
          if (!res) break;  // killed
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
    server.stop(SIGKILL);
    stop = true;
    for (std::thread& t : writers) t.join();
    acknowledged += acks;

    ASSERT_EQ(integrityOf(db), "ok");
    std::string error;
    const auto store = gameserver::GameStore::open(db, error);
    ASSERT_NE(store, nullptr) << error;
    const auto totals = store->totals("acked");
    if (acknowledged > 0) {
      ASSERT_EQ(totals.result, gameserver::StoreResult::Done);
      EXPECT_GE(totals.value.bought, acknowledged) << "an acknowledged purchase report was lost";
    }
  }
  EXPECT_GT(acknowledged, 0) << "the writers wrote";
}

}  // namespace

// Several server processes on one PostgreSQL database, as behind a load balancer: they seat
// players as one server would, agree on every standing, and go on when one of them dies. And a
// database restart: 503 while it is down, answers again once it is back.

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "StoreEngines.h"

namespace {

using servertest::kStart;
using servertest::ServerProcess;

// One process of several on the test's PostgreSQL, with its own connection pool.
std::vector<std::string> serverArguments(const std::string& database) {
  return {"--no-bots", "--db", database, "--db-pool", "8"};
}

struct Reply {
  int status = 0;
  nlohmann::json body;
};

Reply get(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(20, 0);
  const httplib::Result result = client.Get(path.c_str());
  if (!result) return {};
  return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
}

std::string seatPath(const std::string& user) {
  return "/Tindarels/InsertScore.php?userID=" + user +
         "&symbolType=1&maxPlayers=5&userStartTime=" + std::to_string(kStart + 1200) + "&status=1";
}

std::vector<std::string> playersOf(const nlohmann::json& list) {
  std::vector<std::string> ids;
  const int n = list.value("a0", 1);
  for (int k = 1; k < n; k += 3) ids.push_back(list.value("a" + std::to_string(k), ""));
  return ids;
}

class ManyProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogToStderr(false);
    gameserver::setLogEnabled(false);
    ASSERT_TRUE(postgres_.ok()) << postgres_.error();
    database_ = postgres_.newDatabase();
    ASSERT_FALSE(database_.empty());
  }
  servertest::PostgresServer postgres_;
  std::string database_;
};

TEST_F(ManyProcessesTest, ConcurrentSeatsOnThreeProcessesFillBattlesExactlyOnce) {
  std::vector<std::unique_ptr<ServerProcess>> servers;
  for (int i = 0; i < 3; ++i) {
    servers.push_back(std::make_unique<ServerProcess>(serverArguments(database_)));
    ASSERT_GT(servers.back()->port(), 0) << "server " << i << " did not start";
    // It names its database without the password the connection string holds.
    EXPECT_EQ(servers.back()->said().find("password"), std::string::npos) << servers.back()->said();
  }
  constexpr int kPlayers = 200;
  std::vector<std::string> battleOf(kPlayers);
  std::vector<std::thread> requests;
  for (int i = 0; i < kPlayers; ++i) {
    requests.emplace_back([&, i] {
      const Reply r = get(servers[static_cast<std::size_t>(i % 3)]->port(),
                          seatPath("7000000" + std::to_string(1000 + i)));
      EXPECT_EQ(r.status, 200) << "player " << i;
      if (r.body.is_object()) battleOf[static_cast<std::size_t>(i)] = r.body.value("Result", "");
    });
  }
  for (std::thread& t : requests) t.join();

  std::map<std::string, int> seats;
  for (const std::string& battle : battleOf) ++seats[battle];
  EXPECT_EQ(seats.size(), static_cast<std::size_t>(kPlayers / 5)) << "no battle split or skipped";
  for (const auto& [battle, count] : seats) {
    SCOPED_TRACE(battle);
    EXPECT_EQ(count, 5) << "every battle full, none over-filled";
    // Every process gives the same standing, each player in it once.
    std::vector<std::vector<std::string>> standings;
    for (auto& server : servers) {
      const Reply r = get(server->port(),
                          "/Tindarels/rankingResult.php?userID=x&uniqueID=" + battle + "&status=4");
      ASSERT_EQ(r.status, 200);
      standings.push_back(playersOf(r.body));
    }
    EXPECT_EQ(standings[0].size(), 5u);
    EXPECT_EQ(std::set<std::string>(standings[0].begin(), standings[0].end()).size(), 5u);
    EXPECT_EQ(standings[1], standings[0]);
    EXPECT_EQ(standings[2], standings[0]);
  }

  // One process dies mid-battle; the others have everything and go on.
  const std::string battle = battleOf[0];
  ASSERT_EQ(
      get(servers[0]->port(), "/Tindarels/updateScore.php?userID=70000001000&uniqueID=" + battle +
                                  "&gold=700&userStartTime=" + std::to_string(kStart + 1200) +
                                  "&userName=Ann&status=2")
          .status,
      200);
  servers[0]->stop(SIGKILL);
  const Reply after = get(servers[1]->port(),
                          "/Tindarels/rankingResult.php?userID=x&uniqueID=" + battle + "&status=4");
  ASSERT_EQ(after.status, 200);
  EXPECT_EQ(after.body.value("a1", ""), "70000001000");
  EXPECT_EQ(after.body.value("a3", ""), "700");
  EXPECT_EQ(get(servers[2]->port(), seatPath("70000009999")).status, 200);
}

TEST_F(ManyProcessesTest, ADatabaseRestartGives503ThenAnswersAgain) {
  ServerProcess server(serverArguments(database_));
  ASSERT_GT(server.port(), 0);
  ASSERT_EQ(get(server.port(), seatPath("70000000012")).status, 200);
  ASSERT_TRUE(postgres_.stop());
  const Reply down = get(server.port(), seatPath("70000000034"));
  EXPECT_EQ(down.status, 503);
  EXPECT_TRUE(down.body.is_object() && down.body.contains("error")) << down.body.dump();
  ASSERT_TRUE(postgres_.start());
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past the pause between tries
  EXPECT_EQ(get(server.port(), seatPath("70000000034")).status, 200) << "recovered";
  // Every pooled connection, idle through the restart, finds its way back.
  std::vector<std::thread> many;
  for (int i = 0; i < 8; ++i) {
    many.emplace_back([&, i] {
      EXPECT_EQ(get(server.port(), seatPath("7000000010" + std::to_string(i))).status, 200);
    });
  }
  for (std::thread& t : many) t.join();
}

}  // namespace

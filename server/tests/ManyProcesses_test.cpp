// Several server processes on one PostgreSQL database, as behind a load balancer: they seat
// players as one server would, agree on every standing, and go on when one of them dies. And a
// database restart: 503 while it is down, answers again once it is back.

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "StoreEngines.h"

extern char** environ;

namespace {

using servertest::kStart;

// One tindarels-server process on a free port.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& database) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {TINDARELS_SERVER_BINARY,
                                     "--port",
                                     "0",
                                     "--quiet",
                                     "--no-bots",
                                     "--db",
                                     database,
                                     "--db-pool",
                                     "8"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string said;
    char buffer[256];
    ssize_t n = 0;
    while (said.find('\n') == std::string::npos &&
           (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
      said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    const std::size_t at = said.find(prefix);
    if (at != std::string::npos) port_ = std::atoi(said.c_str() + at + prefix.size());
    EXPECT_EQ(said.find("password"), std::string::npos) << said;
  }
  ~ServerProcess() { kill(SIGTERM); }

  int port() const { return port_; }
  void kill(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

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
    servers.push_back(std::make_unique<ServerProcess>(database_));
    ASSERT_GT(servers.back()->port(), 0) << "server " << i << " did not start";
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
  servers[0]->kill(SIGKILL);
  const Reply after = get(servers[1]->port(),
                          "/Tindarels/rankingResult.php?userID=x&uniqueID=" + battle + "&status=4");
  ASSERT_EQ(after.status, 200);
  EXPECT_EQ(after.body.value("a1", ""), "70000001000");
  EXPECT_EQ(after.body.value("a3", ""), "700");
  EXPECT_EQ(get(servers[2]->port(), seatPath("70000009999")).status, 200);
}

TEST_F(ManyProcessesTest, ADatabaseRestartGives503ThenAnswersAgain) {
  ServerProcess server(database_);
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

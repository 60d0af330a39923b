// The fleet as an operator runs it: three server processes on one PostgreSQL database behind
// Debian's HAProxy, which checks /readyz, while the load client plays battles through it. Each
// process is restarted in turn with SIGTERM, then one is killed: no acknowledged write is lost,
// no seat is doubled, no request fails during the rolling restart, and after the kill the two
// others answer everything.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameStore.h"
#include "LoadClient.h"
#include "PrometheusText.h"
#include "ServerProcess.h"
#include "StoreEngines.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using servertest::ServerProcess;

// A port no one listens on now (free when asked; HAProxy takes it at once).
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Waits up to 20 s for `done`.
bool waitFor(const std::function<bool()>& done) {
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Debian's haproxy in the foreground on a configuration of the test's own, with its admin
// socket in the test's folder.
class Haproxy {
 public:
  Haproxy(const servertest::TempFolder& folder, int port, const std::vector<int>& servers)
      : socket_(folder.file("haproxy.sock")) {
    const std::string config = folder.file("haproxy.cfg");
    std::ofstream out(config);
    // The settings docs/deployment.md gives, with health checks every 200 ms so the test is
    // short. A check may take up to 2 s to answer and two must fail in a row: on a loaded
    // machine a slow /readyz must not take a healthy process (or all three) out of rotation.
    out << "global\n"
           "    stats socket "
        << socket_
        << " level admin\n"
           "defaults\n"
           "    mode http\n"
           "    timeout connect 2s\n"
           "    timeout client 30s\n"
           "    timeout server 30s\n"
           "    timeout http-request 10s\n"
           "    timeout check 2s\n"
           "    retries 3\n"
           "    option redispatch 1\n"
           "    retry-on conn-failure empty-response\n"
           "frontend game\n"
           "    bind 127.0.0.1:"
        << port
        << "\n"
           "    default_backend servers\n"
           "backend servers\n"
           "    balance leastconn\n"
           "    option httpchk GET /readyz\n"
           "    http-check expect status 200\n"
           "    default-server check inter 200ms fall 2 rise 2\n";
    for (std::size_t i = 0; i < servers.size(); ++i) {
      out << "    server s" << i << " 127.0.0.1:" << servers[i] << "\n";
    }
    out.close();
    std::vector<std::string> args = {"/usr/sbin/haproxy", "-db", "-f", config};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = folder.file("haproxy.log");
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    servertest::reapOrphanedChildren();
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) servertest::recordChild(pid_);
  }
  ~Haproxy() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    servertest::forgetChild(pid_);
  }
  Haproxy(const Haproxy&) = delete;
  Haproxy& operator=(const Haproxy&) = delete;

  bool started() const { return pid_ > 0; }

  // The state HAProxy's checks give server `name` ("UP", "DOWN", ...); empty when it cannot be
  // asked.
  std::string state(const std::string& name) const {
    const std::string stat = ask("show stat\n");
    std::istringstream lines(stat);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
      // pxname, svname, ... status is the 18th field.
      if (fields.size() > 17 && fields[0] == "servers" && fields[1] == name) return fields[17];
    }
    return {};
  }

 private:
  std::string ask(const std::string& command) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.copy(address.sun_path, sizeof address.sun_path - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, command.data(), command.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(command.size())) {
      char buffer[4096];
      ssize_t n = 0;
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    return answer;
  }

  std::string socket_;
  pid_t pid_ = -1;
};

// The requests a process has answered, from its metrics page.
double answered(int port) {
  httplib::Client client("127.0.0.1", port);
  const httplib::Result r = client.Get("/metrics");
  if (!r || r->status != 200) return -1;
  double total = 0;
  for (const auto& [key, value] : servertest::parsePrometheus(r->body).samples) {
    if (key.rfind("tindarels_http_requests_total{", 0) == 0) total += value;
  }
  return total;
}

TEST(Fleet, BehindHaproxyARollingRestartLosesNothingAndAKilledProcessIsCoveredByTheOthers) {
  engine::setLogToStderr(false);
  gameserver::setLogEnabled(false);
  servertest::PostgresServer postgres;
  ASSERT_TRUE(postgres.ok()) << postgres.error();
  const std::string database = postgres.newDatabase();
  ASSERT_FALSE(database.empty());
  const auto serverOn = [&](int port) {
    return std::make_unique<ServerProcess>(
        std::vector<std::string>{"--no-bots", "--db", database, "--db-pool", "4", "--drain-seconds",
                                 "20", "--port", std::to_string(port)});
  };
  std::vector<std::unique_ptr<ServerProcess>> servers;
  std::vector<int> ports;
  for (int i = 0; i < 3; ++i) {
    servers.push_back(serverOn(0));
    ASSERT_GT(servers.back()->port(), 0);
    ports.push_back(servers.back()->port());
  }
  servertest::TempFolder folder;
  const int front = freePort();
  Haproxy haproxy(folder, front, ports);
  ASSERT_TRUE(haproxy.started());
  const auto up = [&](int i) { return haproxy.state("s" + std::to_string(i)) == "UP"; };
  ASSERT_TRUE(waitFor([&] { return up(0) && up(1) && up(2); })) << "the checks pass";

  // Players through HAProxy, with battles that really fill: all end in twenty minutes.
  constexpr int kClients = 12;
  std::vector<servertest::LoadTally> tallies(kClients);
  std::atomic<bool> stop{false};
  std::vector<std::thread> players;
  const std::int64_t endBase = gameserver::systemSeconds() + 1200;
  for (int c = 0; c < kClients; ++c) {
    players.emplace_back([&, c] {
      servertest::LoadPlayer{front, c, 5, endBase}.play(Clock::now() + std::chrono::minutes(5),
                                                        stop, tallies[static_cast<std::size_t>(c)]);
    });
  }
  const auto failures = [&] {
    std::size_t n = 0;
    for (const auto& t : tallies) n += t.failures.size();
    return n;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // A rolling restart: each process drains and exits 0, and is back in rotation before the
  // next one goes.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("restarting s" + std::to_string(i));
    servers[static_cast<std::size_t>(i)]->signal(SIGTERM);
    const int exit = servers[static_cast<std::size_t>(i)]->wait();
    EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << "exit status " << exit;
    servers[static_cast<std::size_t>(i)] = serverOn(ports[static_cast<std::size_t>(i)]);
    ASSERT_EQ(servers[static_cast<std::size_t>(i)]->port(), ports[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(waitFor([&] { return up(i); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const std::size_t failedWhileRestarting = failures();

  // One killed: its share goes to the others.
  const double before1 = answered(ports[1]), before2 = answered(ports[2]);
  servers[0]->stop(SIGKILL);
  const auto killedAt = Clock::now();
  ASSERT_TRUE(waitFor([&] { return !up(0); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  stop = true;
  for (std::thread& t : players) t.join();
  EXPECT_GT(answered(ports[1]), before1);
  EXPECT_GT(answered(ports[2]), before2);

  EXPECT_EQ(failedWhileRestarting, 0u) << "no request failed during the rolling restart";
  std::size_t failedAfterKill = 0;
  for (const auto& t : tallies) {
    for (const servertest::LoadFailure& f : t.failures) {
      if (f.when >= killedAt) ++failedAfterKill;
      ADD_FAILURE() << "status " << f.status << " for " << f.path;
    }
  }
  EXPECT_EQ(failedAfterKill, 0u) << "the requests the killed one held were retried elsewhere";

  // Every acknowledged score is in its battle's standing, every player in one seat only, no
  // battle over-filled.
  httplib::Client client("127.0.0.1", front);
  std::map<std::string, std::vector<const servertest::LoadSeat*>> byBattle;
  std::size_t seats = 0;
  for (const auto& t : tallies) {
    for (const servertest::LoadSeat& s : t.seats) {
      byBattle[s.battle].push_back(&s);
      ++seats;
    }
  }
  ASSERT_GT(seats, 20u) << "the load played";
  for (const auto& [battle, seated] : byBattle) {
    SCOPED_TRACE(battle);
    const httplib::Result r = client.Get(
        ("/Tindarels/rankingResult.php?userID=x&uniqueID=" + battle + "&status=4").c_str());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const nlohmann::json list = nlohmann::json::parse(r->body);
    std::map<std::string, std::int64_t> standing;
    const int n = list.value("a0", 1);
    for (int k = 1; k + 2 < n; k += 3) {
      const std::string id = list.value("a" + std::to_string(k), "");
      EXPECT_TRUE(
          standing.emplace(id, std::stoll(list.value("a" + std::to_string(k + 2), "0"))).second)
          << id << " seated twice";
    }
    EXPECT_LE(standing.size(), 5u);
    for (const servertest::LoadSeat* s : seated) {
      ASSERT_TRUE(standing.count(s->userId)) << s->userId;
      EXPECT_EQ(standing[s->userId], s->ackedScore) << s->userId;
    }
  }
}

}  // namespace

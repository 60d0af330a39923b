// The program itself: its command line, and a run of the real binary as the player starts it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Postgres.h"
#include "ServerFixture.h"
#include "ServerOptions.h"
#include "protocol/GameRequests.h"
#include "records/FieldText.h"

extern char** environ;

namespace {

using gameserver::parseServerOptions;
using servertest::TempFolder;

gameserver::OptionsResult parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tindarels-server");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parseServerOptions(static_cast<int>(argv.size()), argv.data());
}

// XDG_DATA_HOME set for one test.
class DataHome {
 public:
  explicit DataHome(const std::string& path) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    ::setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~DataHome() {
    if (old_) {
      ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(ServerOptions, DefaultsServeTheGameOnLoopbackWithTheDatabaseInTheDataHome) {
  TempFolder home;
  DataHome data(home.path().string());
  const gameserver::OptionsResult r = parse({});
  ASSERT_FALSE(r.exitCode) << r.message;
  EXPECT_EQ(r.options.port, 8080);
  EXPECT_EQ(r.options.bindAddress, "127.0.0.1");
  EXPECT_EQ(r.options.databasePath, home.file("tindarels-server/tindarels-server.db"));
  EXPECT_TRUE(r.options.advertisingDir.empty());
  EXPECT_TRUE(r.options.bots.enabled);
  EXPECT_EQ(r.options.bots.joinSeconds, 60);

  const gameserver::OptionsResult given =
      parse({"--port", "0", "--db", "/tmp/x.db", "--ad-dir", home.path().string()});
  ASSERT_FALSE(given.exitCode) << given.message;
  EXPECT_EQ(given.options.port, 0);
  EXPECT_EQ(given.options.databasePath, "/tmp/x.db");
  EXPECT_EQ(given.options.advertisingDir, home.path().string());

  const gameserver::OptionsResult pg =
      parse({"--db", "postgresql://ann:secret@db.example:5433/tindarels", "--db-pool", "12"});
  ASSERT_FALSE(pg.exitCode) << pg.message;
  EXPECT_EQ(pg.options.databasePool, 12);
  EXPECT_TRUE(gameserver::isPostgresUri(pg.options.databasePath));
  EXPECT_FALSE(gameserver::isPostgresUri("/var/lib/postgresql.db"));
  const std::string shown = gameserver::describeConnection(pg.options.databasePath);
  EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
  for (const char* part : {"host=db.example", "port=5433", "dbname=tindarels", "user=ann"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << shown;
  }
  EXPECT_EQ(gameserver::describeConnection("postgresql://u:pw@h/d?password=pw2").find("pw"),
            std::string::npos);

  const gameserver::OptionsResult bots = parse({"--no-bots", "--join-seconds", "30"});
  ASSERT_FALSE(bots.exitCode) << bots.message;
  EXPECT_FALSE(bots.options.bots.enabled);
  EXPECT_EQ(bots.options.bots.joinSeconds, 30);
  EXPECT_EQ(parse({"--bot-fill-seconds", "20"}).options.bots.joinSeconds, 20) << "the earlier name";
}

TEST(ServerOptions, BadFlagsStopWithExitCode2AndHelpWith0) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {{"--port", "65536"}, 2},      {{"--port", "-1"}, 2},
      {{"--port", "http"}, 2},       {{"--ad-dir", "/no/such/folder/anywhere"}, 2},
      {{"--no-such-flag"}, 2},       {{"--help"}, 0},
      {{"--join-seconds", "-1"}, 2}, {{"--join-seconds", "601"}, 2},
      {{"--db-pool", "0"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const gameserver::OptionsResult r = parse(c.args);
    ASSERT_TRUE(r.exitCode);
    EXPECT_EQ(*r.exitCode, c.exitCode);
    EXPECT_FALSE(r.message.empty());
  }
}

// The binary on a free port: it says where it listens, answers the game, stops cleanly on
// SIGTERM and leaves its database in the data home.
TEST(ServerProgram, StartsOnAFreePortAnswersTheGameAndStopsOnSigterm) {
  engine::setLogToStderr(false);
  TempFolder home;
  DataHome data(home.path().string());

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string binary = TINDARELS_SERVER_BINARY;
  std::vector<std::string> args = {binary, "--port", "0", "--quiet"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  // The first line names the address.
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "listening on http://127.0.0.1:";
  const std::size_t at = said.find(prefix);
  const std::size_t digits = at == std::string::npos ? 0 : at + prefix.size();
  const std::size_t end = said.find_first_not_of("0123456789", digits);
  const bool listening = at != std::string::npos && end != std::string::npos && end > digits;
  EXPECT_TRUE(listening) << said;
  const std::string base = listening ? "http://127.0.0.1:" + said.substr(digits, end - digits) : "";

  if (listening) {
    records::_filetag info{};
    records::setFieldText(info.userID, "70000000012");
    info.gold = 5000;
    engine::HttpClient client;
    std::optional<long> status;
    engine::HttpRequest request;
    request.url = protocol::accountReportUrl(base, info, 0);
    request.onResponse = [&status](const engine::HttpResponse& r) { status = r.statusCode; };
    client.send(std::move(request));
    while (!status && std::chrono::steady_clock::now() < deadline) {
      client.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(status, 200);
  }

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int exit = 0;
  ASSERT_EQ(::waitpid(pid, &exit, 0), pid);
  EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << "exit status " << exit;
  EXPECT_TRUE(std::filesystem::exists(home.file("tindarels-server/tindarels-server.db")));
}

}  // namespace

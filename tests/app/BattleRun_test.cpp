// A player's first battle, as the README's run command gives it: the real game binary with
// default settings (fresh data and config folders), so its game server runs inside it. A fixed
// clock and the script's settle events make the run the same every time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/FieldText.h"
#include "records/FileOperation.h"
#include "records/Records.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class BattleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tindarels-battle-run-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string dataDir() const { return path("data/tindarels/"); }

  static std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The game with no flags but the headless run's and the script, the data and config folders in
  // the test's directory. The exit code; its standard error goes to `stderrText`.
  int run(const std::string& script) {
    std::ofstream(path("script.txt")) << script;
    const pid_t pid = spawn({"--script", path("script.txt")});
    return finish(pid);
  }

  // Starts the game headless on the fixed clock with `flags`; its standard error goes to a file
  // that finish() reads.
  pid_t spawn(const std::vector<std::string>& flags) {
    std::vector<std::string> args = {TINDARELS_BINARY, "--headless", "--clock", "1700000000"};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + path("data"),
                                    "XDG_CONFIG_HOME=" + path("config")};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0 &&
          std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) {
        env.emplace_back(*e);
      }
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string errPath = path("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Waits for the game to end: its exit code, or 128 + the signal that ended it.
  int finish(pid_t pid) {
    int code = -1;
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    stderrText = readFile(path("stderr.txt"));
    return code;
  }

  fs::path dir_;
  std::string stderrText;
};

// The ranking rules: per cent of players x buy-in, by battle size and place.
int prizeShare(int maxPlayers, int place) {
  static const std::map<int, std::vector<int>> shares = {
      {2, {70, 10}}, {5, {50, 20, 10}}, {10, {40, 20, 15, 10, 5}}};
  const auto it = shares.find(maxPlayers);
  if (it == shares.end() || place < 0 || place >= static_cast<int>(it->second.size())) return 0;
  return it->second[static_cast<std::size_t>(place)];
}

TEST_F(BattleRunTest, AFirstBattleAgainstTheEmbeddedServerEndsWithThePrizeItsPlaceEarns) {
  // Lobby -> battle lobby -> the first battle (2 players, buy-in 1,000). Auto-spin on and SPIN
  // until the coin box's credits run out or a line wins; the 20 minutes pass; the end-of-battle
  // popup's close; the ranking screen ten minutes later, its newest battle touched for the final
  // standing; its back button, which writes the prize into the player's file.
  std::string script =
      "1 settle\n"
      "10 tap 100 140\n"
      "80 settle\n"
      "90 tap 505 740\n"
      "160 settle\n"
      "400 tap 260 30\n";
  for (int frame = 500; frame < 1300; frame += 100) {
    script += std::to_string(frame) + " tap 380 60\n";
  }
  script +=
      "1300 settle\n"
      "1301 advance 1200\n"
      "1310 tap 590 1100\n"
      "1311 settle\n"
      "1400 tap 600 140\n"
      "1460 advance 700\n"
      "1470 tap 161 85\n"
      "1471 settle\n"
      "1480 tap 670 1250\n"
      "1500 quit\n";
  ASSERT_EQ(run(script), 0) << stderrText;

  const std::string log = readFile(dataDir() + "tindarels.log");
  EXPECT_NE(log.find("game: the embedded game server listens on http://127.0.0.1:"),
            std::string::npos);
  EXPECT_EQ(log.find("http: GET"), std::string::npos) << "every request was answered";
  EXPECT_EQ(log.find("response code: 4"), std::string::npos) << "no request was refused";
  EXPECT_TRUE(fs::exists(dataDir() + "tindarels-server.db"));

  const records::FileOperation files(dataDir());
  records::_filetag me{};
  records::_rankingResult history{};
  ASSERT_TRUE(files.readFile(me));
  ASSERT_TRUE(files.readRankingInfoResultFile(history));
  ASSERT_EQ(history.count, 1) << "the battle was played to a score and closed";
  const records::RankingInfo& battle = history.Rank[1];
  EXPECT_EQ(battle.maxPlayers, 2);
  EXPECT_EQ(battle.buyIn, 1000);
  EXPECT_NE(records::fieldText(battle.uniqueID), "") << "the server opened the battle";
  EXPECT_EQ(battle.prizeTaken, 1);

  // The final standing the server sent: the field filled with simulated players, and the
  // player's place in it.
  ASSERT_EQ(battle.playerCount, battle.maxPlayers);
  int place = -1;
  for (int row = 0; row < battle.playerCount && place < 0; ++row) {
    if (records::fieldText(battle.Player[row].userID) == records::fieldText(me.userID)) place = row;
  }
  ASSERT_GE(place, 0) << "the player is in the standing";
  for (int row = 0; row < battle.playerCount; ++row) {
    EXPECT_NE(records::fieldText(battle.Player[row].userID), "") << row;
  }
  const int prize = battle.playerCount * battle.buyIn * prizeShare(battle.maxPlayers, place) / 100;
  EXPECT_EQ(me.gold, 5000 - 1000 + prize) << "place " << place + 1 << " of " << battle.playerCount;

  // The player's key reached the server, which bound the player's ID to it, and never went into
  // a log.
  EXPECT_NE(log.find("tindarels-server: player " + std::string(records::fieldText(me.userID)) +
                     ": bound to its key"),
            std::string::npos);
  const std::string key = readFile(dataDir() + "player.key");
  ASSERT_EQ(key.size(), 33u);
  EXPECT_EQ(log.find(key.substr(0, 32)), std::string::npos);
  EXPECT_EQ(stderrText.find(key.substr(0, 32)), std::string::npos);
}

// A game ended from outside ends as after a window close: scenes gone, the server inside it
// stopped, the files closed, exit code 0.
TEST_F(BattleRunTest, SigtermAndSigintEndTheGameAndItsServerCleanly) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove_all(path("data"));
    const pid_t pid = spawn({});
    ASSERT_GT(pid, 0);
    const std::string logPath = dataDir() + "tindarels.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readFile(logPath).find("embedded game server listens") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, signal);
    EXPECT_EQ(finish(pid), 0) << stderrText;
    EXPECT_NE(readFile(logPath).find("game: signal " + std::to_string(signal)), std::string::npos);
  }
}

// Built as the first scene, the more-games screen downloads its picture before the first frame,
// from the server that is only starting then.
TEST_F(BattleRunTest, TheMoreGamesScreenAsTheFirstSceneGetsItsPictureFromTheEmbeddedServer) {
  ASSERT_EQ(finish(spawn({"--scene", "MoreGame", "--frames", "30"})), 0) << stderrText;
  EXPECT_GT(fs::file_size(dataDir() + "adv_1522.png"), 0u);
  EXPECT_EQ(readFile(dataDir() + "tindarels.log").find("download:"), std::string::npos);
}

// settle holds the frames until the reply is in, however long the server takes; the first run's
// account report is on its way from the lobby's first frame.
TEST_F(BattleRunTest, SettleHoldsTheFramesUntilThePendingRepliesAreIn) {
  httplib::Server slow;
  slow.Get(R"(/Tindarels/.*)", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    res.set_content(R"({"a0":1,"a1":"500","a2":"5000"})", "application/json");
  });
  const int port = slow.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { slow.listen_after_bind(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::ofstream(path("script.txt")) << "1 settle\n2 quit\n";
  const int code =
      finish(spawn({"--server", base, "--ad-server", base, "--script", path("script.txt")}));
  slow.stop();
  serving.join();
  ASSERT_EQ(code, 0) << stderrText;
  const std::string log = readFile(dataDir() + "tindarels.log");
  EXPECT_NE(log.find("response code: 200"), std::string::npos) << log;
  EXPECT_EQ(log.find("still pending"), std::string::npos);
}

// The terminal of a headless run shows warnings and errors only: what the game did (info) goes
// to the log file, and a line per request of the server inside it (trace) goes nowhere but
// where --verbose or a trace log level asks for it.
TEST_F(BattleRunTest, TraceLinesReachTheTerminalOnlyWithVerboseAndTheFileAtTheTraceLevel) {
  const std::string request = "tindarels-server: GET /Tindarels/userInfo.php -> 200";
  const std::string info = "game: the embedded game server listens on http://127.0.0.1:";
  struct Case {
    std::vector<std::string> flags;
    bool traceOnTerminal, infoOnTerminal, traceInFile;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{"--verbose"}, true, true, true},
      {{"--log-level", "trace"}, false, false, true},
  };
  std::ofstream(path("script.txt")) << "1 settle\n60 quit\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? "defaults" : c.flags[0]);
    fs::remove_all(path("data"));
    std::vector<std::string> flags = {"--script", path("script.txt")};
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    ASSERT_EQ(finish(spawn(flags)), 0) << stderrText;
    const std::string log = readFile(dataDir() + "tindarels.log");
    ASSERT_NE(log.find(info), std::string::npos) << "the file takes info";
    EXPECT_EQ(stderrText.find(request) != std::string::npos, c.traceOnTerminal) << stderrText;
    EXPECT_EQ(stderrText.find(info) != std::string::npos, c.infoOnTerminal) << stderrText;
    EXPECT_EQ(log.find(request) != std::string::npos, c.traceInFile);
    if (c.flags.empty()) {
      EXPECT_EQ(stderrText, "") << "a run without faults is quiet";
    }
  }
}

}  // namespace

// Runs the real game binary headless with scripts, as a player's session
// would go, and checks what it leaves behind: exit codes, screenshots, logs.

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/SceneFlow.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the game the
// environment of the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// How one run ended. exitCode stays -1 when the process could not be started, so that case cannot
// pass for a clean exit.
struct RunResult {
  int exitCode = -1;
  std::string stderrText;
};

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tindarels-run-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before a game is started to read it.
  void writeFile(const std::string& name, const std::string& text) const {
    std::ofstream(path(name)) << text;
  }

  // A file that cannot be opened gives an empty string, not an error, so callers must check the
  // text for what they expect.
  static std::string readFile(const std::string& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The game with the given flags, its data in `data` (a folder in the test's
  // directory), no server to talk to (every request fails at once, the same
  // way every run) and a fixed clock.
  RunResult run(std::vector<std::string> args, const std::string& data = "data") const {
    std::vector<std::string> full = {TINDARELS_BINARY, "--headless", "--data-dir",  path(data),
                                     "--server",       "http://",    "--ad-server", "http://",
                                     "--clock",        "1700000000"};
    // The strings must be complete before argv is built: argv points into them, and a later insert
    // could move them.
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string errPath = path("stderr-" + std::to_string(runs_++) + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stderr goes to a file, not a pipe: the parent reads nothing until the game has ended, and a
    // full pipe would block both. The file is read back after waitpid.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      // A signal is reported the way a shell does it, 128 plus its number: SIGKILL, 9, gives 137.
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.stderrText = readFile(errPath);
    return result;
  }

  // A real 720 x 1280 picture, not one flat colour.
  static void expectScreen(const std::string& png) {
    // A failed ASSERT leaves only this helper, not the test that called it; the failure is still
    // recorded.
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << png << ": " << IMG_GetError();
    // One fixed 32-bit format makes each pixel one Uint32 whatever format the PNG has; the
    // sampling below relies on that.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 720) << png;
    EXPECT_EQ(s->h, 1280) << png;
    std::set<Uint32> colours;
    // Every 16th pixel both ways is enough to tell a picture from a flat fill: 45 x 80 = 3600
    // samples of a full screen.
    for (int y = 0; y < s->h; y += 16) {
      // pitch counts bytes and may include padding, so the row is found with byte arithmetic
      // before the cast to pixels.
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; x += 16) colours.insert(row[x]);
    }
    SDL_FreeSurface(s);
    EXPECT_GT(colours.size(), 4u) << png << " is nearly one flat colour";
  }

  fs::path dir_;
  // Numbers the stderr files, so a second run in the same test does not overwrite the first one's.
  // It is mutable because run() is const.
  mutable int runs_ = 0;
};

TEST_F(GameRunTest, AScriptedSessionWritesItsScreenshotsAndEndsWithItsScript) {
  // Each line is a frame number, an event and its arguments; lines with # are comments. The same
  // spot is tapped at 10 and 21, to open the options and close them before the back key. There is
  // no quit event: the run has to end by itself after the last line.
  writeFile("session.txt",
            "# the lobby, its options popup, and the exit question\n"
            "5 shot " +
                path("lobby.png") +
                "\n"
                "10 tap 610 48\n"
                "20 shot " +
                path("options.png") +
                "\n"
                "21 tap 610 48\n"
                "30 back\n"
                "40 shot " +
                path("exit.png") + "\n");
  const RunResult r = run({"--script", path("session.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* shot : {"lobby.png", "options.png", "exit.png"}) expectScreen(path(shot));
  EXPECT_NE(readFile(path("data/tindarels.log")).find("can not open file"), std::string::npos)
      << "the log file is written in the data folder";
}

TEST_F(GameRunTest, FromTheLobbyIntoAMachineForASpinAndBack) {
  // The first machine of the list, a spin once the coin box has won credits,
  // then the lobby button and "yes" of the leave question.
  writeFile("road.txt",
            "10 tap 360 800\n"
            "80 shot " +
                path("machine.png") +
                "\n"
                "700 tap 380 60\n"
                "1000 tap 280 690\n"
                "1010 shot " +
                path("leave.png") +
                "\n"
                "1020 tap 380 835\n"
                "1100 shot " +
                path("back.png") + "\n");
  const RunResult r = run({"--script", path("road.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* shot : {"machine.png", "leave.png", "back.png"}) expectScreen(path(shot));
  const std::string log = readFile(path("data/tindarels.log"));
  // Each search starts where the one before it matched, so the three lines must come in this
  // order. Without that, the lobby's reading of the record at the start could pass for the return.
  const size_t entered = log.find("CasinoSlot;init() g_Index=1");
  ASSERT_NE(entered, std::string::npos) << "the first cell opens machine 1";
  const size_t spun = log.find("BonusCount=", entered);
  ASSERT_NE(spun, std::string::npos) << "a spin ran to its evaluation";
  // Back in the lobby, which reads what the machine saved.
  EXPECT_NE(log.find("read MyInfo.gold=", spun), std::string::npos);
}

TEST_F(GameRunTest, EveryStartableSceneRunsAndShowsAScreen) {
  for (int id = 0; id < app::kSceneCount; ++id) {
    // The ids are not all in use, and numbers without a scene are skipped.
    if (!app::sceneExists(static_cast<app::SceneId>(id))) continue;
    const std::string scene(app::sceneName(static_cast<app::SceneId>(id)));
    const std::string shot = path(scene + ".png");
    // The frame limit ends the run, as there is no script. The scenes share one data folder, so
    // later ones start with what earlier ones saved.
    const RunResult r = run({"--scene", scene, "--frames", "30", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << scene << ": " << r.stderrText;
    expectScreen(shot);
  }
}

TEST_F(GameRunTest, AMalformedScriptStopsTheRunWithExitTwoAndNamesTheLine) {
  writeFile("bad.txt", "1 tap 10 10\n# fine so far\n3 tapp 10 10\n");
  const RunResult r = run({"--script", path("bad.txt")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.stderrText.find("bad.txt:3: unknown event 'tapp'"), std::string::npos)
      << r.stderrText;
  // A bad flag value ends with the same exit code as a bad script.
  EXPECT_EQ(run({"--frames", "-1"}).exitCode, 2);
}

TEST_F(GameRunTest, TheSameScriptOnAFixedClockGivesTheSameLog) {
  // The clock is fixed and moved only by the script, here by 14400 s, so both runs see the same
  // times.
  writeFile("same.txt",
            "3 tap 610 48\n"
            "9 tap 100 1100\n"
            "15 tap 610 48\n"
            "20 advance 14400\n"
            "40 back\n"
            "60 quit\n");
  // Separate data folders make both runs a first start; in a shared one the second would find the
  // record of the first.
  ASSERT_EQ(run({"--script", path("same.txt")}, "first").exitCode, 0);
  ASSERT_EQ(run({"--script", path("same.txt")}, "second").exitCode, 0);
  std::string a = readFile(path("first/tindarels.log"));
  std::string b = readFile(path("second/tindarels.log"));
  ASSERT_FALSE(a.empty());
  // The data folders differ by name only.
  for (std::string* log : {&a, &b}) {
    for (const char* folder : {"first/", "second/"}) {
      const std::string from = path(folder);
      // Searches again from the beginning after each replacement. It ends because the text put in
      // does not contain the path.
      for (size_t at; (at = log->find(from)) != std::string::npos;)
        log->replace(at, from.size(), "DATA/");
    }
  }
  EXPECT_EQ(a, b);
}

// A session that ends by the script's quit or by SIGTERM (as a desktop's log-out would) saves
// what the lobby held: the exchange that no save point had written yet is in the file, and the
// file is what the ledger adds up to (the start's figures taken in from the file, the exchange).
TEST_F(GameRunTest, QuitAndSigtermEndTheSessionWithItsFiguresSaved) {
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "SIGTERM" : "quit");
    const std::string data = signalled ? "signalled" : "quit";
    fs::create_directories(path(data));
    records::_filetag start{};
    start.gold = 5000;
    start.coin = 500;
    start.userID[0] = '7';
    start.nextBonusTime = 1700000000.0 + 1000.0;  // no bonus due
    ASSERT_TRUE(records::FileOperation(path(data)).saveFile(start));
    // The options popup, one step of gold into coins, left open.
    writeFile(data + ".txt", signalled ? "3 tap 600 48\n6 tap 310 585\n"
                                       : "3 tap 600 48\n6 tap 310 585\n12 quit\n");

    std::vector<std::string> args = {TINDARELS_BINARY, "--headless", "--data-dir",
                                     path(data),       "--server",   "http://",
                                     "--ad-server",    "http://",    "--clock",
                                     "1700000000",     "--script",   path(data + ".txt")};
    if (signalled) {
      args.push_back("--frames");
      args.push_back("1000000000");
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const std::string journal = path(data + "/ledger.log");
    if (signalled) {
      // Once the exchange is journaled (made, not saved), the process is asked to stop.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      const auto exchanged = [&] {
        return std::ranges::any_of(records::readLedger(journal), [](const auto& e) {
          return e.cause == records::Cause::Exchange;
        });
      };
      while (!exchanged() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::kill(pid, SIGTERM);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    records::_filetag end{};
    ASSERT_TRUE(records::FileOperation(path(data)).readFile(end));
    EXPECT_EQ(end.gold, 4900);
    EXPECT_EQ(end.coin, 510);
    const auto totals = records::ledgerTotals(records::readLedger(journal));
    const auto journaled = [&](records::Account a) {
      const auto it = totals.find(a);
      return it == totals.end() ? std::int64_t{0} : it->second;
    };
    // The start's figures are in the journal too: taken from the file at the first start.
    EXPECT_EQ(journaled(records::Account::Gold), end.gold);
    EXPECT_EQ(journaled(records::Account::Coins), end.coin);
  }
}

}  // namespace

/*
 * Checks how command-line flags, a settings.ini and built-in defaults combine into the game's
 * settings. The fixture points both XDG folders into a directory named after the test, so the
 * settings.ini a test writes there is the one its next parse() reads. A result either carries an
 * exit code, 0 for help and 2 for bad input, or has none and its settings can be used. Two tests
 * go a step further and turn the parsed settings into HTTP timeouts and log thresholds.
 */
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/Services.h"
#include "engine/io/HttpClient.h"

namespace {

namespace fs = std::filesystem;

// Puts a program name in front, since the parser takes its arguments as main() does: two words of
// flags give a count of 3. The list is taken by value, so the caller's copy keeps its contents.
app::SettingsResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tindarels");
  return app::parseSettings(static_cast<int>(args.size()), args.data());
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("tindarels-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Must come before a test calls parse(). The final 1 overwrites a value already set, so the
    // settings of whoever runs the tests cannot change the results.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SettingsTest, DefaultsFollowTheXdgFolders) {
  const auto r = parse({});
  // The exit code is optional and even 0 counts as set, so this asserts that there is none, not
  // that it is zero.
  ASSERT_FALSE(r.exitCode) << r.message;
  EXPECT_EQ(r.settings.dataDir, (dir_ / "data" / "tindarels").string() + "/");
  EXPECT_EQ(r.settings.logFile, r.settings.dataDir + "tindarels.log");
  EXPECT_FALSE(r.settings.headless);
  EXPECT_FALSE(r.settings.frames);
  EXPECT_EQ(r.settings.serverUrl, "embedded");
  EXPECT_EQ(r.settings.adServerUrl, "embedded");
}

TEST_F(SettingsTest, CommandLineWinsOverTheSettingsFile) {
  fs::create_directories(dir_ / "config" / "tindarels");
  // The temporary stream closes at the end of the statement, so the text is on disk before parse()
  // reads it.
  std::ofstream(dir_ / "config" / "tindarels" / "settings.ini")
      << "server = http://files.example:9000\nad-unit = from-file\nmute = true\n";
  const auto r = parse({"--server", "http://127.0.0.1:1234", "--data-dir", "/tmp/x", "--headless",
                        "--frames", "10", "--clock", "1700000000"});
  ASSERT_FALSE(r.exitCode) << r.message;
  EXPECT_EQ(r.settings.serverUrl, "http://127.0.0.1:1234");
  // Given only in the file, so it survives, while the server, named in both places, comes from the
  // flag.
  EXPECT_EQ(r.settings.adUnitId, "from-file");
  EXPECT_TRUE(r.settings.mute);
  EXPECT_EQ(r.settings.dataDir, "/tmp/x/");
  EXPECT_TRUE(r.settings.headless);
  EXPECT_EQ(r.settings.frames.value_or(-1), 10);
  EXPECT_DOUBLE_EQ(r.settings.clockEpoch.value_or(0), 1700000000.0);
}

TEST_F(SettingsTest, SimulatedOpponentsAreOnUnlessTheFileOrTheCommandLineTurnsThemOff) {
  // Has to run before the file below exists, or it would not show the default.
  EXPECT_TRUE(parse({}).settings.bots);
  EXPECT_FALSE(parse({"--no-bots"}).settings.bots);
  fs::create_directories(dir_ / "config" / "tindarels");
  std::ofstream(dir_ / "config" / "tindarels" / "settings.ini") << "bots = false\n";
  EXPECT_FALSE(parse({}).settings.bots);
  EXPECT_TRUE(parse({"--bots"}).settings.bots) << "the command line wins";
}

// A settings file may hold any positive number of seconds; none may turn into a timeout that
// fails every request at once or waits for ever.
TEST_F(SettingsTest, HttpTimeoutsFromTheSettingsFileStayWithinADay) {
  fs::create_directories(dir_ / "config" / "tindarels");
  std::ofstream(dir_ / "config" / "tindarels" / "settings.ini")
      << "http-connect-timeout = 2.5\nhttp-timeout = 1e300\n";
  const auto r = parse({});
  ASSERT_FALSE(r.exitCode) << r.message;
  const engine::HttpSettings http = app::httpSettingsOf(r.settings);
  // 2.5 seconds become 2500 ms, while 1e300 is far beyond what a millisecond count can hold and is
  // cut to 24 hours.
  EXPECT_EQ(http.connectTimeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(http.totalTimeout, std::chrono::hours(24));
}

// The terminal shows warnings and errors and the file info and up, unless --verbose (everything
// in both) or a trace level for the file; the settings file may say the same.
TEST_F(SettingsTest, VerboseAndTheLogLevelSetWhatTheTerminalAndTheFileTake) {
  using engine::LogLevel;
  struct Case {
    std::vector<const char*> flags;
    const char* file;  // settings file text
    LogLevel terminal, logFile;
  };
  const Case cases[] = {
      {{}, "", LogLevel::Warning, LogLevel::Info},
      {{"--verbose"}, "", LogLevel::Trace, LogLevel::Trace},
      {{"--log-level", "trace"}, "", LogLevel::Warning, LogLevel::Trace},
      {{"--log-level", "error"}, "", LogLevel::Warning, LogLevel::Error},
      {{"--verbose", "--log-level", "warning"}, "", LogLevel::Trace, LogLevel::Trace},
      {{}, "verbose = true\n", LogLevel::Trace, LogLevel::Trace},
      {{}, "log-level = trace\n", LogLevel::Warning, LogLevel::Trace},
      {{"--log-level", "info"}, "log-level = trace\n", LogLevel::Warning, LogLevel::Info},
  };
  fs::create_directories(dir_ / "config" / "tindarels");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.flags.empty() ? "" : c.flags[0]));
    // Opening truncates the file, so a row with empty text also clears what the row before it
    // wrote.
    std::ofstream(dir_ / "config" / "tindarels" / "settings.ini") << c.file;
    const auto r = parse(c.flags);
    ASSERT_FALSE(r.exitCode) << r.message;
    const app::LogThresholds levels = app::logThresholdsOf(r.settings);
    EXPECT_EQ(levels.terminal, c.terminal);
    EXPECT_EQ(levels.file, c.logFile);
  }
  // Here "verbose" is a flag, not a level name. The -1 stands for no exit code, which keeps that
  // case apart from a real 0.
  EXPECT_EQ(parse({"--log-level", "verbose"}).exitCode.value_or(-1), 2);
  EXPECT_NE(parse({"--help"}).message.find("--verbose"), std::string::npos);
}

TEST_F(SettingsTest, HelpExitsZeroAndBadFlagsExitTwo) {
  const auto help = parse({"--help"});
  EXPECT_EQ(help.exitCode.value_or(-1), 0);
  EXPECT_NE(help.message.find("--headless"), std::string::npos);
  EXPECT_NE(help.message.find("--script"), std::string::npos);

  // Each row fails for its own reason; the script row shows that a missing file is already refused
  // while parsing.
  for (auto bad : std::vector<std::vector<const char*>>{{"--scene", "NoSuchScene"},
                                                        {"--frames", "-3"},
                                                        {"--no-such-flag"},
                                                        {"--script", "/nonexistent/script.txt"},
                                                        {"--renderer", "opengl"}}) {
    const auto r = parse(bad);
    EXPECT_EQ(r.exitCode.value_or(-1), 2) << bad[0];
  }
  EXPECT_FALSE(parse({"--scene", "CasinoSlot"}).exitCode);
  EXPECT_EQ(parse({}).settings.renderer, "auto");
  EXPECT_EQ(parse({"--renderer", "software"}).settings.renderer, "software");
}

}  // namespace

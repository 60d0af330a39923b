/*
 * Checks how the engine's log formats, escapes, buffers and filters lines by level. Lines are
 * logged through the public functions and read back from a LogCapture, from a LogFile in a
 * temporary directory, or from stderr redirected to a temporary file. The level thresholds and the
 * stderr switch are process-wide and outlive a test, so tests set them before logging or put them
 * back afterwards.
 */
#include "engine/io/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(Log, CaptureSeesFormattedLinesAndLongLinesAreCut) {
  engine::setLogToStderr(false);
  engine::LogCapture capture;
  engine::log("read MyInfo.gold=%d", 5000);
  engine::log("%s", std::string(5000, 'x').c_str());
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_TRUE(capture.contains("read MyInfo.gold=5000"));
  // The 5000 characters come back as one entry of 4095: the rest is dropped, not carried over to
  // another line.
  EXPECT_EQ(capture.lines()[1].size(), 4095u);
  EXPECT_EQ(capture.count("MyInfo"), 1);
}

TEST(Log, ConversionsPrintAsPrintfDoes) {
  engine::setLogToStderr(false);
  engine::LogCapture capture;
  // Needs more than 32 bits, so a conversion that narrowed its argument would print a different
  // number.
  const long big = 1234567890123L;
  // The starred conversions take their width or precision from the arguments: "%*d" uses 4 and 8
  // to print 8 padded to four columns, and "%.*s" uses 2 and "xyz" to print "xy".
  engine::log("%d|%5s|%-4d|%.3f|%c|%lu|%lld|%x|%zu|%*d|%.*s|%%|%e", -7, "ab", 3, 2.5, 'z',
              static_cast<unsigned long>(big), 42LL, 255u, std::size_t{9}, 4, 8, 2, "xyz", 1e10);
  char expected[256];
  // The C library's own output for the same format and arguments is the reference, so no expected
  // text is spelled out by hand.
  std::snprintf(expected, sizeof expected, "%d|%5s|%-4d|%.3f|%c|%lu|%lld|%x|%zu|%*d|%.*s|%%|%e", -7,
                "ab", 3, 2.5, 'z', static_cast<unsigned long>(big), 42LL, 255u, std::size_t{9}, 4,
                8, 2, "xyz", 1e10);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], expected);
}

TEST(Log, OutsideTextHasItsControlCharactersEscapedAndTheFormatKeepsItsOwn) {
  engine::setLogToStderr(false);
  struct Case {
    const char* outside;
    const char* logged;
  };
  const Case cases[] = {
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},  // clear screen, set title
      {"one\nforged line\r", "one\\nforged line\\r"},
      {"tab\tkept", "tab\tkept"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac"},  // UTF-8 kept
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},  // the C1 control sequence introducer
      {"\x9b"
       "31m \xff \xc3",
       "\\x9b31m \\xff \\xc3"},  // bytes that are not UTF-8
      {"del\x7f", "del\\x7f"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so its first line is the one just logged.
    engine::LogCapture capture;
    engine::log("reply: %s", c.outside);
    ASSERT_EQ(capture.lines().size(), 1u) << c.logged;
    EXPECT_EQ(capture.lines()[0], std::string("reply: ") + c.logged);
    EXPECT_EQ(engine::escapeForLog(c.outside), c.logged);
  }
  engine::LogCapture capture;
  // Line feeds in the format stay as they are and the call is captured as one entry; only the
  // argument's escape byte is rewritten.
  engine::log("OnGetConnect: \n%s \n\n", "http://host/x\x1b");
  EXPECT_TRUE(capture.contains("OnGetConnect: \nhttp://host/x\\x1b \n\n"));
}

TEST(Log, TheFileIsWrittenOnAWarningAFlushAndItsClose) {
  engine::setLogToStderr(false);
  // Must be a writable array: mkdtemp() replaces the X's in place, and afterwards it holds the
  // directory's name.
  char pattern[] = "/tmp/log_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/game.log";
  // Opens the file anew on each call, so it sees only what has already left the log's buffer.
  auto read = [&] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  {
    engine::LogFile file(path);
    ASSERT_TRUE(file.isOpen());
    engine::flushLog();
    engine::log("spin %d", 1);
    EXPECT_EQ(read(), "") << "a line is buffered";
    engine::logWarning("cannot save %s", "Tindarels.dat");
    // The warning also pushes out the line buffered before it, and the order is kept.
    EXPECT_EQ(read(), "spin 1\ncannot save Tindarels.dat\n");
    engine::log("spin %d", 2);
    engine::flushLog();
    EXPECT_EQ(read(), "spin 1\ncannot save Tindarels.dat\nspin 2\n");
    // Left unflushed on purpose, so only closing the file at the end of the block can write it.
    engine::log("spin %d", 3);
  }
  EXPECT_EQ(read(), "spin 1\ncannot save Tindarels.dat\nspin 2\nspin 3\n");
  std::filesystem::remove_all(pattern);
}

// A reply dumped to the terminal keeps its lines and its whole length; only what a terminal
// would obey is escaped.
TEST(Log, TerminalTextKeepsLinesAndLengthAndEscapesTheRest) {
  // Tabs and line feeds pass through, while the escape byte and the carriage return are spelled
  // out.
  EXPECT_EQ(engine::escapeForTerminal("a\tb\nc\x1b[2J\r\n"), "a\tb\nc\\x1b[2J\\r\n");
  std::string big;
  // Four bytes a round make 80000, far past the 4095 characters at which a log line is cut.
  for (int i = 0; i < 20000; ++i)
    big += "\xe2\x82\xac\xff";  // whole and broken UTF-8, no line feed
  const std::string shown = engine::escapeForTerminal(big);
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "\xe2\x82\xac\\xff";
  EXPECT_EQ(shown, expected);
}

namespace {

// What the log wrote to stderr while `body` ran.
template <class Body>
std::string stderrOf(Body body) {
  // Text already waiting in stdio goes to the real stderr before the descriptor is swapped.
  std::fflush(stderr);
  char name[] = "/tmp/log_stderr_XXXXXX";
  const int file = mkstemp(name);
  // Keeps a second handle on the real stderr, the only way back once descriptor 2 points at the
  // file.
  const int saved = dup(2);
  dup2(file, 2);
  body();
  // Has to happen before the descriptor is restored, or buffered lines would go to the real stderr
  // and be missing from the result.
  engine::flushLog();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  std::ifstream in(name);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(name);
  return text;
}

// Passes the text as an argument to "%s", so a percent sign in it is not taken as a conversion.
void logAt(engine::LogLevel level, const char* text) {
  switch (level) {
    case engine::LogLevel::Trace:
      engine::logTrace("%s", text);
      break;
    case engine::LogLevel::Info:
      engine::log("%s", text);
      break;
    case engine::LogLevel::Warning:
      engine::logWarning("%s", text);
      break;
    case engine::LogLevel::Error:
      engine::logError("%s", text);
      break;
  }
}

// Listed from lowest to highest; the expected order of the lines in the defaults test relies on
// this.
constexpr engine::LogLevel kLevels[] = {engine::LogLevel::Trace, engine::LogLevel::Info,
                                        engine::LogLevel::Warning, engine::LogLevel::Error};

}  // namespace

// Each destination takes the lines at its threshold and above, with their text as logged; a
// sink takes every line whatever the thresholds.
TEST(Log, EachDestinationTakesTheLevelsFromItsThresholdUp) {
  char pattern[] = "/tmp/log_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/game.log";
  for (const engine::LogLevel threshold : kLevels) {
    for (const engine::LogLevel level : kLevels) {
      SCOPED_TRACE(std::string(engine::logLevelName(level)) + " line, threshold " +
                   engine::logLevelName(threshold));
      // A Warning line passes a threshold of Info, an Info line does not pass Warning, and a line
      // exactly at the threshold is taken.
      const bool written = level >= threshold;
      // Starts each of the sixteen combinations without the previous one's file, whose line would
      // otherwise be at risk of being read again.
      std::filesystem::remove(path);
      engine::LogCapture capture;
      std::string terminal;
      {
        engine::LogFile file(path);
        ASSERT_TRUE(file.isOpen());
        engine::setFileLogLevel(threshold);
        engine::setStderrLogLevel(threshold);
        terminal = stderrOf([&] {
          // Switched on only while stderr is redirected, so nothing reaches the real terminal.
          engine::setLogToStderr(true);
          logAt(level, "bonusStar=0.5");
          engine::setLogToStderr(false);
        });
      }
      // Read after the LogFile's block has ended, because a line below Warning may sit in the
      // buffer until the file closes.
      std::ifstream in(path);
      const std::string inFile((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
      EXPECT_EQ(inFile, written ? "bonusStar=0.5\n" : "");
      EXPECT_EQ(terminal, written ? "bonusStar=0.5\n" : "");
      EXPECT_EQ(capture.lines(), std::vector<std::string>{"bonusStar=0.5"});
      EXPECT_EQ(capture.levelOf("bonusStar=0.5"), level);
    }
  }
  // Puts back the thresholds that the loop left at Error, since they apply to the whole process.
  engine::setFileLogLevel(engine::LogLevel::Info);
  engine::setStderrLogLevel(engine::LogLevel::Warning);
  std::filesystem::remove_all(pattern);
}

TEST(Log, TheDefaultsShowWarningsOnTheTerminalAndInfoInTheFile) {
  engine::setFileLogLevel(engine::LogLevel::Info);
  engine::setStderrLogLevel(engine::LogLevel::Warning);
  const std::string terminal = stderrOf([] {
    engine::setLogToStderr(true);
    // Each line's text is its own level's name, so the output tells which levels got through.
    for (const engine::LogLevel level : kLevels) logAt(level, engine::logLevelName(level));
    engine::setLogToStderr(false);
  });
  EXPECT_EQ(terminal, "warning\nerror\n");
}

// A trace line that no sink, no terminal and no file takes is not even formatted; as soon as one
// of them takes trace, it is.
TEST(Log, ATraceLineNobodyTakesIsNotFormatted) {
  engine::setLogToStderr(false);
  engine::setStderrLogLevel(engine::LogLevel::Warning);
  // Precondition for the count below: a capture or file left open elsewhere could make trace lines
  // wanted.
  ASSERT_FALSE(engine::logWanted(engine::LogLevel::Trace));
  // The counter runs for the whole process, so only its change is meaningful.
  const std::uint64_t before = engine::logLinesFormatted();
  for (int frame = 0; frame < 100; ++frame) engine::logTrace("game Status=%d", frame);
  EXPECT_EQ(engine::logLinesFormatted(), before);

  {
    engine::LogCapture capture;
    EXPECT_TRUE(engine::logWanted(engine::LogLevel::Trace));
    engine::logTrace("game Status=%d", 7);
    EXPECT_TRUE(capture.contains("game Status=7"));
  }
  EXPECT_FALSE(engine::logWanted(engine::LogLevel::Trace)) << "the capture is gone";
  engine::setLogToStderr(true);
  engine::setStderrLogLevel(engine::LogLevel::Trace);
  EXPECT_TRUE(engine::logWanted(engine::LogLevel::Trace)) << "--verbose";
  engine::setStderrLogLevel(engine::LogLevel::Warning);
  EXPECT_FALSE(engine::logWanted(engine::LogLevel::Trace));
  EXPECT_TRUE(engine::logWanted(engine::LogLevel::Warning));
  engine::setLogToStderr(false);
  // Error is above the threshold, but with stderr off and no capture or file there is no
  // destination left to want it.
  EXPECT_FALSE(engine::logWanted(engine::LogLevel::Error)) << "nobody at all";
}

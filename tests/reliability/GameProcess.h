#pragma once
// The real game binary as a child process of a test: headless, on a data folder the test owns,
// with no server to talk to (every request fails at once) and a fixed clock.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace reliability {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<unsigned char> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class Bytes>
void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A folder of the test's own under the temporary directory, removed with it.
class TestFolder {
 public:
  TestFolder() {
    std::string pattern = (fs::temp_directory_path() / "tindarels-reliability-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TestFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// The game binary of this build, or the one TINDARELS_GAME_BINARY names (a copy that a long run
// keeps using while the build changes).
inline std::string gameBinary() {
  const char* other = std::getenv("TINDARELS_GAME_BINARY");
  return other && *other ? other : TINDARELS_BINARY;
}

class GameProcess {
 public:
  // Starts the game on `dataDir` with `args` after the common ones; standard output is dropped
  // and standard error goes to `stderrPath`.
  GameProcess(const fs::path& dataDir, const std::vector<std::string>& args,
              const fs::path& stderrPath) {
    std::vector<std::string> full = {gameBinary(), "--headless", "--data-dir",  dataDir.string(),
                                     "--server",   "http://",    "--ad-server", "http://",
                                     "--clock",    "1700000000", "--mute"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~GameProcess() {
    if (pid_ > 0 && !exit_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void kill() const { ::kill(pid_, SIGKILL); }

  // As wait(), but a game still running after `limit` is killed and gives -1.
  int waitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_ && pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() > deadline) {
        kill();
        wait();
        return -1;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return exit_.value_or(-1);
  }

  // The exit code, or 128 + the signal that ended it.
  int wait() {
    if (!exit_ && pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exit_.value_or(-1);
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_;
};

// Runs the game to its end and returns its exit code.
inline int runGame(const fs::path& dataDir, const std::vector<std::string>& args,
                   const fs::path& stderrPath) {
  GameProcess game(dataDir, args, stderrPath);
  return game.started() ? game.wait() : -1;
}

}  // namespace reliability

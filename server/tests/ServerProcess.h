#pragma once
// The real tindarels-server binary as a child process on a free port, for tests of what only a
// whole process shows (several processes on one database, a kill during writes).

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcesses.h"

extern char** environ;

namespace servertest {

class ServerProcess {
 public:
  // Starts `tindarels-server --port 0 --quiet` (without --quiet when `quiet` is false) plus
  // `arguments`, which may name another port, and waits (up to 20 s) for the line that names
  // its port.
  explicit ServerProcess(std::vector<std::string> arguments, bool quiet = true) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {TINDARELS_SERVER_BINARY};
    if (std::find(arguments.begin(), arguments.end(), "--port") == arguments.end()) {
      args.insert(args.end(), {"--port", "0"});
    }
    if (quiet) args.push_back("--quiet");
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    reapOrphanedChildren();
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    if (pid_ > 0) recordChild(pid_);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && said_.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said_.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (const std::size_t at = said_.find(prefix); at != std::string::npos) {
      port_ = std::atoi(said_.c_str() + at + prefix.size());
    }
    EXPECT_NE(port_, 0) << "the server did not say where it listens: " << said_;
  }
  // A clean stop, unless the test has already ended the process its own way.
  ~ServerProcess() { stop(SIGTERM); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends `signal` and leaves the process running (SIGHUP), or ending on its own.
  void signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }
  // Waits for the process to end: its exit status as waitpid gives it.
  int wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    forgetChild(pid_);
    pid_ = -1;
    return status;
  }
  // What the process printed before it listened.
  const std::string& said() const { return said_; }
  // Sends `signal` and waits for the process to end.
  void stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    forgetChild(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string said_;
};

}  // namespace servertest

#pragma once
// A PostgreSQL server of the test's own: initdb and pg_ctl from Debian's postgresql package
// into a temporary folder, listening only on a Unix socket in that folder, stopped and removed
// with the object. PostgreSQL refuses to run as root, so under root (CI) it runs as "nobody"
// through runuser. A test that needs it and cannot start it fails; nothing is skipped.

#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ServerFixture.h"

extern char** environ;

namespace servertest {

class PostgresServer {
 public:
  // `durable`: syncs to disk as a production server does (the load test); tests skip that.
  explicit PostgresServer(bool durable = false)
      : folder_(::geteuid() == 0 ? "/tmp" : std::filesystem::temp_directory_path()),
        options_(durable ? "" : " -c fsync=off") {
    bin_ = binFolder();
    if (bin_.empty()) {
      error_ = "no PostgreSQL server binaries under /usr/lib/postgresql (scripts/setup.sh)";
      return;
    }
    stopOrphans();
    const std::string dir = folder_.path().string();
    {
      std::ofstream owner(dir + "/owner.pid");
      owner << ::getpid();
    }
    if (::geteuid() == 0 && ::chown(dir.c_str(), 65534, 65534) != 0) {
      error_ = "cannot hand the folder to nobody";
      return;
    }
    if (!run({bin_ + "/initdb", "-D", dir + "/data", "-U", "tindarels", "--auth=trust", "-E",
              "UTF8", "--no-sync", "--no-instructions"})) {
      error_ = "initdb failed";
      return;
    }
    if (!run({bin_ + "/pg_ctl", "-D", dir + "/data", "-l", dir + "/server.log", "-w", "-o",
              "-k " + dir + " -c listen_addresses= -c fsync=off -c max_connections=200",
              "start"})) {
      error_ = "pg_ctl start failed";
      return;
    }
    running_ = true;
  }
  ~PostgresServer() { stop(); }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool ok() const { return running_; }
  const std::string& error() const { return error_; }

  // A connection URI for database `name` of this server.
  std::string uri(const std::string& name) const {
    return "postgresql:///" + name + "?host=" + folder_.path().string() + "&user=tindarels";
  }

  // A new empty database; its URI, or empty when it could not be made.
  std::string newDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    PGconn* conn = PQconnectdb(uri("postgres").c_str());
    const bool made = PQstatus(conn) == CONNECTION_OK && [&] {
      PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
      const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      return done;
    }();
    PQfinish(conn);
    return made ? uri(name) : std::string();
  }

  // Fast stop and start again, as a database restart mid-run.
  bool stop() {
    if (!running_) return true;
    running_ = !run(
        {bin_ + "/pg_ctl", "-D", folder_.path().string() + "/data", "-m", "fast", "-w", "stop"});
    return !running_;
  }
  bool start() {
    if (running_) return true;
    const std::string dir = folder_.path().string();
    running_ =
        run({bin_ + "/pg_ctl", "-D", dir + "/data", "-l", dir + "/server.log", "-w", "-o",
             "-k " + dir + " -c listen_addresses= -c fsync=off -c max_connections=200", "start"});
    return running_;
  }

 private:
  static std::string binFolder() {
    std::string best;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const std::string bin = entry.path().string() + "/bin";
      if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
    }
    return best;
  }

  // A test process that died (a crash, a killed run) could not stop its server: stop those of
  // any owner that is gone, and remove their folders.
  void stopOrphans() const {
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder_.path().parent_path(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("tindarels-server-test-", 0) != 0 || entry.path() == folder_.path()) continue;
      std::ifstream owner(entry.path() / "owner.pid");
      pid_t pid = 0;
      if (!(owner >> pid) || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
      if (std::filesystem::exists(entry.path() / "data" / "postmaster.pid")) {
        run({bin_ + "/pg_ctl", "-D", (entry.path() / "data").string(), "-m", "immediate", "-w",
             "stop"});
      }
      std::filesystem::remove_all(entry.path(), ec);
    }
  }

  // Runs a PostgreSQL program (as nobody under root) with its output to the folder's log.
  bool run(std::vector<std::string> args) const {
    if (::geteuid() == 0) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "nobody", "--"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = folder_.path().string() + "/tools.log";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  TempFolder folder_;  // under /tmp for root: "nobody" must reach it whatever TMPDIR says
  std::string options_;
  std::string bin_;
  std::string error_;
  bool running_ = false;
  int databases_ = 0;
};

// The process's one PostgreSQL server, started by the first test that asks for it.
inline PostgresServer& sharedPostgres() {
  static PostgresServer server;
  return server;
}

}  // namespace servertest

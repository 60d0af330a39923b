// A load test of the game server: N server processes on one database, M simulated clients
// playing whole battles (seat, score reports, close, standing) against loopback for a bounded
// time. Prints requests per second, median and 99th percentile answer times and the errors.
//
//   server_load --engine postgres --processes 3 --clients 100 --seconds 10 --pause-ms 200
//
// The PostgreSQL server is the load test's own (as the tests start it); SQLite runs one process
// on a file in a temporary folder.

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "LoadClient.h"
#include "PostgresServer.h"

// POSIX leaves this declaration to the program; posix_spawn gets it so that each server runs with
// the load test's own environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A port of 0 means the server did not start; main checks that, not the pid.
struct Server {
  pid_t pid = 0;
  int port = 0;
};

// Starts one server on a port the system picks (--port 0) and learns the number from the first
// line the server prints, read through a pipe. A failed pipe, a failed spawn or a line without the
// expected address all leave the port at 0.
Server spawnServer(const std::string& binary, const std::string& database, int pool) {
  Server s;
  int out[2];
  if (::pipe(out) != 0) return s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // These strings must outlive the spawn: argv below holds only pointers into them, and ends with
  // the null that posix_spawn needs.
  std::vector<std::string> args = {binary, "--port", "0",         "--quiet",           "--no-bots",
                                   "--db", database, "--db-pool", std::to_string(pool)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) s.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string said;
  char buffer[256];
  ssize_t n = 0;
  // Waits for one whole line, which may come in several reads. The parent has closed its own write
  // end by now, so a server that exits without a word ends the loop with end of file instead of
  // blocking it.
  while (said.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "listening on http://127.0.0.1:";
  const std::size_t at = said.find(prefix);
  if (at != std::string::npos) s.port = std::atoi(said.c_str() + at + prefix.size());
  return s;
}

// The sums over all clients. Each thread keeps its own tally while it plays and takes the mutex
// once, at the end, so the lock does not disturb the measured times.
struct Tally {
  std::mutex mutex;
  std::vector<double> ms;
  long errors = 0;
  long battles = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string engine = "postgres";
  int processes = 1, clients = 50, seconds = 10, pauseMs = 200, pool = 8;
  std::string binary = TINDARELS_SERVER_BINARY;
  CLI::App cli{"Load test of tindarels-server", "server_load"};
  cli.add_option("--engine", engine)->check(CLI::IsMember({"postgres", "sqlite"}));
  cli.add_option("--processes", processes)->check(CLI::Range(1, 16));
  cli.add_option("--clients", clients)->check(CLI::Range(1, 2000));
  cli.add_option("--seconds", seconds)->check(CLI::Range(1, 3600));
  cli.add_option("--pause-ms", pauseMs, "Pause between one client's requests")
      ->check(CLI::Range(0, 60000));
  cli.add_option("--db-pool", pool)->check(CLI::Range(1, 256));
  cli.add_option("--server", binary);
  CLI11_PARSE(cli, argc, argv);
  if (engine == "sqlite") processes = 1;

  // The database holders stay in scope until main returns, so in a full run they outlast the
  // servers, which are waited for further down.
  std::unique_ptr<servertest::PostgresServer> postgres;
  servertest::TempFolder folder;
  std::string database = folder.file("load.db");
  if (engine == "postgres") {
    postgres = std::make_unique<servertest::PostgresServer>(true);
    if (!postgres->ok()) {
      std::fprintf(stderr, "server_load: %s\n", postgres->error().c_str());
      return 1;
    }
    database = postgres->newDatabase();
  }
  // All processes get the same database, and the pool size is for each process: 3 processes with 8
  // ask for 24 together.
  std::vector<Server> servers;
  for (int i = 0; i < processes; ++i) {
    servers.push_back(spawnServer(binary, database, pool));
    if (servers.back().port == 0) {
      std::fprintf(stderr, "server_load: server %d did not start\n", i);
      return 1;
    }
  }

  Tally tally;
  // The clock starts once every server has reported its port, so their start-up is not counted.
  // All clients share this deadline, and it alone ends the run, as the stop flag stays false.
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  const std::atomic<bool> stop{false};
  std::vector<std::thread> players;
  for (int c = 0; c < clients; ++c) {
    players.emplace_back([&, c] {
      servertest::LoadTally mine;
      // Clients are dealt out in turn: with 3 processes, clients 0 to 4 go to servers 0, 1, 2, 0,
      // 1.
      servertest::LoadPlayer{servers[static_cast<std::size_t>(c % processes)].port, c, pauseMs}
          .play(until, stop, mine);
      std::lock_guard lock(tally.mutex);
      tally.ms.insert(tally.ms.end(), mine.ms.begin(), mine.ms.end());
      tally.errors += static_cast<long>(mine.failures.size());
      tally.battles += mine.battles;
    });
  }
  // Joined before the servers are told to stop, so no client meets a closing server; after this
  // the tally can be read without its lock.
  for (std::thread& t : players) t.join();
  for (const Server& s : servers) {
    ::kill(s.pid, SIGTERM);
    int status = 0;
    ::waitpid(s.pid, &status, 0);
  }

  std::sort(tally.ms.begin(), tally.ms.end());
  // Takes the sample at rank q of the sorted times, without interpolation: of 5 samples, 0.5 gives
  // index 2 and 0.99 gives index 4. The bound keeps the index on the last sample, and an empty run
  // reports 0.
  const auto at = [&](double q) {
    return tally.ms.empty() ? 0.0
                            : tally.ms[std::min(tally.ms.size() - 1,
                                                static_cast<std::size_t>(q * tally.ms.size()))];
  };
  std::printf(
      "engine=%s processes=%d clients=%d seconds=%d pause_ms=%d: %zu requests, %.0f per second, "
      "p50 %.2f ms, p99 %.2f ms, %ld errors, %ld battles played through\n",
      engine.c_str(), processes, clients, seconds, pauseMs, tally.ms.size(),
      static_cast<double>(tally.ms.size()) / seconds, at(0.5), at(0.99), tally.errors,
      tally.battles);
  // A single error fails the run, so a calling script can go by the exit status.
  return tally.errors == 0 ? 0 : 1;
}

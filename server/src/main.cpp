// tindarels-server: the game's server and advertising server on one machine.
//
//   tindarels-server [--port 8080] [--bind 127.0.0.1] [--db FILE] [--ad-dir FOLDER]
//                    [--no-bots] [--join-seconds 60] [--log-file FILE] [--log-format json]
//                    [--drain-seconds 10] [--metrics-port PORT] [--metrics-bind ADDRESS]
//
// On SIGINT or SIGTERM it stops accepting, answers the requests it already holds (for up to the
// drain time), closes its database and exits 0: a rolling restart behind a load balancer loses
// no request. SIGHUP opens the log file again by its name, after a rotation moved it away.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

#include "Advertising.h"
#include "GameServer.h"
#include "GameStore.h"
#include "Postgres.h"
#include "ServerLog.h"
#include "ServerOptions.h"

namespace {

std::atomic<bool> signalled{false};

// Waits for the signals on its own thread: SIGHUP reopens the log file, SIGINT or SIGTERM stop
// the server.
void stopOnSignal(gameserver::GameServer& server, sigset_t signals) {
  for (;;) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) continue;
    if (received == SIGHUP) {
      if (!gameserver::reopenLogFile()) gameserver::logFault("SIGHUP: cannot open the log file");
      continue;
    }
    signalled = true;
    gameserver::logLine("signal %d: stopping", received);
    server.stop();
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace gameserver;
  const OptionsResult parsed = parseServerOptions(argc, argv);
  if (parsed.exitCode) {
    std::fputs(parsed.message.c_str(), *parsed.exitCode == 0 ? stdout : stderr);
    return *parsed.exitCode;
  }
  const ServerOptions& options = parsed.options;
  setLogEnabled(!options.quiet);
  setLogFormat(options.logFormat);
  if (!options.logFile.empty() && !openLogFile(options.logFile)) {
    std::fprintf(stderr, "tindarels-server: cannot open the log file %s\n",
                 options.logFile.c_str());
    return 1;
  }

  const bool postgres = isPostgresUri(options.databasePath);
  // A connection string may hold a password: only its harmless parts are ever printed.
  const std::string databaseName =
      postgres ? describeConnection(options.databasePath) : options.databasePath;
  const std::filesystem::path dbPath(options.databasePath);
  if (!postgres && dbPath.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(dbPath.parent_path(), ec);
    if (ec) {
      std::fprintf(stderr, "tindarels-server: cannot create %s: %s\n", dbPath.parent_path().c_str(),
                   ec.message().c_str());
      return 1;
    }
  }
  std::string error;
  std::unique_ptr<GameStore> store = GameStore::open(options.databasePath, error, systemSeconds,
                                                     options.bots, options.databasePool);
  if (!store) {
    std::fprintf(stderr, "tindarels-server: cannot open the database %s: %s\n",
                 databaseName.c_str(), error.c_str());
    return 1;
  }
  const Advertising advertising(options.advertisingDir);
  HttpLimits limits;
  limits.drainDeadline = std::chrono::milliseconds(std::lround(options.drainSeconds * 1000));
  GameServer server(*store, advertising, limits,
                    PlayerLimits{.newIdsPerAddressPerMinute = options.newIdsPerMinute});
  const std::optional<int> port = server.bind(options.bindAddress, options.port);
  if (!port) {
    std::fprintf(stderr, "tindarels-server: cannot listen on %s:%d\n", options.bindAddress.c_str(),
                 options.port);
    return 1;
  }
  std::optional<int> metricsPort;
  if (options.metricsPort) {
    metricsPort = server.bindMetrics(options.metricsBind, *options.metricsPort);
    if (!metricsPort) {
      std::fprintf(stderr, "tindarels-server: cannot listen on %s:%d for /metrics\n",
                   options.metricsBind.c_str(), *options.metricsPort);
      return 1;
    }
  }

  // Block the stop signals here, so every thread started from now on inherits the block and
  // only the signal thread receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread signalThread(stopOnSignal, std::ref(server), signals);

  std::printf("tindarels-server: listening on http://%s:%d (database %s)\n",
              options.bindAddress.c_str(), *port, databaseName.c_str());
  if (metricsPort) {
    std::printf("tindarels-server: metrics on http://%s:%d/metrics\n", options.metricsBind.c_str(),
                *metricsPort);
  }
  std::fflush(stdout);
  const bool served = server.run();
  store.reset();  // its connections closed before the exit
  if (signalled) logLine("stopped");

  // Ended otherwise than by a signal: wake the signal thread so it can end.
  if (!signalled) pthread_kill(signalThread.native_handle(), SIGTERM);
  signalThread.join();
  return served ? 0 : 1;
}

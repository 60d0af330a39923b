#pragma once
// The server's command line.

#include <optional>
#include <string>

#include "Bots.h"
#include "ServerLog.h"

namespace gameserver {

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 8080;             // 0: any free port (printed at start)
  std::string databasePath;    // default: defaultDatabasePath(); or a postgresql:// URI
  int databasePool = 4;        // connections to a PostgreSQL database
  std::string advertisingDir;  // empty: the built-in advertisement
  bool quiet = false;          // no log lines
  std::string logFile;         // empty: standard error; SIGHUP opens it again by its name
  LogFormat logFormat = LogFormat::Text;
  double drainSeconds = 10;  // after SIGTERM, how long held requests are still answered
  std::string metricsBind = "127.0.0.1";
  std::optional<int> metricsPort;  // /metrics on a listener of its own; else on the game's port
  BotSettings bots;            // simulated opponents for battles real players do not fill
  int newIdsPerMinute = 100;   // new user IDs one client address may bind to keys a minute
};

struct OptionsResult {
  ServerOptions options;
  // Set when the program must stop at once: --help (0) or a bad flag (2).
  std::optional<int> exitCode;
  std::string message;
};

// $XDG_DATA_HOME/tindarels-server/tindarels-server.db, else under ~/.local/share.
std::string defaultDatabasePath();

OptionsResult parseServerOptions(int argc, const char* const* argv);

}  // namespace gameserver

/*
 * Parses the command line into a ServerOptions. Each option is bound to a field of the result, so
 * the defaults set in the struct hold wherever a flag is not given, and the parser writes the rest
 * in place. What cannot be bound directly, the default database path and the inverted bots flag,
 * is settled after a successful parse.
 */
#include "ServerOptions.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

#include "GameStore.h"

namespace gameserver {

std::string defaultDatabasePath() {
  std::string base;
  // A variable set to an empty text counts as unset. With neither variable the path starts at
  // "./.local/share", relative to the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/tindarels-server/tindarels-server.db";
}

OptionsResult parseServerOptions(int argc, const char* const* argv) {
  OptionsResult result;
  // An alias into `result`: the options below keep references to these fields, so `result` must
  // stay in place until parse() is done.
  ServerOptions& o = result.options;
  CLI::App cli{"The local game server and advertising server of Tindarels.", "tindarels-server"};
  cli.add_option("--port,-p", o.port, "Port to listen on (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  cli.add_option("--bind", o.bindAddress, "Address to listen on")->capture_default_str();
  cli.add_option("--db", o.databasePath,
                 "SQLite database file (default " + defaultDatabasePath() +
                     "), or a PostgreSQL database: postgresql://USER@HOST:PORT/NAME");
  cli.add_option("--db-pool", o.databasePool, "Connections to a PostgreSQL database")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  cli.add_option("--ad-dir", o.advertisingDir,
                 "Folder holding adv_96.txt and adv_96.png (default: built-in advertisement)")
      ->check(CLI::ExistingDirectory);
  cli.add_flag("--quiet,-q", o.quiet, "Write no log lines");
  cli.add_option("--log-file", o.logFile,
                 "Append the log to FILE instead of standard error (SIGHUP opens it again)");
  cli.add_option("--log-format", o.logFormat, "Log lines as text or as one JSON object each")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, LogFormat>{{"text", LogFormat::Text}, {"json", LogFormat::Json}}))
      ->default_str("text");
  cli.add_option("--drain-seconds", o.drainSeconds,
                 "After SIGTERM: how long the requests already held are still answered")
      ->check(CLI::Range(0.0, 600.0))
      ->capture_default_str();
  // No default is captured: the field stays empty unless the flag is given, which keeps "no
  // listener of its own" apart from 0, any free port.
  cli.add_option("--metrics-port", o.metricsPort,
                 "Serve /metrics on this port alone, not on the game's (0: any free port)")
      ->check(CLI::Range(0, 65535));
  cli.add_option("--metrics-bind", o.metricsBind, "Address of the /metrics listener")
      ->capture_default_str();
  // The flag can only switch something on, so it goes to a local and is turned round into
  // bots.enabled after parsing.
  bool noBots = false;
  cli.add_flag("--no-bots", noBots, "Seat no simulated opponents: battles wait for real players");
  // --bot-fill-seconds is the flag's earlier name, still taken.
  cli.add_option("--join-seconds,--bot-fill-seconds", o.bots.joinSeconds,
                 "Seconds after its opening a battle takes real players, in simulated players' "
                 "seats where no other is free")
      ->check(CLI::Range(std::int64_t{0}, kJoinWindowSeconds))
      ->capture_default_str();
  cli.add_option("--new-ids-per-minute", o.newIdsPerMinute,
                 "New player IDs one client address may bind to player keys in a minute")
      ->check(CLI::Range(1, 1'000'000))
      ->capture_default_str();
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    const int code = cli.exit(e, out, err);
    result.exitCode = code == 0 ? 0 : 2;
    result.message = out.str() + err.str();
    return result;
  }
  // Filled in only now, so that an empty path means none was given.
  if (o.databasePath.empty()) o.databasePath = defaultDatabasePath();
  o.bots.enabled = !noBots;
  return result;
}

}  // namespace gameserver

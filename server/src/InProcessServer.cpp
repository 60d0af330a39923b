/*
 * Builds a store, the advertising and a game server over both, then passes requests to that server
 * in memory; a failed step leaves it null, which answer() turns into a 503.
 */
#include "InProcessServer.h"

#include <filesystem>
#include <system_error>

#include "Advertising.h"
#include "ServerLog.h"
#include "SqliteGameStore.h"

namespace gameserver {

InProcessServer::InProcessServer(const EmbeddedServerOptions& options) {
  const std::filesystem::path dbPath(options.databasePath);
  if (dbPath.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(dbPath.parent_path(), ec);
    // A folder that already exists sets no error, so the error code is tested and not the return
    // value.
    if (ec) {
      failure_ = "cannot create " + dbPath.parent_path().string() + ": " + ec.message();
      logFault("in-process server: %s", failure_.c_str());
      return;
    }
  }
  std::string error;
  store_ = SqliteGameStore::open(options.databasePath, error, options.clock, options.bots);
  if (!store_) {
    failure_ = "cannot open the database " + options.databasePath + ": " + error;
    logFault("in-process server: %s", failure_.c_str());
    return;
  }
  advertising_ = std::make_unique<Advertising>(options.advertisingDir);
  server_ = std::make_unique<GameServer>(*store_, *advertising_);
}

// Defined here, where Advertising is a complete type. Members are destroyed in reverse order, the
// server before the store and advertising it refers to.
InProcessServer::~InProcessServer() = default;

GameServer::Answer InProcessServer::answer(const std::string& target) {
  if (!server_) return {503, R"({"error": "the server could not start"})"};
  return server_->answerInMemory(target);
}

}  // namespace gameserver

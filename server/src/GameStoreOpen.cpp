// Opening the store a database path names: apart from the rest of GameStore.cpp so that a
// program with SQLite only (the web page's server) links no PostgreSQL client.
#include "GameStore.h"
#include "Postgres.h"
#include "PostgresGameStore.h"
#include "SqliteGameStore.h"

namespace gameserver {

std::unique_ptr<GameStore> GameStore::open(const std::string& path, std::string& error, Clock clock,
                                           BotSettings bots, int poolSize) {
  if (isPostgresUri(path)) {
    return PostgresGameStore::open(path, error, std::move(clock), bots, poolSize);
  }
  return SqliteGameStore::open(path, error, std::move(clock), bots);
}

}  // namespace gameserver

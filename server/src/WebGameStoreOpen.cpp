// Opening the store in a web page: SQLite only (a page has no PostgreSQL client).
#include "GameStore.h"
#include "SqliteGameStore.h"

namespace gameserver {

std::unique_ptr<GameStore> GameStore::open(const std::string& path, std::string& error, Clock clock,
                                           BotSettings bots, int) {
  return SqliteGameStore::open(path, error, std::move(clock), bots);
}

}  // namespace gameserver

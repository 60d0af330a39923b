#pragma once
// The game server's storage on PostgreSQL, for several server processes on one database.
//
// Every process keeps a pool of connections and every call is one transaction at READ
// COMMITTED. What must not happen twice at once is serialised by the database itself, never by a
// lock of this process:
//   - seating a player takes a transaction-scoped advisory lock on the battle kind (machine and
//     size), so the requests for one kind seat one at a time across all processes: a battle is
//     never over-filled and players who should meet are never split into two new battles;
//   - filling a battle with simulated players, and seating a player in an existing battle, lock
//     that battle's row (SELECT ... FOR UPDATE) and count its seats again under the lock;
//   - a player's seat in a battle is unique (UNIQUE (battle_id, user_id)), and a key is bound by
//     an INSERT ... ON CONFLICT DO NOTHING, so only one first key wins.
// A transaction PostgreSQL aborts for a serialization failure or deadlock is run again. While
// the database cannot be reached every call answers Unavailable, and the pool reconnects on the
// next call once it is back.

#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "GameStore.h"

namespace gameserver {

class PgConnection;
class PgPool;

class PostgresGameStore final : public GameStore {
 public:
  // Connects `poolSize` connections to `uri` and creates or moves up the schema. Null with the
  // reason in `error` (no password in it).
  static std::unique_ptr<PostgresGameStore> open(const std::string& uri, std::string& error,
                                                 Clock clock, BotSettings bots, int poolSize);
  ~PostgresGameStore() override;

  StoreResult ping() override;
  Outcome<StoreCensus> census() override;
  std::optional<PoolCounts> poolCounts() const override;

  StoreResult reportAccount(const AccountReport& report) override;
  StoreResult reportProfile(const ProfileReport& report) override;
  Outcome<UserTotals> totals(const std::string& userId) override;
  Outcome<std::string> openBattle(const SeatRequest& request) override;
  Outcome<Standing> updateScore(const ScoreReport& report) override;
  StoreResult endGame(const CloseReport& report) override;
  Outcome<Standing> standing(const std::string& uniqueId) override;
  KeyCheck checkKey(const std::string& userId, const std::optional<std::string>& key,
                    Binding binding) override;

 private:
  PostgresGameStore(std::unique_ptr<PgPool> pool, Clock clock, BotSettings bots);

  std::string newBattleId();

  std::unique_ptr<PgPool> pool_;
  Clock clock_;
  BotSettings bots_;
  std::mutex randomMutex_;
  std::mt19937_64 random_;
};

}  // namespace gameserver

#pragma once
// The game server's storage on one SQLite file: the default, and the embedded server's. One
// connection, one lock and one transaction (BEGIN IMMEDIATE) per call, so it is safe from any
// thread of one process; other processes on the same file wait their turn (busy timeout).

#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "GameStore.h"

namespace gameserver {

class Database;

class SqliteGameStore final : public GameStore {
 public:
  // Opens or creates the file at `path` (":memory:" for a private one). Null with the reason in
  // `error`.
  static std::unique_ptr<SqliteGameStore> open(const std::string& path, std::string& error,
                                               Clock clock, BotSettings bots);
  ~SqliteGameStore() override;

  StoreResult ping() override;
  Outcome<StoreCensus> census() override;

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
  SqliteGameStore(std::unique_ptr<Database> db, Clock clock, BotSettings bots);
  struct Seat {
    std::int64_t id = 0;
    std::int64_t battleId = 0;
    bool ended = false;
    std::int64_t seatedAt = 0;
    int symbolType = 0;
  };

  // The seat of `userId` in battle `uniqueId`, or, when `uniqueId` is empty, the player's latest
  // seat with end time `userStartTime`.
  Outcome<Seat> findSeat(const std::string& userId, const std::string& uniqueId,
                         std::int64_t userStartTime);
  // `score` is one play can have reached by now in `seat`.
  bool plausible(std::int64_t score, const Seat& seat);
  Outcome<Standing> standingOfBattle(std::int64_t battleId);
  // Seats simulated players in the free seats of a battle, as of its opening.
  StoreResult fillWithBots(std::int64_t battleId);

  std::mutex mutex_;
  std::unique_ptr<Database> db_;
  Clock clock_;
  BotSettings bots_;
  std::mt19937_64 random_;
};

}  // namespace gameserver

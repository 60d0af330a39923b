#pragma once
// The game server's storage and battle rules, on one SQLite database.
//
// Players report their totals and profile; battles are tournaments of 2, 5 or 10 seats on one
// machine. Opening a battle seats the player in the oldest battle of the same machine and size
// that still takes players, or in a new one:
//
//   - a battle takes players while it has a free seat, at least one seated player is still
//     playing, and it was opened less than kJoinWindowSeconds ago. Every player plays 1200
//     seconds from their own start, so the last one ends within 1800 seconds of the battle's
//     start: when the game starts showing its standing as final.
//   - a player never takes a second seat in the same battle, and the same set-up (player and
//     end time) sent again gets back the seat it already has.
//
// A standing lists a battle's players by score, highest first; equal scores keep the order in
// which the players sat down. A closed seat's score is final: later reports leave it.
//
// With simulated opponents on (BotSettings), a battle stops taking real players
// fillAfterSeconds after it was opened, and its free seats then go to simulated players (see
// Bots.h), seated at that moment whenever the store first looks at the battle afterwards. Their
// scores follow from the store's clock, so they move on as the clock does and stand still once
// their 1200 s are played. Their seats are marked in the database; nothing any endpoint sends
// tells them apart, and no request can write into them.
//
// A player key, once a user ID has sent one, is the only way to act for that ID (checkKey). The
// store keeps only its SHA-256 digest.
//
// Every call is safe from any thread (one connection, one lock, one transaction per call) and
// reports failure through its result, never by throwing.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Bots.h"

namespace gameserver {

class Database;

// Seconds since 1970; replaceable so tests can move time.
using Clock = std::function<std::int64_t()>;
std::int64_t systemSeconds();

inline constexpr std::int64_t kJoinWindowSeconds = 600;

struct AccountReport {
  std::string userId;
  std::int64_t coin = 0;
  std::int64_t gold = 0;
  std::int64_t buyMoney = 0;  // added to what the player has bought so far
};

struct ProfileReport {
  std::string userId;
  std::string userName;
  std::int64_t userSex = 0;
  std::string birthYear;
};

struct UserTotals {
  std::int64_t coin = 0;
  std::int64_t gold = 0;
  std::int64_t bought = 0;
  std::string userName;
};

struct SeatRequest {
  std::string userId;
  std::int64_t symbolType = 0;
  std::int64_t maxPlayers = 0;
  std::int64_t userStartTime = 0;  // the player's end of play, seconds since 1970
};

struct ScoreReport {
  std::string userId;
  std::string uniqueId;  // empty: the seat of this player and end time
  std::int64_t score = 0;
  std::int64_t userStartTime = 0;
  std::string userName;
};

struct CloseReport {
  std::string userId;
  std::string uniqueId;
  std::int64_t score = 0;
};

struct StandingRow {
  std::string userId;
  std::string userName;
  std::int64_t score = 0;
  friend bool operator==(const StandingRow&, const StandingRow&) = default;
};
using Standing = std::vector<StandingRow>;

enum class StoreResult { Done, NotFound, Failed };

enum class KeyCheck {
  Accepted,  // the ID's key, or an ID that never sent one and sends none now
  Refused,   // another key than the ID's, or none for an ID that has one
  Failed,    // the database failed
};

template <class T>
struct Outcome {
  StoreResult result = StoreResult::Failed;
  T value{};
};

class GameStore {
 public:
  // Opens or creates the database at `path` (":memory:" for a private one) with its tables.
  // Null with the reason in `error`.
  static std::unique_ptr<GameStore> open(const std::string& path, std::string& error,
                                         Clock clock = systemSeconds, BotSettings bots = {});
  ~GameStore();
  GameStore(const GameStore&) = delete;
  GameStore& operator=(const GameStore&) = delete;

  StoreResult reportAccount(const AccountReport& report);
  StoreResult reportProfile(const ProfileReport& report);
  // NotFound for a player who never reported.
  Outcome<UserTotals> totals(const std::string& userId);

  // The battle's identifier (at most kUniqueIdLength characters).
  Outcome<std::string> openBattle(const SeatRequest& request);
  // Stores the score (and the name) of an open seat; the battle's standing. NotFound when the
  // battle or the player's seat in it does not exist.
  Outcome<Standing> updateScore(const ScoreReport& report);
  // Closes the player's seat with its final score. NotFound as for updateScore.
  StoreResult endGame(const CloseReport& report);
  Outcome<Standing> standing(const std::string& uniqueId);

  // The first key an ID sends binds the ID to it (`key` is the request's value, already checked
  // to be 32 lowercase hex digits). Digests are compared in constant time.
  KeyCheck checkKey(const std::string& userId, const std::optional<std::string>& key);

  static constexpr std::size_t kUniqueIdLength = 16;
  // The schema version this build creates and moves older databases up to.
  static constexpr int kSchemaVersion = 1;

 private:
  GameStore(std::unique_ptr<Database> db, Clock clock, BotSettings bots);
  struct Seat {
    std::int64_t id = 0;
    std::int64_t battleId = 0;
    bool ended = false;
  };

  std::string newUniqueId();
  // The seat of `userId` in battle `uniqueId`, or, when `uniqueId` is empty, the player's latest
  // seat with end time `userStartTime`.
  Outcome<Seat> findSeat(const std::string& userId, const std::string& uniqueId,
                         std::int64_t userStartTime);
  Outcome<Standing> standingOfBattle(std::int64_t battleId);
  // Seats simulated players in the free seats of a battle that is due for them.
  StoreResult fillWithBots(std::int64_t battleId);

  std::mutex mutex_;
  std::unique_ptr<Database> db_;
  Clock clock_;
  BotSettings bots_;
  std::mt19937_64 random_;
};

}  // namespace gameserver

#pragma once
// The game server's storage and battle rules: the interface the HTTP layer uses, whatever
// database holds the battles (SqliteGameStore.h for one process, PostgresGameStore.h for
// several). Both give the same answers to the same calls.
//
// Players report their totals and profile; battles are tournaments of 2, 5 or 10 seats on one
// machine. Opening a battle seats the player in the oldest battle of the same machine and size
// that still takes players, or in a new one:
//
//   - a battle takes players while it has a free seat (or a simulated player's, below), at
//     least one seated real player is still playing, and it was opened less than the join
//     window ago (joinWindowSeconds). Every player plays 1200 seconds from their own start, so
//     the last one ends within 1800 seconds of the battle's start: when the game starts showing
//     its standing as final.
//   - a player never takes a second seat in the same battle, and the same set-up (player and
//     end time) sent again gets back the seat it already has.
//
// A standing lists a battle's players by score, highest first; equal scores keep the order in
// which the players sat down. A closed seat's score is final: later reports leave it.
//
// With simulated opponents on (BotSettings), a new battle's free seats go to simulated players
// (see Bots.h) as it opens, so the first standing anyone sees is a full field. They are seated at
// the battle's opening and their scores run from then, following the store's clock: they stand
// still once their 1200 s are played, and a clock set back never seats or unseats anyone. A real
// player who opens the same kind of battle within the join window takes a free seat or, where none
// is free, the seat of the simulated player seated last, who leaves the battle: friends who start
// the same battle a little apart play together. Simulated seats are marked in the database;
// nothing any endpoint sends tells them apart, and no request can write into them.
//
// A player key, once a user ID has sent one, is the only way to act for that ID (checkKey). The
// store keeps only its SHA-256 digest.
//
// Every call is safe from any thread, is one transaction, and reports failure through its result,
// never by throwing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Bots.h"

namespace gameserver {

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
  std::string uniqueId;  // empty: the seat of this player and end time
  std::int64_t score = 0;
  std::int64_t userStartTime = 0;  // read only when uniqueId is empty; 0 names no seat
};

struct StandingRow {
  std::string userId;
  std::string userName;
  std::int64_t score = 0;
  friend bool operator==(const StandingRow&, const StandingRow&) = default;
};
using Standing = std::vector<StandingRow>;

enum class StoreResult {
  Done,
  NotFound,
  Failed,       // the database failed on the request
  Unavailable,  // the database cannot be reached now; the same request may succeed later
  Implausible,  // a score no play can have reached by now (ScoreBound.h): nothing stored
};

enum class KeyCheck {
  Accepted,     // the ID's key, or an ID that never sent one and sends none now
  Bound,        // the ID's first key: bound to it now
  NotBound,     // the ID's first key, but binding was not allowed: nothing changed
  Refused,      // another key than the ID's, or none for an ID that has one
  Failed,       // the database failed
  Unavailable,  // the database cannot be reached now
};

// What an operator's metrics read of the database (the same on every process of one database).
struct StoreCensus {
  std::int64_t battlesOpen = 0;  // opened within kCensusSeconds
  std::int64_t realSeats = 0;    // seats in those battles
  std::int64_t simulatedSeats = 0;
};
// A battle's last player ends within this long of its opening (the join window plus 1200 s).
inline constexpr std::int64_t kCensusSeconds = kJoinWindowSeconds + 1200;

// The connection pool of this process, for PostgreSQL.
struct PoolCounts {
  int inUse = 0;    // connections running a transaction
  int waiting = 0;  // calls waiting for a free connection
  std::uint64_t reconnects = 0;
};

template <class T>
struct Outcome {
  StoreResult result = StoreResult::Failed;
  T value{};
};

class GameStore {
 public:
  // Opens or creates the database with its tables, moved up to this build's schema:
  //   - "postgresql://..." or "postgres://...": a PostgreSQL database (any libpq connection URI),
  //     shared by every server process that names it;
  //   - anything else: an SQLite file (":memory:" for a private one), for one process.
  // Null with the reason in `error`.
  // `poolSize` is the number of database connections of this process (PostgreSQL only).
  static std::unique_ptr<GameStore> open(const std::string& path, std::string& error,
                                         Clock clock = systemSeconds, BotSettings bots = {},
                                         int poolSize = kDefaultPoolSize);
  virtual ~GameStore() = default;
  GameStore(const GameStore&) = delete;
  GameStore& operator=(const GameStore&) = delete;

  // Done when the database answers now: the readiness check, cheap enough to ask every second.
  virtual StoreResult ping() = 0;
  virtual Outcome<StoreCensus> census() = 0;
  // The pool's state, for an engine with a pool of connections.
  virtual std::optional<PoolCounts> poolCounts() const { return std::nullopt; }

  virtual StoreResult reportAccount(const AccountReport& report) = 0;
  virtual StoreResult reportProfile(const ProfileReport& report) = 0;
  // NotFound for a player who never reported.
  virtual Outcome<UserTotals> totals(const std::string& userId) = 0;

  // The battle's identifier (at most kUniqueIdLength characters).
  virtual Outcome<std::string> openBattle(const SeatRequest& request) = 0;
  // Stores the score (and the name) of an open seat; the battle's standing. NotFound when the
  // battle or the player's seat in it does not exist; Implausible, keeping the score it has, for
  // a score play cannot have reached in the time since the seat was taken.
  virtual Outcome<Standing> updateScore(const ScoreReport& report) = 0;
  // Closes the player's seat with its final score. NotFound and Implausible (the seat stays
  // open) as for updateScore.
  virtual StoreResult endGame(const CloseReport& report) = 0;
  virtual Outcome<Standing> standing(const std::string& uniqueId) = 0;

  // The first key an ID sends binds the ID to it (`key` is the request's value, already checked
  // to be 32 lowercase hex digits), when `binding` allows it. Digests are compared in constant
  // time.
  enum class Binding { Allowed, NotAllowed };
  virtual KeyCheck checkKey(const std::string& userId, const std::optional<std::string>& key,
                            Binding binding) = 0;

  static constexpr std::size_t kUniqueIdLength = 16;
  static constexpr int kDefaultPoolSize = 4;
  // The schema version this build creates and moves older databases up to.
  static constexpr int kSchemaVersion = 1;

 protected:
  GameStore() = default;
};

// ---- What both engines share ------------------------------------------------------------------

// One seat as stored, with what a simulated player's score is computed from.
struct SeatRow {
  std::string userId;
  std::string userName;
  std::int64_t score = 0;
  bool simulated = false;
  std::uint64_t botSeed = 0;
  std::int64_t seatedAt = 0;
  int symbolType = 0;
};

// The standing of a battle's seats given in seating order, at `now`: simulated players' scores
// as they stand then, highest score first, seating order between equal scores.
Standing rankSeats(const std::vector<SeatRow>& seatsInSeatingOrder, std::int64_t now);

// A new random battle identifier of kUniqueIdLength hex digits.
std::string newUniqueId(std::mt19937_64& random);

// How long after its opening a battle takes real players: the setting with simulated players,
// kJoinWindowSeconds without.
std::int64_t joinWindowSeconds(const BotSettings& bots);

// The settings brought into their range.
BotSettings checkedBotSettings(BotSettings bots);

}  // namespace gameserver

/*
 * Keeps players, battles, seats and player keys in SQLite tables and answers the game server's
 * requests from them. open() prepares the connection in a fixed order (journal mode, tables,
 * schema steps) before a store exists. After that, public methods take mutex_ first, and those
 * that combine several statements also open a Transaction, which rolls back on any return before
 * commit(). The private helpers take neither the lock nor a transaction, so they rely on their
 * caller for both. Simulated players are ordinary seat rows with a stored seed; their scores are
 * worked out when a standing is read, from that seed and the clock.
 */
#include "SqliteGameStore.h"

#include <algorithm>

#include "PlayerKey.h"
#include "ScoreBound.h"
#include "ServerLog.h"
#include "Sqlite.h"
#include "battle/logic/BattleSetup.h"

namespace gameserver {
namespace {

constexpr const char* kSchema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS users (
  user_id    TEXT PRIMARY KEY,
  user_name  TEXT NOT NULL DEFAULT '',
  user_sex   INTEGER NOT NULL DEFAULT 0,
  birth_year TEXT NOT NULL DEFAULT '',
  coin       INTEGER NOT NULL DEFAULT 0,
  gold       INTEGER NOT NULL DEFAULT 0,
  bought     INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS battles (
  id          INTEGER PRIMARY KEY,
  unique_id   TEXT NOT NULL UNIQUE,
  symbol_type INTEGER NOT NULL,
  max_players INTEGER NOT NULL,
  opened_at   INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS seats (
  id              INTEGER PRIMARY KEY,
  battle_id       INTEGER NOT NULL REFERENCES battles (id),
  user_id         TEXT NOT NULL,
  user_name       TEXT NOT NULL DEFAULT '',
  score           INTEGER NOT NULL DEFAULT 0,
  user_start_time INTEGER NOT NULL,
  ended           INTEGER NOT NULL DEFAULT 0,
  UNIQUE (battle_id, user_id)
);
CREATE INDEX IF NOT EXISTS seats_by_player ON seats (user_id, user_start_time);
CREATE INDEX IF NOT EXISTS battles_by_kind ON battles (symbol_type, max_players, opened_at);
)sql";

// Each step moves a database from the version before it to its own; a database of the first
// form (tables above, version 0) goes through all of them, so old files keep every battle.
constexpr const char* kMigrations[GameStore::kSchemaVersion] = {
    // 1: simulated players' seats, and player keys.
    R"sql(
ALTER TABLE seats ADD COLUMN simulated INTEGER NOT NULL DEFAULT 0;
ALTER TABLE seats ADD COLUMN bot_seed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE seats ADD COLUMN seated_at INTEGER NOT NULL DEFAULT 0;
CREATE TABLE player_keys (
  user_id  TEXT PRIMARY KEY,
  digest   TEXT NOT NULL,
  bound_at INTEGER NOT NULL
);
)sql",
};

// Brings the tables to kSchemaVersion in one transaction, so a failing step leaves the file at the
// version it had. The caller must not have a transaction open, and kSchema must have run, since
// the steps alter its tables.
bool migrate(Database& db, std::string& error) {
  Transaction transaction(db);
  // The write lock is taken before the version is read. Two servers starting on one file therefore
  // go one after the other, and the second reads the version the first has stored instead of
  // repeating its steps.
  if (!transaction.ok()) {
    error = "cannot lock the database: " + db.lastError();
    return false;
  }
  std::int64_t from = 0;
  {
    Statement version(db, "PRAGMA user_version");
    // A database that has never stored a version answers 0, which is how the first form is
    // recognised.
    if (version.step() != Statement::Step::Row) {
      error = "cannot read the schema version: " + db.lastError();
      return false;
    }
    from = version.integer(0);
  }
  // A higher version may have tables this code does not know, so the store refuses to open and
  // leaves the file untouched.
  if (from > GameStore::kSchemaVersion) {
    error = "the database is of a newer server (schema " + std::to_string(from) + ")";
    return false;
  }
  // Entry v leads from version v to v + 1: a file at 0 runs kMigrations[0] and becomes 1, while a
  // file already at kSchemaVersion runs nothing.
  for (std::int64_t v = from; v < GameStore::kSchemaVersion; ++v) {
    if (!db.execute(kMigrations[static_cast<std::size_t>(v)])) {
      error = "cannot move the database to schema " + std::to_string(v + 1) + ": " + db.lastError();
      return false;
    }
  }
  const std::string set = "PRAGMA user_version = " + std::to_string(GameStore::kSchemaVersion);
  if (!db.execute(set.c_str()) || !transaction.commit()) {
    error = "cannot store the schema version: " + db.lastError();
    return false;
  }
  // Logged only after the commit, so the line never reports a move that was rolled back.
  if (from < GameStore::kSchemaVersion) {
    logLine("database moved from schema %lld to %d", static_cast<long long>(from),
            GameStore::kSchemaVersion);
  }
  return true;
}

using Step = Statement::Step;

// The answer for a database error: Failed with an empty value. Inside a transaction, returning it
// also rolls back what the call has written so far.
template <class T>
Outcome<T> failed() {
  return {StoreResult::Failed, {}};
}

}  // namespace

std::unique_ptr<SqliteGameStore> SqliteGameStore::open(const std::string& path, std::string& error,
                                                       Clock clock, BotSettings bots) {
  std::unique_ptr<Database> db = Database::open(path, error);
  if (!db) return nullptr;
  // A write-ahead log: one sync per committed request instead of three, and readers in other
  // processes (a second server, the sqlite3 shell) no longer wait for writers. Every commit is
  // still on disk before it is answered.
  if (!db->execute("PRAGMA journal_mode = WAL")) {
    error = "cannot switch to a write-ahead log: " + db->lastError();
    return nullptr;
  }
  if (!db->execute(kSchema)) {
    error = "cannot set up the tables: " + db->lastError();
    return nullptr;
  }
  if (!migrate(*db, error)) return nullptr;
  // The constructor is private, so std::make_unique could not call it. The settings pass through
  // checkedBotSettings() here, and the rest of the class uses only that result.
  return std::unique_ptr<SqliteGameStore>(
      new SqliteGameStore(std::move(db), std::move(clock), checkedBotSettings(bots)));
}

// An empty clock falls back to systemSeconds; tests pass their own to move time by hand.
SqliteGameStore::SqliteGameStore(std::unique_ptr<Database> db, Clock clock, BotSettings bots)
    : db_(std::move(db)), clock_(clock ? std::move(clock) : Clock(systemSeconds)), bots_(bots) {
  std::random_device seed;
  // random_device yields 32 bits a call, so two draws are joined into one 64-bit seed. random_ has
  // no lock of its own and is used only while mutex_ is held.
  random_.seed((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
}

// Defined here because the header only forward-declares Database, and unique_ptr needs the
// complete type to delete it.
SqliteGameStore::~SqliteGameStore() = default;

// ---- players ----------------------------------------------------------------------------------

StoreResult SqliteGameStore::reportAccount(const AccountReport& report) {
  std::lock_guard lock(mutex_);
  // Creates the player's row or updates it in one statement. coin and gold are replaced by the
  // reported balances, while bought adds up: a stored 5 and a reported 3 give 8. The profile
  // columns are not touched, so a player who reports an account first has an empty name until
  // reportProfile().
  Statement upsert(*db_, R"sql(
      INSERT INTO users (user_id, coin, gold, bought, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)
      ON CONFLICT (user_id) DO UPDATE SET coin = excluded.coin, gold = excluded.gold,
        bought = bought + excluded.bought, updated_at = excluded.updated_at)sql");
  upsert.bind(1, report.userId)
      .bind(2, report.coin)
      .bind(3, report.gold)
      .bind(4, report.buyMoney)
      .bind(5, clock_());
  return upsert.run() ? StoreResult::Done : StoreResult::Failed;
}

StoreResult SqliteGameStore::reportProfile(const ProfileReport& report) {
  std::lock_guard lock(mutex_);
  // The counterpart of reportAccount() on the same row: it writes the profile columns and leaves
  // coin, gold and bought alone, so the two reports may arrive in either order.
  Statement upsert(*db_, R"sql(
      INSERT INTO users (user_id, user_name, user_sex, birth_year, updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5)
      ON CONFLICT (user_id) DO UPDATE SET user_name = excluded.user_name,
        user_sex = excluded.user_sex, birth_year = excluded.birth_year,
        updated_at = excluded.updated_at)sql");
  upsert.bind(1, report.userId)
      .bind(2, report.userName)
      .bind(3, report.userSex)
      .bind(4, report.birthYear)
      .bind(5, clock_());
  return upsert.run() ? StoreResult::Done : StoreResult::Failed;
}

Outcome<UserTotals> SqliteGameStore::totals(const std::string& userId) {
  std::lock_guard lock(mutex_);
  Statement query(*db_, "SELECT coin, gold, bought, user_name FROM users WHERE user_id = ?1");
  query.bind(1, userId);
  // user_id is the primary key, so there is at most one row and a single step tells found, unknown
  // and failed apart.
  switch (query.step()) {
    case Step::Row:
      return {StoreResult::Done,
              {query.integer(0), query.integer(1), query.integer(2), query.text(3)}};
    case Step::Done:
      return {StoreResult::NotFound, {}};
    case Step::Error:
      break;
  }
  return failed<UserTotals>();
}

// ---- battles ----------------------------------------------------------------------------------

Outcome<std::string> SqliteGameStore::openBattle(const SeatRequest& request) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_);
  if (!transaction.ok()) return failed<std::string>();

  {  // The same set-up sent again keeps its seat.
    // A repeat is recognised by player, end time, machine and size together. Without this lookup a
    // client that resends after a lost answer would be put into a second battle, since the search
    // below skips battles the player already sits in.
    Statement same(*db_, R"sql(
        SELECT b.unique_id FROM seats s JOIN battles b ON b.id = s.battle_id
        WHERE s.user_id = ?1 AND s.user_start_time = ?2 AND b.symbol_type = ?3
          AND b.max_players = ?4 AND s.simulated = 0
        ORDER BY s.id DESC LIMIT 1)sql");
    same.bind(1, request.userId)
        .bind(2, request.userStartTime)
        .bind(3, request.symbolType)
        .bind(4, request.maxPlayers);
    switch (same.step()) {
      case Step::Row:
        // Leaving without commit() rolls back, which costs nothing here because only reads have
        // happened.
        return {StoreResult::Done, same.text(0)};
      case Step::Done:
        break;
      case Step::Error:
        return failed<std::string>();
    }
  }

  // The clock is read once, so the join window, the battle's opening and the seat's time all
  // agree.
  const std::int64_t now = clock_();
  const std::int64_t joinWindow = joinWindowSeconds(bots_);
  std::int64_t battleId = 0;
  std::string uniqueId;
  bool full = false;
  {
    // Picks the oldest battle of this machine and size that is inside the join window, has a free
    // or a simulated seat, has a real player still playing and does not yet hold this player. With
    // a window of 60 s, a battle opened at 1000 can be joined up to 1059. The third column tells
    // whether a simulated player has to leave first. The upper bound on opened_at keeps out
    // battles from the future when the clock was set back.
    Statement open(*db_, R"sql(
        SELECT b.id, b.unique_id,
               (SELECT COUNT(*) FROM seats s WHERE s.battle_id = b.id) >= b.max_players
        FROM battles b
        WHERE b.symbol_type = ?1 AND b.max_players = ?2 AND b.opened_at > ?3
          AND b.opened_at <= ?4
          AND ((SELECT COUNT(*) FROM seats s WHERE s.battle_id = b.id) < b.max_players
               OR EXISTS (SELECT 1 FROM seats s WHERE s.battle_id = b.id AND s.simulated = 1))
          AND EXISTS (SELECT 1 FROM seats s
                      WHERE s.battle_id = b.id AND s.simulated = 0 AND s.ended = 0)
          AND NOT EXISTS (SELECT 1 FROM seats s WHERE s.battle_id = b.id AND s.user_id = ?5)
        ORDER BY b.id LIMIT 1)sql");
    open.bind(1, request.symbolType)
        .bind(2, request.maxPlayers)
        .bind(3, now - joinWindow)
        .bind(4, now)
        .bind(5, request.userId);
    switch (open.step()) {
      case Step::Row:
        battleId = open.integer(0);
        uniqueId = open.text(1);
        full = open.integer(2) != 0;
        break;
      case Step::Done:
        break;
      case Step::Error:
        return failed<std::string>();
    }
  }
  if (full) {
    // No seat is free: the simulated player seated last leaves for the real one.
    Statement leave(*db_, R"sql(
        DELETE FROM seats WHERE id = (SELECT MAX(id) FROM seats
                                      WHERE battle_id = ?1 AND simulated = 1))sql");
    leave.bind(1, battleId);
    // Exactly one seat must go. The query above promised a simulated one and the transaction keeps
    // other writers out, so any other count means the battle would end up with too many players.
    if (!leave.run() || db_->changes() != 1) return failed<std::string>();
  }

  // Row ids assigned by SQLite start at 1 here, so 0 can stand for no battle found.
  const bool opened = battleId == 0;
  if (opened) {
    // A clash of two random identifiers is all but impossible; a few tries make it impossible.
    for (int attempt = 0; attempt < 3 && battleId == 0; ++attempt) {
      uniqueId = newUniqueId(random_);
      Statement insert(*db_, R"sql(
          INSERT INTO battles (unique_id, symbol_type, max_players, opened_at)
          VALUES (?1, ?2, ?3, ?4) ON CONFLICT (unique_id) DO NOTHING)sql");
      insert.bind(1, uniqueId).bind(2, request.symbolType).bind(3, request.maxPlayers).bind(4, now);
      if (!insert.run()) return failed<std::string>();
      // DO NOTHING turns a taken identifier into zero changed rows rather than an error, so the
      // loop draws another. lastInsertId() is read only after a row went in; otherwise it would
      // still name an earlier insert.
      if (db_->changes() == 1) battleId = db_->lastInsertId();
    }
    if (battleId == 0) return failed<std::string>();
  }

  // The name is copied from the player's profile, or left empty if there is none. The columns not
  // named here take their defaults: score 0, not ended, not simulated.
  Statement seat(*db_, R"sql(
      INSERT INTO seats (battle_id, user_id, user_name, user_start_time, seated_at)
      VALUES (?1, ?2, COALESCE((SELECT user_name FROM users WHERE user_id = ?2), ''), ?3, ?4))sql");
  seat.bind(1, battleId).bind(2, request.userId).bind(3, request.userStartTime).bind(4, now);
  if (!seat.run()) return failed<std::string>();
  // Only a new battle needs filling; in a joined one the player takes a free seat or the one just
  // vacated. It runs after the real seat is in, so that seat is counted and the simulated ordinals
  // begin at 1.
  if (opened && fillWithBots(battleId) == StoreResult::Failed) return failed<std::string>();
  if (!transaction.commit()) return failed<std::string>();
  logLine("battle %s: %s takes a seat%s", uniqueId.c_str(), request.userId.c_str(),
          full ? " from a simulated player" : "");
  return {StoreResult::Done, uniqueId};
}

// Finds real seats only, so a request naming a simulated player gets NotFound. Callers hold the
// lock and a transaction, which keeps the seat unchanged between this read and their update.
Outcome<SqliteGameStore::Seat> SqliteGameStore::findSeat(const std::string& userId,
                                                         const std::string& uniqueId,
                                                         std::int64_t userStartTime) {
  // With a battle named, UNIQUE (battle_id, user_id) allows one match at most. An end time may
  // match several seats of a player, so that query takes the newest.
  const bool byBattle = !uniqueId.empty();
  Statement query(*db_, byBattle ? R"sql(
      SELECT s.id, s.battle_id, s.ended, s.seated_at, b.symbol_type
      FROM seats s JOIN battles b ON b.id = s.battle_id
      WHERE s.user_id = ?1 AND b.unique_id = ?2 AND s.simulated = 0)sql"
                                 : R"sql(
      SELECT s.id, s.battle_id, s.ended, s.seated_at, b.symbol_type
      FROM seats s JOIN battles b ON b.id = s.battle_id
      WHERE s.user_id = ?1 AND s.user_start_time = ?2 AND s.simulated = 0
      ORDER BY s.id DESC LIMIT 1)sql");
  query.bind(1, userId);
  if (byBattle) {
    query.bind(2, uniqueId);
  } else {
    query.bind(2, userStartTime);
  }
  switch (query.step()) {
    case Step::Row:
      return {StoreResult::Done,
              {query.integer(0), query.integer(1), query.integer(2) != 0, query.integer(3),
               static_cast<int>(query.integer(4))}};
    case Step::Done:
      return {StoreResult::NotFound, {}};
    case Step::Error:
      break;
  }
  return failed<Seat>();
}

bool SqliteGameStore::plausible(std::int64_t score, const Seat& seat) {
  // The time allowed for the score runs from when this player sat down, not from the battle's
  // opening: someone who joined 30 s late and reports at 100 s is judged on 70 s.
  return plausibleBattleScore(score, seat.symbolType, clock_() - seat.seatedAt);
}

// Collects the seats in the order they were taken and lets rankSeats() rank them. A simulated
// seat's stored score stays at its default of 0; its seed, seating time and machine go along with
// the current time so that its score can be computed.
Outcome<Standing> SqliteGameStore::standingOfBattle(std::int64_t battleId) {
  Statement query(*db_, R"sql(
      SELECT s.user_id, s.user_name, s.score, s.simulated, s.bot_seed, s.seated_at, b.symbol_type
      FROM seats s JOIN battles b ON b.id = s.battle_id WHERE s.battle_id = ?1
      ORDER BY s.id ASC)sql");
  query.bind(1, battleId);
  std::vector<SeatRow> seats;
  Step s = Step::Row;
  while ((s = query.step()) == Step::Row) {
    // The seed was stored as a signed 64-bit integer, the only kind SQLite has, and is cast back
    // here to the same bits.
    seats.push_back({query.text(0), query.text(1), query.integer(2), query.integer(3) != 0,
                     static_cast<std::uint64_t>(query.integer(4)), query.integer(5),
                     static_cast<int>(query.integer(6))});
  }
  if (s == Step::Error) return failed<Standing>();
  return {StoreResult::Done, rankSeats(seats, clock_())};
}

// Puts simulated players into whatever seats are free, within the caller's transaction. Calling it
// again on a full battle changes nothing, so reads may call it freely. It also fills battles that
// were opened while bots were disabled or that came from an older database.
StoreResult SqliteGameStore::fillWithBots(std::int64_t battleId) {
  if (!bots_.enabled) return StoreResult::Done;
  Statement battle(*db_, R"sql(
      SELECT b.unique_id, b.max_players, b.opened_at,
             (SELECT COUNT(*) FROM seats s WHERE s.battle_id = b.id)
      FROM battles b WHERE b.id = ?1)sql");
  battle.bind(1, battleId);
  switch (battle.step()) {
    case Step::Row:
      break;
    case Step::Done:
      return StoreResult::NotFound;
    case Step::Error:
      return StoreResult::Failed;
  }
  const std::string uniqueId = battle.text(0);
  const std::int64_t maxPlayers = battle.integer(1);
  // Seated as of the opening, whenever this runs: their play starts with the battle.
  const std::int64_t seatedAt = battle.integer(2);
  std::int64_t seated = battle.integer(3);
  if (seated >= maxPlayers) return StoreResult::Done;

  // Ordinals continue from the number of seats taken: in a battle of 5 with one real player they
  // are 1, 2, 3 and 4. The seed depends only on the battle's identifier and the ordinal, so the
  // same battle gets the same players whoever fills it.
  for (int ordinal = static_cast<int>(seated); seated < maxPlayers; ++ordinal) {
    // Another try gets another player, should one's ID be taken by anyone already.
    if (ordinal >= maxPlayers + 64) return StoreResult::Failed;
    const std::uint64_t seed = botSeed(uniqueId, ordinal);
    const SimulatedPlayer bot = simulatedPlayer(seed, seatedAt);
    // Inserts nothing when the generated ID belongs to a known user or already sits in this
    // battle. seated then stays put while ordinal moves on, until the limit above ends the search.
    Statement insert(*db_, R"sql(
        INSERT INTO seats (battle_id, user_id, user_name, user_start_time, simulated, bot_seed,
                           seated_at)
        SELECT ?1, ?2, ?3, ?4, 1, ?5, ?6
        WHERE NOT EXISTS (SELECT 1 FROM users WHERE user_id = ?2)
        ON CONFLICT (battle_id, user_id) DO NOTHING)sql");
    insert.bind(1, battleId)
        .bind(2, bot.userId)
        .bind(3, bot.userName)
        .bind(4, seatedAt + battle::kBattleSeconds)
        .bind(5, static_cast<std::int64_t>(seed))
        .bind(6, seatedAt);
    if (!insert.run()) return StoreResult::Failed;
    if (db_->changes() == 1) ++seated;
  }
  logLine("battle %s: simulated players fill it", uniqueId.c_str());
  return StoreResult::Done;
}

Outcome<Standing> SqliteGameStore::updateScore(const ScoreReport& report) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_);
  if (!transaction.ok()) return failed<Standing>();
  const Outcome<Seat> seat = findSeat(report.userId, report.uniqueId, report.userStartTime);
  if (seat.result != StoreResult::Done) return {seat.result, {}};
  // The score is checked only while the seat is open. After the end the reported score is ignored,
  // so a late report still gets the standing instead of a refusal.
  if (!seat.value.ended && !plausible(report.score, seat.value)) {
    return {StoreResult::Implausible, {}};
  }
  if (!seat.value.ended) {
    Statement update(*db_, "UPDATE seats SET score = ?1, user_name = ?2 WHERE id = ?3");
    update.bind(1, report.score).bind(2, report.userName).bind(3, seat.value.id);
    if (!update.run()) return failed<Standing>();
  }
  // Filling and ranking happen before the commit, so the standing returned includes the score just
  // written and matches what is stored.
  if (fillWithBots(seat.value.battleId) == StoreResult::Failed) return failed<Standing>();
  Outcome<Standing> out = standingOfBattle(seat.value.battleId);
  if (out.result != StoreResult::Done || !transaction.commit()) return failed<Standing>();
  return out;
}

StoreResult SqliteGameStore::endGame(const CloseReport& report) {
  // With neither a battle nor an end time there is nothing to look a seat up by, so no lock is
  // taken.
  if (report.uniqueId.empty() && report.userStartTime == 0) return StoreResult::NotFound;
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_);
  if (!transaction.ok()) return StoreResult::Failed;
  const Outcome<Seat> seat = findSeat(report.userId, report.uniqueId, report.userStartTime);
  if (seat.result != StoreResult::Done) return seat.result;
  if (!seat.value.ended && !plausible(report.score, seat.value)) return StoreResult::Implausible;
  // The first close fixes the score. A repeated one changes nothing and is still answered with
  // Done, so a client may safely resend it.
  if (!seat.value.ended) {
    Statement close(*db_, "UPDATE seats SET score = ?1, ended = 1 WHERE id = ?2");
    close.bind(1, report.score).bind(2, seat.value.id);
    if (!close.run()) return StoreResult::Failed;
  }
  return transaction.commit() ? StoreResult::Done : StoreResult::Failed;
}

Outcome<Standing> SqliteGameStore::standing(const std::string& uniqueId) {
  std::lock_guard lock(mutex_);
  // Reading a standing may seat simulated players, so it needs the write transaction and the
  // commit too.
  Transaction transaction(*db_);
  if (!transaction.ok()) return failed<Standing>();
  Statement query(*db_, "SELECT id FROM battles WHERE unique_id = ?1");
  query.bind(1, uniqueId);
  switch (query.step()) {
    case Step::Row:
      break;
    case Step::Done:
      return {StoreResult::NotFound, {}};
    case Step::Error:
      return failed<Standing>();
  }
  const std::int64_t battleId = query.integer(0);
  if (fillWithBots(battleId) == StoreResult::Failed) return failed<Standing>();
  Outcome<Standing> out = standingOfBattle(battleId);
  if (out.result != StoreResult::Done || !transaction.commit()) return failed<Standing>();
  return out;
}

// ---- player keys ------------------------------------------------------------------------------

KeyCheck SqliteGameStore::checkKey(const std::string& userId, const std::optional<std::string>& key,
                                   Binding binding) {
  std::lock_guard lock(mutex_);
  // An absent key is not an empty one: no key leaves the digest empty on purpose, while an empty
  // digest for a key that was sent means hashing failed.
  const std::string digest = key ? keyDigest(*key) : std::string();
  if (key && digest.empty()) return KeyCheck::Failed;
  Transaction transaction(*db_);
  if (!transaction.ok()) return KeyCheck::Failed;
  if (key && binding == Binding::Allowed) {
    // Tries to bind first and lets the changed-row count tell the outcome: 1 means this call bound
    // the key, 0 means the player already has one, which stays as it is and is compared below.
    Statement bind(*db_, R"sql(
        INSERT INTO player_keys (user_id, digest, bound_at) VALUES (?1, ?2, ?3)
        ON CONFLICT (user_id) DO NOTHING)sql");
    bind.bind(1, userId).bind(2, digest).bind(3, clock_());
    if (!bind.run()) return KeyCheck::Failed;
    if (db_->changes() == 1) {
      if (!transaction.commit()) return KeyCheck::Failed;
      logLine("player %s: bound to its key", userId.c_str());
      return KeyCheck::Bound;
    }
  }
  Statement bound(*db_, "SELECT digest FROM player_keys WHERE user_id = ?1");
  bound.bind(1, userId);
  switch (bound.step()) {
    case Step::Row:
      // The condition groups as (key && sameDigest(...)), so a player with a bound key who sends
      // none is refused.
      return key && sameDigest(bound.text(0), digest) ? KeyCheck::Accepted : KeyCheck::Refused;
    case Step::Done:  // no key bound: none sent, binding not allowed, or a failed binding
      if (!key) return KeyCheck::Accepted;
      return binding == Binding::Allowed ? KeyCheck::Failed : KeyCheck::NotBound;
    case Step::Error:
      break;
  }
  return KeyCheck::Failed;
}

// ---- what an operator reads ------------------------------------------------------------------

StoreResult SqliteGameStore::ping() {
  std::lock_guard lock(mutex_);
  // Touches no table; it shows only that the connection can still prepare and run a statement.
  Statement query(*db_, "SELECT 1");
  return query.step() == Step::Row ? StoreResult::Done : StoreResult::Failed;
}

Outcome<StoreCensus> SqliteGameStore::census() {
  std::lock_guard lock(mutex_);
  // The join gives one row per seat, hence DISTINCT: a battle with 2 real and 3 simulated players
  // makes 5 rows and counts as 1, 2 and 3. The LEFT JOIN keeps a battle without seats, whose NULL
  // simulated falls to 0 in both sums. COALESCE covers the case of no battles at all, where SUM
  // gives NULL.
  Statement query(*db_, R"sql(
      SELECT COUNT(DISTINCT b.id),
             COALESCE(SUM(CASE WHEN s.simulated = 0 THEN 1 ELSE 0 END), 0),
             COALESCE(SUM(CASE WHEN s.simulated <> 0 THEN 1 ELSE 0 END), 0)
      FROM battles b LEFT JOIN seats s ON s.battle_id = b.id WHERE b.opened_at > ?1)sql");
  query.bind(1, clock_() - kCensusSeconds);
  if (query.step() != Step::Row) return failed<StoreCensus>();
  return {StoreResult::Done, {query.integer(0), query.integer(1), query.integer(2)}};
}

}  // namespace gameserver

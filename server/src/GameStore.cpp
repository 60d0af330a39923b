#include "GameStore.h"

#include <chrono>

#include "ServerLog.h"
#include "Sqlite.h"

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

using Step = Statement::Step;

template <class T>
Outcome<T> failed() {
  return {StoreResult::Failed, {}};
}

}  // namespace

std::int64_t systemSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::unique_ptr<GameStore> GameStore::open(const std::string& path, std::string& error,
                                           Clock clock) {
  std::unique_ptr<Database> db = Database::open(path, error);
  if (!db) return nullptr;
  if (!db->execute(kSchema)) {
    error = "cannot set up the tables: " + db->lastError();
    return nullptr;
  }
  return std::unique_ptr<GameStore>(new GameStore(std::move(db), std::move(clock)));
}

GameStore::GameStore(std::unique_ptr<Database> db, Clock clock)
    : db_(std::move(db)), clock_(clock ? std::move(clock) : Clock(systemSeconds)) {
  std::random_device seed;
  random_.seed((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
}

GameStore::~GameStore() = default;

// ---- players ----------------------------------------------------------------------------------

StoreResult GameStore::reportAccount(const AccountReport& report) {
  std::lock_guard lock(mutex_);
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

StoreResult GameStore::reportProfile(const ProfileReport& report) {
  std::lock_guard lock(mutex_);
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

Outcome<UserTotals> GameStore::totals(const std::string& userId) {
  std::lock_guard lock(mutex_);
  Statement query(*db_, "SELECT coin, gold, bought, user_name FROM users WHERE user_id = ?1");
  query.bind(1, userId);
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

std::string GameStore::newUniqueId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = random_();
  std::string id(kUniqueIdLength, '0');
  for (char& c : id) {
    c = kHex[bits & 0xF];
    bits >>= 4;
  }
  return id;
}

Outcome<std::string> GameStore::openBattle(const SeatRequest& request) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_);
  if (!transaction.ok()) return failed<std::string>();

  {  // The same set-up sent again keeps its seat.
    Statement same(*db_, R"sql(
        SELECT b.unique_id FROM seats s JOIN battles b ON b.id = s.battle_id
        WHERE s.user_id = ?1 AND s.user_start_time = ?2 AND b.symbol_type = ?3
          AND b.max_players = ?4
        ORDER BY s.id DESC LIMIT 1)sql");
    same.bind(1, request.userId)
        .bind(2, request.userStartTime)
        .bind(3, request.symbolType)
        .bind(4, request.maxPlayers);
    switch (same.step()) {
      case Step::Row:
        return {StoreResult::Done, same.text(0)};
      case Step::Done:
        break;
      case Step::Error:
        return failed<std::string>();
    }
  }

  const std::int64_t now = clock_();
  std::int64_t battleId = 0;
  std::string uniqueId;
  {
    Statement open(*db_, R"sql(
        SELECT b.id, b.unique_id FROM battles b
        WHERE b.symbol_type = ?1 AND b.max_players = ?2 AND b.opened_at > ?3
          AND b.opened_at <= ?4
          AND (SELECT COUNT(*) FROM seats s WHERE s.battle_id = b.id) < b.max_players
          AND EXISTS (SELECT 1 FROM seats s WHERE s.battle_id = b.id AND s.ended = 0)
          AND NOT EXISTS (SELECT 1 FROM seats s WHERE s.battle_id = b.id AND s.user_id = ?5)
        ORDER BY b.id LIMIT 1)sql");
    open.bind(1, request.symbolType)
        .bind(2, request.maxPlayers)
        .bind(3, now - kJoinWindowSeconds)
        .bind(4, now)
        .bind(5, request.userId);
    switch (open.step()) {
      case Step::Row:
        battleId = open.integer(0);
        uniqueId = open.text(1);
        break;
      case Step::Done:
        break;
      case Step::Error:
        return failed<std::string>();
    }
  }

  if (battleId == 0) {
    // A clash of two random identifiers is all but impossible; a few tries make it impossible.
    for (int attempt = 0; attempt < 3 && battleId == 0; ++attempt) {
      uniqueId = newUniqueId();
      Statement insert(*db_, R"sql(
          INSERT INTO battles (unique_id, symbol_type, max_players, opened_at)
          VALUES (?1, ?2, ?3, ?4) ON CONFLICT (unique_id) DO NOTHING)sql");
      insert.bind(1, uniqueId).bind(2, request.symbolType).bind(3, request.maxPlayers).bind(4, now);
      if (!insert.run()) return failed<std::string>();
      if (db_->changes() == 1) battleId = db_->lastInsertId();
    }
    if (battleId == 0) return failed<std::string>();
  }

  Statement seat(*db_, R"sql(
      INSERT INTO seats (battle_id, user_id, user_name, user_start_time)
      VALUES (?1, ?2, COALESCE((SELECT user_name FROM users WHERE user_id = ?2), ''), ?3))sql");
  seat.bind(1, battleId).bind(2, request.userId).bind(3, request.userStartTime);
  if (!seat.run() || !transaction.commit()) return failed<std::string>();
  logLine("battle %s: %s takes a seat", uniqueId.c_str(), request.userId.c_str());
  return {StoreResult::Done, uniqueId};
}

Outcome<GameStore::Seat> GameStore::findSeat(const std::string& userId, const std::string& uniqueId,
                                             std::int64_t userStartTime) {
  const bool byBattle = !uniqueId.empty();
  Statement query(*db_, byBattle ? R"sql(
      SELECT s.id, s.battle_id, s.ended FROM seats s JOIN battles b ON b.id = s.battle_id
      WHERE s.user_id = ?1 AND b.unique_id = ?2)sql"
                                 : R"sql(
      SELECT id, battle_id, ended FROM seats WHERE user_id = ?1 AND user_start_time = ?2
      ORDER BY id DESC LIMIT 1)sql");
  query.bind(1, userId);
  if (byBattle) {
    query.bind(2, uniqueId);
  } else {
    query.bind(2, userStartTime);
  }
  switch (query.step()) {
    case Step::Row:
      return {StoreResult::Done, {query.integer(0), query.integer(1), query.integer(2) != 0}};
    case Step::Done:
      return {StoreResult::NotFound, {}};
    case Step::Error:
      break;
  }
  return failed<Seat>();
}

Outcome<Standing> GameStore::standingOfBattle(std::int64_t battleId) {
  Statement query(*db_, R"sql(
      SELECT user_id, user_name, score FROM seats WHERE battle_id = ?1
      ORDER BY score DESC, id ASC)sql");
  query.bind(1, battleId);
  Outcome<Standing> out{StoreResult::Done, {}};
  Step s = Step::Row;
  while ((s = query.step()) == Step::Row) {
    out.value.push_back({query.text(0), query.text(1), query.integer(2)});
  }
  if (s == Step::Error) return failed<Standing>();
  return out;
}

Outcome<Standing> GameStore::updateScore(const ScoreReport& report) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_);
  if (!transaction.ok()) return failed<Standing>();
  const Outcome<Seat> seat = findSeat(report.userId, report.uniqueId, report.userStartTime);
  if (seat.result != StoreResult::Done) return {seat.result, {}};
  if (!seat.value.ended) {
    Statement update(*db_, "UPDATE seats SET score = ?1, user_name = ?2 WHERE id = ?3");
    update.bind(1, report.score).bind(2, report.userName).bind(3, seat.value.id);
    if (!update.run()) return failed<Standing>();
  }
  Outcome<Standing> out = standingOfBattle(seat.value.battleId);
  if (out.result != StoreResult::Done || !transaction.commit()) return failed<Standing>();
  return out;
}

StoreResult GameStore::endGame(const CloseReport& report) {
  if (report.uniqueId.empty()) return StoreResult::NotFound;
  std::lock_guard lock(mutex_);
  Transaction transaction(*db_);
  if (!transaction.ok()) return StoreResult::Failed;
  const Outcome<Seat> seat = findSeat(report.userId, report.uniqueId, 0);
  if (seat.result != StoreResult::Done) return seat.result;
  if (!seat.value.ended) {
    Statement close(*db_, "UPDATE seats SET score = ?1, ended = 1 WHERE id = ?2");
    close.bind(1, report.score).bind(2, seat.value.id);
    if (!close.run()) return StoreResult::Failed;
  }
  return transaction.commit() ? StoreResult::Done : StoreResult::Failed;
}

Outcome<Standing> GameStore::standing(const std::string& uniqueId) {
  std::lock_guard lock(mutex_);
  Statement query(*db_, "SELECT id FROM battles WHERE unique_id = ?1");
  query.bind(1, uniqueId);
  switch (query.step()) {
    case Step::Row:
      return standingOfBattle(query.integer(0));
    case Step::Done:
      return {StoreResult::NotFound, {}};
    case Step::Error:
      break;
  }
  return failed<Standing>();
}

}  // namespace gameserver

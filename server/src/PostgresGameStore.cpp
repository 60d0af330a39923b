/*
 * Keeps players, battles, seats and key digests in PostgreSQL, running each operation on them as
 * one transaction through PgPool::transact. The lambdas return a PgStatus for the database's side
 * and leave what they found in captured variables, which outcomeOf or the method itself joins into
 * the answer. Processes that share the database are kept in order by its locks: advisory locks for
 * migrating and for seating, row locks for a battle being filled and a seat being scored. A store
 * comes from open, which brings the tables up to date first.
 */
#include "PostgresGameStore.h"

#include <algorithm>

#include "PlayerKey.h"
#include "Postgres.h"
#include "ScoreBound.h"
#include "ServerLog.h"
#include "battle/logic/BattleSetup.h"

namespace gameserver {
namespace {

using Params = std::vector<std::optional<std::string>>;

std::string text(std::int64_t n) {
  return std::to_string(n);
}

// Advisory lock keys (the two-int form): the first names what is locked.
constexpr int kSchemaLock = 0x54494e44;   // "TIND": creating or moving up the schema
// The second int is symbolType * 100 + maxPlayers: type 3 with 4 players locks 304, and kinds stay
// apart while maxPlayers is below 100.
constexpr int kSeatingLock = 0x53454154;  // "SEAT": seating players in battles of one kind

// Each step moves the database from the version before it to its own.
constexpr const char* kMigrations[GameStore::kSchemaVersion] = {
    // 1: the whole schema, as the SQLite form has it at its version 1.
    R"sql(
CREATE TABLE users (
  user_id    TEXT PRIMARY KEY,
  user_name  TEXT NOT NULL DEFAULT '',
  user_sex   BIGINT NOT NULL DEFAULT 0,
  birth_year TEXT NOT NULL DEFAULT '',
  coin       BIGINT NOT NULL DEFAULT 0,
  gold       BIGINT NOT NULL DEFAULT 0,
  bought     BIGINT NOT NULL DEFAULT 0,
  updated_at BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE battles (
  id          BIGSERIAL PRIMARY KEY,
  unique_id   TEXT NOT NULL UNIQUE,
  symbol_type INTEGER NOT NULL,
  max_players INTEGER NOT NULL,
  opened_at   BIGINT NOT NULL
);
CREATE TABLE seats (
  id              BIGSERIAL PRIMARY KEY,
  battle_id       BIGINT NOT NULL REFERENCES battles (id),
  user_id         TEXT NOT NULL,
  user_name       TEXT NOT NULL DEFAULT '',
  score           BIGINT NOT NULL DEFAULT 0,
  user_start_time BIGINT NOT NULL,
  ended           INTEGER NOT NULL DEFAULT 0,
  simulated       INTEGER NOT NULL DEFAULT 0,
  bot_seed        BIGINT NOT NULL DEFAULT 0,
  seated_at       BIGINT NOT NULL DEFAULT 0,
  UNIQUE (battle_id, user_id)
);
CREATE INDEX seats_by_player ON seats (user_id, user_start_time);
CREATE INDEX battles_by_kind ON battles (symbol_type, max_players, opened_at);
CREATE TABLE player_keys (
  user_id  TEXT PRIMARY KEY,
  digest   TEXT NOT NULL,
  bound_at BIGINT NOT NULL
);
)sql",
};

StoreResult storeResultOf(PgStatus status) {
  switch (status) {
    case PgStatus::Ok:
      return StoreResult::Done;
    case PgStatus::Unavailable:
      return StoreResult::Unavailable;
    case PgStatus::Retry:
    case PgStatus::Failed:
      break;
  }
  return StoreResult::Failed;
}

// The outcome of a transaction whose work may also have found nothing.
template <class T>
Outcome<T> outcomeOf(PgStatus status, StoreResult found, T value) {
  // A database failure goes first: found may have been set by a run that was then rolled back, so
  // it counts only after a commit. The value goes out with Done alone.
  if (status != PgStatus::Ok) return {storeResultOf(status), {}};
  if (found != StoreResult::Done) return {found, {}};
  return {StoreResult::Done, std::move(value)};
}

// The advisory lock makes processes that start together take turns: the second waits, then reads
// the version the first one committed. All of it is one transaction, and PostgreSQL rolls back
// CREATE TABLE like other changes, so a failed step leaves both the old schema and the old version
// number.
bool migrate(PgPool& pool, std::string& error) {
  std::int64_t from = -1;
  const PgStatus status = pool.transact([&](PgConnection& c) {
    PgResult lock = c.exec("SELECT pg_advisory_xact_lock($1, 0)", {text(kSchemaLock)});
    if (!lock.ok()) return lock.status();
    PgResult table = c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    if (!table.ok()) return table.status();
    PgResult version = c.exec("SELECT version FROM schema_version");
    if (!version.ok()) return version.status();
    from = version.rows() == 0 ? 0 : version.integer(0, 0);
    if (from > GameStore::kSchemaVersion) return PgStatus::Failed;
    // kMigrations[v] leads from version v to v + 1, so a new database at 0 starts with
    // kMigrations[0], and one already at kSchemaVersion runs none.
    for (std::int64_t v = from; v < GameStore::kSchemaVersion; ++v) {
      PgResult step = c.script(kMigrations[static_cast<std::size_t>(v)]);
      if (!step.ok()) return step.status();
    }
    PgResult clear = c.exec("DELETE FROM schema_version");
    if (!clear.ok()) return clear.status();
    return c
        .exec("INSERT INTO schema_version (version) VALUES ($1)", {text(GameStore::kSchemaVersion)})
        .status();
  });
  if (status == PgStatus::Ok) {
    if (from < GameStore::kSchemaVersion) {
      logLine("database moved from schema %lld to %d", static_cast<long long>(from),
              GameStore::kSchemaVersion);
    }
    return true;
  }
  error = from > GameStore::kSchemaVersion
              ? "the database is of a newer server (schema " + text(from) + ")"
              : "cannot set up the tables";
  return false;
}

// A seat as findSeat read it under its row lock, so the stored row cannot be changed by another
// transaction until this one ends.
struct FoundSeat {
  std::int64_t id = 0;
  std::int64_t battleId = 0;
  bool ended = false;
  std::int64_t seatedAt = 0;
  int symbolType = 0;
};

// The player's seat (not a simulated one) in battle `uniqueId`, or, with an empty `uniqueId`,
// the latest with end time `userStartTime`; `found` NotFound when there is none.
PgStatus findSeat(PgConnection& c, const std::string& userId, const std::string& uniqueId,
                  std::int64_t userStartTime, FoundSeat& seat, StoreResult& found) {
  // FOR UPDATE OF s locks the seat and not the battle, so two reports on one seat take turns and
  // the second sees the ended flag the first wrote. By battle ID at most one row can match, as
  // battle_id and user_id are unique together; by end time there may be several, hence the newest.
  PgResult r = uniqueId.empty() ? c.exec(R"sql(
          SELECT s.id, s.battle_id, s.ended, s.seated_at, b.symbol_type
          FROM seats s JOIN battles b ON b.id = s.battle_id
          WHERE s.user_id = $1 AND s.user_start_time = $2 AND s.simulated = 0
          ORDER BY s.id DESC LIMIT 1 FOR UPDATE OF s)sql",
                                         {userId, text(userStartTime)})
                                : c.exec(R"sql(
          SELECT s.id, s.battle_id, s.ended, s.seated_at, b.symbol_type
          FROM seats s JOIN battles b ON b.id = s.battle_id
          WHERE s.user_id = $1 AND b.unique_id = $2 AND s.simulated = 0 FOR UPDATE OF s)sql",
                                         {userId, uniqueId});
  if (!r.ok()) return r.status();
  if (r.rows() == 0) {
    found = StoreResult::NotFound;
    return PgStatus::Ok;
  }
  seat = {r.integer(0, 0), r.integer(0, 1), r.integer(0, 2) != 0, r.integer(0, 3),
          static_cast<int>(r.integer(0, 4))};
  found = StoreResult::Done;
  return PgStatus::Ok;
}

PgStatus standingOf(PgConnection& c, std::int64_t battleId, std::int64_t now, Standing& out) {
  PgResult r = c.exec(R"sql(
      SELECT s.user_id, s.user_name, s.score, s.simulated, s.bot_seed, s.seated_at, b.symbol_type
      FROM seats s JOIN battles b ON b.id = s.battle_id WHERE s.battle_id = $1
      ORDER BY s.id ASC)sql",
                      {text(battleId)});
  if (!r.ok()) return r.status();
  std::vector<SeatRow> seats;
  for (int row = 0; row < r.rows(); ++row) {
    // The seed comes back through a signed BIGINT: a seed of 2^64 - 1 is stored as -1, and the
    // cast restores it.
    seats.push_back({r.text(row, 0), r.text(row, 1), r.integer(row, 2), r.integer(row, 3) != 0,
                     static_cast<std::uint64_t>(r.integer(row, 4)), r.integer(row, 5),
                     static_cast<int>(r.integer(row, 6))});
  }
  out = rankSeats(seats, now);
  return PgStatus::Ok;
}

// Seats simulated players in the free seats of battle `battleId`, as of its opening, under the
// battle's row lock.
PgStatus fillWithBots(PgConnection& c, const BotSettings& bots, std::int64_t battleId) {
  if (!bots.enabled) return PgStatus::Ok;
  PgResult battle =
      c.exec("SELECT unique_id, max_players, opened_at FROM battles WHERE id = $1 FOR UPDATE",
             {text(battleId)});
  if (!battle.ok() || battle.rows() == 0) return battle.status();
  const std::string uniqueId = battle.text(0, 0);
  const std::int64_t maxPlayers = battle.integer(0, 1);
  // Seated as of the opening, whenever this runs: their play starts with the battle.
  const std::int64_t seatedAt = battle.integer(0, 2);
  // A statement of its own, after the lock: at READ COMMITTED it sees the seats that another fill
  // committed while this one waited. Counted in the locking query, they could be missed and the
  // battle overfilled.
  PgResult count = c.exec("SELECT COUNT(*) FROM seats WHERE battle_id = $1", {text(battleId)});
  if (!count.ok()) return count.status();
  std::int64_t seated = count.integer(0, 0);
  if (seated >= maxPlayers) return PgStatus::Ok;
  // Ordinals go on counting past candidates that got no seat. With 4 places and 1 player seated,
  // ordinals 1, 2 and 3 fill the battle; if 2 is turned away, 4 is tried as well. The cap makes 67
  // the last ordinal tried in that case.
  for (int ordinal = static_cast<int>(seated); seated < maxPlayers; ++ordinal) {
    if (ordinal >= maxPlayers + 64) return PgStatus::Failed;
    const std::uint64_t seed = botSeed(uniqueId, ordinal);
    const SimulatedPlayer bot = simulatedPlayer(seed, seatedAt);
    // Adds no row when the simulated user ID belongs to a known player or already sits in this
    // battle; changed() is then 0 and the next ordinal is tried. user_start_time holds the end of
    // play, hence the opening plus the length of a battle.
    PgResult insert =
        c.exec(R"sql(
        INSERT INTO seats (battle_id, user_id, user_name, user_start_time, simulated, bot_seed,
                           seated_at)
        SELECT $1, $2, $3, $4, 1, $5, $6
        WHERE NOT EXISTS (SELECT 1 FROM users WHERE user_id = $2)
        ON CONFLICT (battle_id, user_id) DO NOTHING)sql",
               {text(battleId), bot.userId, bot.userName, text(seatedAt + battle::kBattleSeconds),
                text(static_cast<std::int64_t>(seed)), text(seatedAt)});
    if (!insert.ok()) return insert.status();
    if (insert.changed() == 1) ++seated;
  }
  logLine("battle %s: simulated players fill it", uniqueId.c_str());
  return PgStatus::Ok;
}

}  // namespace

std::unique_ptr<PostgresGameStore> PostgresGameStore::open(const std::string& uri,
                                                           std::string& error, Clock clock,
                                                           BotSettings bots, int poolSize) {
  std::unique_ptr<PgPool> pool = PgPool::open(uri, poolSize, error);
  if (!pool) return nullptr;
  // No store exists until its tables do: on a failed migration the pool is closed with this scope,
  // and error holds the reason.
  if (!migrate(*pool, error)) return nullptr;
  return std::unique_ptr<PostgresGameStore>(
      new PostgresGameStore(std::move(pool), std::move(clock), checkedBotSettings(bots)));
}

PostgresGameStore::PostgresGameStore(std::unique_ptr<PgPool> pool, Clock clock, BotSettings bots)
    : pool_(std::move(pool)), clock_(clock ? std::move(clock) : Clock(systemSeconds)), bots_(bots) {
  std::random_device seed;
  random_.seed((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
}

PostgresGameStore::~PostgresGameStore() = default;

std::string PostgresGameStore::newBattleId() {
  // Transactions run on several threads at once and share random_, which two of them must not
  // advance together.
  std::lock_guard lock(randomMutex_);
  return newUniqueId(random_);
}

// ---- players ----------------------------------------------------------------------------------

StoreResult PostgresGameStore::reportAccount(const AccountReport& report) {
  const std::int64_t now = clock_();
  return storeResultOf(pool_->transact([&](PgConnection& c) {
    // coin and gold replace the old figures, while bought is a sum: with 300 stored, a buyMoney of
    // 100 makes it 400. A run that is retried was rolled back first, so the retry adds nothing
    // twice.
    return c
        .exec(
            R"sql(
        INSERT INTO users (user_id, coin, gold, bought, updated_at) VALUES ($1, $2, $3, $4, $5)
        ON CONFLICT (user_id) DO UPDATE SET coin = excluded.coin, gold = excluded.gold,
          bought = users.bought + excluded.bought, updated_at = excluded.updated_at)sql",
            {report.userId, text(report.coin), text(report.gold), text(report.buyMoney), text(now)})
        .status();
  }));
}

StoreResult PostgresGameStore::reportProfile(const ProfileReport& report) {
  const std::int64_t now = clock_();
  // Sets the profile columns and leaves coin, gold and bought alone; a user first seen here gets
  // their default of 0. This and reportAccount may therefore come in either order.
  return storeResultOf(pool_->transact([&](PgConnection& c) {
    return c
        .exec(R"sql(
        INSERT INTO users (user_id, user_name, user_sex, birth_year, updated_at)
        VALUES ($1, $2, $3, $4, $5)
        ON CONFLICT (user_id) DO UPDATE SET user_name = excluded.user_name,
          user_sex = excluded.user_sex, birth_year = excluded.birth_year,
          updated_at = excluded.updated_at)sql",
              {report.userId, report.userName, text(report.userSex), report.birthYear, text(now)})
        .status();
  }));
}

Outcome<UserTotals> PostgresGameStore::totals(const std::string& userId) {
  StoreResult found = StoreResult::NotFound;
  UserTotals totals;
  const PgStatus status = pool_->transact([&](PgConnection& c) {
    PgResult r =
        c.exec("SELECT coin, gold, bought, user_name FROM users WHERE user_id = $1", {userId});
    if (!r.ok()) return r.status();
    // user_id is the primary key, so there is one row or none; with none, found stays NotFound.
    if (r.rows() == 1) {
      totals = {r.integer(0, 0), r.integer(0, 1), r.integer(0, 2), r.text(0, 3)};
      found = StoreResult::Done;
    }
    return PgStatus::Ok;
  });
  return outcomeOf(status, found, totals);
}

// ---- battles ----------------------------------------------------------------------------------

Outcome<std::string> PostgresGameStore::openBattle(const SeatRequest& request) {
  std::string uniqueId;
  bool seatedNow = false;
  bool tookSimulatedSeat = false;
  const PgStatus status = pool_->transact([&](PgConnection& c) {
    // This run may follow one that was rolled back. Without the reset, that run's seat could be
    // logged although this one found an existing seat.
    seatedNow = false;
    tookSimulatedSeat = false;
    // One kind's seatings one at a time, across every process on this database.
    PgResult lock =
        c.exec("SELECT pg_advisory_xact_lock($1, $2)",
               {text(kSeatingLock), text(request.symbolType * 100 + request.maxPlayers)});
    if (!lock.ok()) return lock.status();

    // The same set-up sent again keeps its seat.
    PgResult same = c.exec(R"sql(
        SELECT b.unique_id FROM seats s JOIN battles b ON b.id = s.battle_id
        WHERE s.user_id = $1 AND s.user_start_time = $2 AND b.symbol_type = $3
          AND b.max_players = $4 AND s.simulated = 0
        ORDER BY s.id DESC LIMIT 1)sql",
                           {request.userId, text(request.userStartTime), text(request.symbolType),
                            text(request.maxPlayers)});
    if (!same.ok()) return same.status();
    if (same.rows() == 1) {
      uniqueId = same.text(0, 0);
      return PgStatus::Ok;
    }

    // Read after the wait for the lock, so the join window and the seat's start are measured from
    // when the seating really goes ahead.
    const std::int64_t now = clock_();
    std::int64_t battleId = 0;
    // A battle can be joined if it is of this kind, was opened within the join window, has a free
    // or simulated seat and has a real player who has not ended. With a window of 30 seconds and
    // now at 1000, openings from 971 to 1000 qualify. A battle the player already sits in is
    // passed over, since a second seat there would break the UNIQUE rule. The lowest id wins.
    PgResult open = c.exec(R"sql(
        SELECT b.id, b.unique_id FROM battles b
        WHERE b.symbol_type = $1 AND b.max_players = $2 AND b.opened_at > $3
          AND b.opened_at <= $4
          AND ((SELECT COUNT(*) FROM seats s WHERE s.battle_id = b.id) < b.max_players
               OR EXISTS (SELECT 1 FROM seats s WHERE s.battle_id = b.id AND s.simulated = 1))
          AND EXISTS (SELECT 1 FROM seats s
                      WHERE s.battle_id = b.id AND s.simulated = 0 AND s.ended = 0)
          AND NOT EXISTS (SELECT 1 FROM seats s WHERE s.battle_id = b.id AND s.user_id = $5)
        ORDER BY b.id LIMIT 1 FOR UPDATE OF b)sql",
                           {text(request.symbolType), text(request.maxPlayers),
                            text(now - joinWindowSeconds(bots_)), text(now), request.userId});
    if (!open.ok()) return open.status();
    tookSimulatedSeat = false;
    if (open.rows() == 1) {
      // Counted again under the battle's lock: a fill or another player may have come first.
      PgResult count = c.exec(
          "SELECT COUNT(*), COALESCE(SUM(s.simulated), 0), MAX(b.max_players) FROM seats s "
          "JOIN battles b ON b.id = s.battle_id WHERE s.battle_id = $1",
          {open.text(0, 0)});
      if (!count.ok()) return count.status();
      // With 4 of 4 seated and 1 of them simulated, free is false but the battle is still taken.
      // With no simulated seat either, battleId stays 0 and a new battle is opened below.
      const bool free = count.integer(0, 0) < count.integer(0, 2);
      if (free || count.integer(0, 1) > 0) {
        battleId = open.integer(0, 0);
        uniqueId = open.text(0, 1);
      }
      if (battleId != 0 && !free) {
        // No seat is free: the simulated player seated last leaves for the real one.
        PgResult leave = c.exec(R"sql(
            DELETE FROM seats WHERE id = (SELECT MAX(id) FROM seats
                                          WHERE battle_id = $1 AND simulated = 1))sql",
                                {text(battleId)});
        if (!leave.ok()) return leave.status();
        if (leave.changed() != 1) return PgStatus::Failed;
        tookSimulatedSeat = true;
      }
    }
    const bool opened = battleId == 0;
    if (opened) {
      // DO NOTHING returns no row when the ID is taken, so battleId stays 0 and the next turn
      // draws another. A plain unique violation would instead abort the whole transaction.
      for (int attempt = 0; attempt < 3 && battleId == 0; ++attempt) {
        uniqueId = newBattleId();
        PgResult insert =
            c.exec(R"sql(
            INSERT INTO battles (unique_id, symbol_type, max_players, opened_at)
            VALUES ($1, $2, $3, $4) ON CONFLICT (unique_id) DO NOTHING RETURNING id)sql",
                   {uniqueId, text(request.symbolType), text(request.maxPlayers), text(now)});
        if (!insert.ok()) return insert.status();
        if (insert.rows() == 1) battleId = insert.integer(0, 0);
      }
      if (battleId == 0) return PgStatus::Failed;
    }
    PgResult seat =
        c.exec(R"sql(
        INSERT INTO seats (battle_id, user_id, user_name, user_start_time, seated_at)
        VALUES ($1, $2, COALESCE((SELECT user_name FROM users WHERE user_id = $2), ''), $3, $4))sql",
               {text(battleId), request.userId, text(request.userStartTime), text(now)});
    if (!seat.ok()) return seat.status();
    seatedNow = true;
    // The fill must follow the player's own seat: in a new battle for 4 it then counts 1 and adds
    // 3, while before it the simulated players would take all 4.
    return opened ? fillWithBots(c, bots_, battleId) : PgStatus::Ok;
  });
  if (status == PgStatus::Ok && seatedNow) {
    logLine("battle %s: %s takes a seat%s", uniqueId.c_str(), request.userId.c_str(),
            tookSimulatedSeat ? " from a simulated player" : "");
  }
  return outcomeOf(status, StoreResult::Done, uniqueId);
}

Outcome<Standing> PostgresGameStore::updateScore(const ScoreReport& report) {
  StoreResult found = StoreResult::NotFound;
  Standing standing;
  const PgStatus status = pool_->transact([&](PgConnection& c) {
    FoundSeat seat;
    PgStatus s = findSeat(c, report.userId, report.uniqueId, report.userStartTime, seat, found);
    if (s != PgStatus::Ok || found != StoreResult::Done) return s;
    const std::int64_t now = clock_();
    // The score is weighed against the time since seating: seated at 1000 and reported at 1030, it
    // must be plausible for 30 seconds. Implausible ends with Ok, so the transaction commits
    // without a change and outcomeOf passes found on. An ended seat skips both the check and the
    // update: its score is final, and the report just reads the standing.
    if (!seat.ended && !plausibleBattleScore(report.score, seat.symbolType, now - seat.seatedAt)) {
      found = StoreResult::Implausible;
      return PgStatus::Ok;
    }
    if (!seat.ended) {
      PgResult update = c.exec("UPDATE seats SET score = $1, user_name = $2 WHERE id = $3",
                               {text(report.score), report.userName, text(seat.id)});
      if (!update.ok()) return update.status();
    }
    // Filled before the ranking, so the standing counts the simulated players just seated.
    s = fillWithBots(c, bots_, seat.battleId);
    if (s != PgStatus::Ok) return s;
    return standingOf(c, seat.battleId, now, standing);
  });
  return outcomeOf(status, found, standing);
}

StoreResult PostgresGameStore::endGame(const CloseReport& report) {
  if (report.uniqueId.empty() && report.userStartTime == 0) return StoreResult::NotFound;
  StoreResult found = StoreResult::NotFound;
  const PgStatus status = pool_->transact([&](PgConnection& c) {
    FoundSeat seat;
    const PgStatus s =
        findSeat(c, report.userId, report.uniqueId, report.userStartTime, seat, found);
    // A seat that has already ended leaves here with found at Done, so closing twice succeeds and
    // keeps the first score.
    if (s != PgStatus::Ok || found != StoreResult::Done || seat.ended) return s;
    if (!plausibleBattleScore(report.score, seat.symbolType, clock_() - seat.seatedAt)) {
      found = StoreResult::Implausible;
      return PgStatus::Ok;
    }
    return c
        .exec("UPDATE seats SET score = $1, ended = 1 WHERE id = $2",
              {text(report.score), text(seat.id)})
        .status();
  });
  return status == PgStatus::Ok ? found : storeResultOf(status);
}

Outcome<Standing> PostgresGameStore::standing(const std::string& uniqueId) {
  StoreResult found = StoreResult::NotFound;
  Standing standing;
  const PgStatus status = pool_->transact([&](PgConnection& c) {
    PgResult battle = c.exec("SELECT id FROM battles WHERE unique_id = $1", {uniqueId});
    if (!battle.ok()) return battle.status();
    if (battle.rows() == 0) return PgStatus::Ok;
    found = StoreResult::Done;
    const std::int64_t battleId = battle.integer(0, 0);
    const std::int64_t now = clock_();
    // Reading a standing can write: free seats are filled first, in the same transaction, so the
    // ranking below sees them taken. With simulated players off or the battle full, nothing is
    // added.
    const PgStatus s = fillWithBots(c, bots_, battleId);
    if (s != PgStatus::Ok) return s;
    return standingOf(c, battleId, now, standing);
  });
  return outcomeOf(status, found, standing);
}

// ---- player keys ------------------------------------------------------------------------------

KeyCheck PostgresGameStore::checkKey(const std::string& userId,
                                     const std::optional<std::string>& key, Binding binding) {
  const std::string digest = key ? keyDigest(*key) : std::string();
  // An empty digest for a key that was sent means hashing failed; it ends here, before it could be
  // stored as the player's digest.
  if (key && digest.empty()) return KeyCheck::Failed;
  KeyCheck check = KeyCheck::Failed;
  bool boundNow = false;
  const PgStatus status = pool_->transact([&](PgConnection& c) {
    boundNow = false;
    if (key && binding == Binding::Allowed) {
      // Insert first, read after: when two requests bring the first key for one user at once, the
      // primary key lets one insert through as Bound. The other waits, changes no row and is
      // compared with the stored digest below. Reading first would let both take the user for
      // unbound.
      PgResult bind = c.exec(R"sql(
          INSERT INTO player_keys (user_id, digest, bound_at) VALUES ($1, $2, $3)
          ON CONFLICT (user_id) DO NOTHING)sql",
                             {userId, digest, text(clock_())});
      if (!bind.ok()) return bind.status();
      if (bind.changed() == 1) {
        boundNow = true;
        check = KeyCheck::Bound;
        return PgStatus::Ok;
      }
    }
    PgResult bound = c.exec("SELECT digest FROM player_keys WHERE user_id = $1", {userId});
    if (!bound.ok()) return bound.status();
    if (bound.rows() == 0) {  // none sent, binding not allowed, or a failed binding
      // With no digest stored, a request without a key is accepted, and one with a key is NotBound
      // where binding is not allowed. The middle case is a row that stopped the insert but was
      // gone by the time of the read.
      check = !key                          ? KeyCheck::Accepted
              : binding == Binding::Allowed ? KeyCheck::Failed
                                            : KeyCheck::NotBound;
    } else {
      // Once a key is bound, a request without one is Refused just like one with a wrong key.
      check = key && sameDigest(bound.text(0, 0), digest) ? KeyCheck::Accepted : KeyCheck::Refused;
    }
    return PgStatus::Ok;
  });
  if (status == PgStatus::Unavailable) return KeyCheck::Unavailable;
  if (status != PgStatus::Ok) return KeyCheck::Failed;
  if (boundNow) logLine("player %s: bound to its key", userId.c_str());
  return check;
}

// ---- what an operator reads ------------------------------------------------------------------

StoreResult PostgresGameStore::ping() {
  // Goes through the pool like other requests, so it also waits for a free connection and reopens
  // a lost one.
  return storeResultOf(
      pool_->transact([](PgConnection& c) { return c.exec("SELECT 1").status(); }));
}

Outcome<StoreCensus> PostgresGameStore::census() {
  StoreCensus counted;
  const PgStatus status = pool_->transact([&](PgConnection& c) {
    // The LEFT JOIN keeps battles without seats and gives one row per seat, hence DISTINCT: a
    // battle with 1 player and 3 simulated ones gives 4 rows, counted as 1, 1 and 3. With no
    // battle in the window SUM is NULL, which COALESCE turns into 0.
    PgResult query = c.exec(R"sql(
        SELECT COUNT(DISTINCT b.id),
               COALESCE(SUM(CASE WHEN s.simulated = 0 THEN 1 ELSE 0 END), 0),
               COALESCE(SUM(CASE WHEN s.simulated <> 0 THEN 1 ELSE 0 END), 0)
        FROM battles b LEFT JOIN seats s ON s.battle_id = b.id WHERE b.opened_at > $1)sql",
                            {std::to_string(clock_() - kCensusSeconds)});
    if (!query.ok()) return query.status();
    counted = {query.integer(0, 0), query.integer(0, 1), query.integer(0, 2)};
    return PgStatus::Ok;
  });
  return outcomeOf(status, StoreResult::Done, counted);
}

std::optional<PoolCounts> PostgresGameStore::poolCounts() const {
  return pool_->counts();
}

}  // namespace gameserver

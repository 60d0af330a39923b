/*
 * Runs SQL through libpq and sorts each outcome into a status that decides what happens next. A
 * caller hands PgPool::transact a function; transact takes an idle connection, makes sure it is
 * up, wraps the function in BEGIN and COMMIT or ROLLBACK, and puts the connection back. Statements
 * return a PgResult, which owns the PGresult and reads its cells as text or integers. The pool's
 * mutex guards the idle list and the waiting count; a borrowed connection belongs to one thread
 * and needs no lock.
 */
#include "Postgres.h"

#include <charconv>
#include <cstring>

#include "GameStore.h"
#include "ServerLog.h"

namespace gameserver {
namespace {

// The order of the tests matters: a lost connection is noticed before the SQLSTATE is read, so an
// error that came with the loss counts as Unavailable and not as a fault in the statement. 40001
// (serialization failure) and 40P01 (deadlock) become Retry, which transact answers with another
// run.
PgStatus statusOf(PGconn* conn, PGresult* result) {
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgStatus::Ok;
  if (PQstatus(conn) == CONNECTION_BAD) return PgStatus::Unavailable;
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (state == nullptr) return PgStatus::Unavailable;  // no answer from the server at all
  if (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0) return PgStatus::Retry;
  // Connection exceptions, and the server shutting down or starting up.
  if (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0) {
    return PgStatus::Unavailable;
  }
  return PgStatus::Failed;
}

void ignoreNotice(void*, const char*) {}

PGconn* connect(const std::string& uri) {
  // A database that does not answer must not hold a request for long.
  const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
  const char* values[] = {uri.c_str(), "3", "tindarels-server", nullptr};
  // The last argument lets dbname hold a whole URI, and since later keywords win, the 3 second
  // timeout replaces one given there. The connection returned may have failed to open;
  // ensureConnected learns that from PQstatus.
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  // Notices ("already exists, skipping") are not faults; libpq would print them on stderr.
  PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
  return conn;
}

}  // namespace

// ---- results ----------------------------------------------------------------------------------

PgResult& PgResult::operator=(PgResult&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = other.result_;
    status_ = other.status_;
    other.result_ = nullptr;
    other.status_ = PgStatus::Failed;
  }
  return *this;
}

PgResult::~PgResult() {
  PQclear(result_);
}

int PgResult::rows() const {
  return result_ ? PQntuples(result_) : 0;
}

int PgResult::changed() const {
  if (!result_) return 0;
  const char* n = PQcmdTuples(result_);
  int count = 0;
  std::from_chars(n, n + std::strlen(n), count);
  return count;
}

std::string PgResult::text(int row, int column) const {
  if (!result_ || row >= rows() || column >= PQnfields(result_)) return {};
  return std::string(PQgetvalue(result_, row, column),
                     static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

// A NULL, a cell beyond the result or text that is no number reads as 0, because from_chars then
// leaves n alone.
std::int64_t PgResult::integer(int row, int column) const {
  const std::string value = text(row, column);
  std::int64_t n = 0;
  std::from_chars(value.data(), value.data() + value.size(), n);
  return n;
}

// ---- connections ------------------------------------------------------------------------------

PgConnection::~PgConnection() {
  PQfinish(conn_);
}

PgResult PgConnection::exec(const char* sql,
                            const std::vector<std::optional<std::string>>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers lead into params, which outlives the call; a null pointer is how libpq takes SQL
  // NULL.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* result = PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0);
  const PgStatus status = statusOf(conn_, result);
  if (status == PgStatus::Failed) logFault("database: %s", PQerrorMessage(conn_));
  return PgResult(result, status);
}

PgResult PgConnection::script(const char* sql) {
  PGresult* result = PQexec(conn_, sql);
  const PgStatus status = statusOf(conn_, result);
  if (status == PgStatus::Failed) logFault("database: %s", PQerrorMessage(conn_));
  return PgResult(result, status);
}

bool PgConnection::ensureConnected() {
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastFailedTry_ < std::chrono::seconds(1)) return false;
  PQreset(conn_);
  if (PQstatus(conn_) == CONNECTION_OK) {
    if (reconnects_) ++*reconnects_;
    return true;
  }
  lastFailedTry_ = now;
  return false;
}

std::string PgConnection::lastError() const {
  return PQerrorMessage(conn_);
}

// ---- the pool ---------------------------------------------------------------------------------

std::unique_ptr<PgPool> PgPool::open(const std::string& uri, int size, std::string& error) {
  std::unique_ptr<PgPool> pool(new PgPool());
  for (int i = 0; i < std::max(1, size); ++i) {
    auto connection = std::make_unique<PgConnection>(connect(uri), &pool->reconnects_);
    // Only the first connection must open. The others may fail here and are tried again by
    // ensureConnected when transact takes them.
    if (i == 0 && !connection->ensureConnected()) {
      error = connection->lastError();
      while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
      return nullptr;
    }
    pool->idle_.push_back(std::move(connection));
  }
  pool->size_ = static_cast<int>(pool->idle_.size());
  return pool;
}

PgPool::~PgPool() = default;

PgStatus PgPool::transact(const std::function<PgStatus(PgConnection&)>& work) {
  std::unique_ptr<PgConnection> c;
  {
    std::unique_lock lock(mutex_);
    ++waiting_;
    freed_.wait(lock, [this] { return !idle_.empty(); });
    --waiting_;
    c = std::move(idle_.back());
    idle_.pop_back();
  }
  PgStatus result = PgStatus::Failed;
  // Five runs in all, the restart after a lost idle connection included. A connection lost in work
  // or at COMMIT ends the loop: the commit may already have taken effect, and a second run could
  // apply the work twice.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!c->ensureConnected()) {
      result = PgStatus::Unavailable;
      break;
    }
    result = c->exec("BEGIN ISOLATION LEVEL READ COMMITTED").status();
    // A connection idle while the database restarted learns only now that it is gone: nothing
    // was done on it yet, so connect again and start over once.
    if (result == PgStatus::Unavailable && attempt == 0) continue;
    if (result == PgStatus::Ok) {
      // work must hand back the status of a failed statement: PostgreSQL answers COMMIT in a
      // failed transaction with a rollback and no error, which would read as Ok here.
      result = work(*c);
      if (result == PgStatus::Ok) {
        result = c->exec("COMMIT").status();
      } else {
        c->exec("ROLLBACK");
      }
    }
    if (result != PgStatus::Retry) break;
  }
  // Still Retry after the last run: reported as Failed, so transact never returns Retry.
  if (result == PgStatus::Retry) result = PgStatus::Failed;
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
  }
  freed_.notify_one();
  return result;
}

PoolCounts PgPool::counts() const {
  std::lock_guard lock(mutex_);
  return {size_ - static_cast<int>(idle_.size()), waiting_, reconnects_.load()};
}

std::string describeConnection(const std::string& uri) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  if (options == nullptr) {
    PQfreemem(error);
    return "PostgreSQL (unreadable connection string)";
  }
  std::string text = "PostgreSQL";
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr || *o->val == '\0') continue;
    // A list of what may be shown, so an option outside it, the password among them, is left out.
    for (const char* shown : {"host", "hostaddr", "port", "dbname", "user"}) {
      if (std::strcmp(o->keyword, shown) == 0) text += std::string(" ") + shown + "=" + o->val;
    }
  }
  PQconninfoFree(options);
  return text;
}

bool isPostgresUri(const std::string& path) {
  return path.rfind("postgresql://", 0) == 0 || path.rfind("postgres://", 0) == 0;
}

}  // namespace gameserver

/*
 * Wraps a SQLite connection, its prepared statements and its transactions in objects that release
 * them on destruction. Failures are logged where they happen and come back as return values. A
 * Statement remembers its first failure, so a chain of binds needs checking only once, at step()
 * or run(). Statements and transactions refer to their Database and must be gone before it.
 */
#include "Sqlite.h"

#include <sqlite3.h>

#include <climits>

#include "ServerLog.h"

namespace gameserver {

std::unique_ptr<Database> Database::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. It holds the reason, so that is
    // copied before the close, which does nothing on null.
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  // Another process on the same file (a second server, the sqlite3 shell) waits its turn.
  sqlite3_busy_timeout(db, 2000);
  return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() {
  // With a statement not yet finalized, sqlite3_close refuses and the connection stays open.
  sqlite3_close(db_);
}

bool Database::execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  logFault("database: %s", message ? message : sqlite3_errmsg(db_));
  sqlite3_free(message);
  return false;
}

std::string Database::lastError() const {
  return sqlite3_errmsg(db_);
}

int Database::changes() const {
  return sqlite3_changes(db_);
}

std::int64_t Database::lastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

Statement::Statement(Database& db, std::string_view sql) : db_(db) {
  if (sql.size() > INT_MAX) return;
  // Text with nothing to run, such as a lone comment, prepares without error but gives a null
  // statement, so that counts as failure too.
  ok_ = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_,
                           nullptr) == SQLITE_OK &&
        stmt_ != nullptr;
  if (!ok_) logFault("database: cannot prepare a statement: %s", db.lastError().c_str());
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

// Parameters count from 1, the columns of integer() and text() from 0.
Statement& Statement::bind(int index, std::int64_t value) {
  if (ok_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
    logFault("database: cannot bind parameter %d: %s", index, db_.lastError().c_str());
    ok_ = false;
  }
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  if (ok_ && (text.size() > INT_MAX ||
              sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT) != SQLITE_OK)) {
    logFault("database: cannot bind parameter %d: %s", index, db_.lastError().c_str());
    ok_ = false;
  }
  return *this;
}

// Stop at Done: SQLite would start the statement over on a further step.
Statement::Step Statement::step() {
  if (!ok_) return Step::Error;
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return Step::Row;
    case SQLITE_DONE:
      return Step::Done;
    default:
      logFault("database: %s", db_.lastError().c_str());
      ok_ = false;
      return Step::Error;
  }
}

bool Statement::run() {
  Step s = Step::Row;
  // Rows are passed over; only reaching the end counts as success.
  while ((s = step()) == Step::Row) {
  }
  return s == Step::Done;
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const {
  // Text first, then its size: the first call may convert the value, and the size is that of the
  // converted text. SQL NULL gives an empty string.
  const unsigned char* bytes = sqlite3_column_text(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  if (bytes == nullptr || size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

Transaction::Transaction(Database& db) : db_(db) {
  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
  // not halfway, after reads the transaction has relied on.
  open_ = db_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (open_) db_.execute("ROLLBACK");
}

bool Transaction::commit() {
  if (!open_) return false;
  // Cleared first so the destructor does not roll back again. A COMMIT that fails, for instance on
  // a busy file, can leave the transaction open, hence the ROLLBACK below.
  open_ = false;
  if (db_.execute("COMMIT")) return true;
  db_.execute("ROLLBACK");
  return false;
}

}  // namespace gameserver

#pragma once
// A thin owner of libpq connections: a fixed pool per process, statements with $n parameters,
// and transactions that are retried when PostgreSQL reports a serialization failure or a
// deadlock.
//
// Values only ever reach SQL as parameters (PQexecParams): statements are fixed texts, so a value
// can never change what a statement does. Nothing here throws.

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

struct PoolCounts;  // GameStore.h

// How a statement or transaction ended.
enum class PgStatus {
  Ok,
  Retry,        // serialization failure or deadlock: the transaction may be run again
  Unavailable,  // the connection is gone (the database is down or restarting)
  Failed,       // anything else: a fault in the statement or the data
};

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* result, PgStatus status) : result_(result), status_(status) {}
  PgResult(PgResult&& other) noexcept { *this = std::move(other); }
  PgResult& operator=(PgResult&& other) noexcept;
  ~PgResult();
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  PgStatus status() const { return status_; }
  bool ok() const { return status_ == PgStatus::Ok; }
  int rows() const;
  // Rows changed by an INSERT, UPDATE or DELETE.
  int changed() const;
  std::string text(int row, int column) const;
  std::int64_t integer(int row, int column) const;

 private:
  PGresult* result_ = nullptr;
  PgStatus status_ = PgStatus::Failed;
};

// One connection, used by one thread at a time.
class PgConnection {
 public:
  // `reconnects`, when given, counts the times this connection is opened again after a loss.
  explicit PgConnection(PGconn* conn, std::atomic<std::uint64_t>* reconnects = nullptr)
      : conn_(conn), reconnects_(reconnects) {}
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs `sql` with text parameters $1, $2, ... (nullopt is NULL).
  PgResult exec(const char* sql, const std::vector<std::optional<std::string>>& params = {});
  // Runs statements that take no values, several at once (the schema).
  PgResult script(const char* sql);
  // Reconnects if the connection was lost. False while the database cannot be reached; after a
  // failed try the next comes only a second later, so requests meanwhile fail at once instead
  // of each waiting for a connection timeout.
  bool ensureConnected();
  std::string lastError() const;

 private:
  PGconn* conn_;
  std::atomic<std::uint64_t>* reconnects_;
  std::chrono::steady_clock::time_point lastFailedTry_{};
};

class PgPool {
 public:
  // Opens `size` connections to `uri` (any libpq connection string or URI). Null with the
  // reason in `error` when the first cannot be opened.
  static std::unique_ptr<PgPool> open(const std::string& uri, int size, std::string& error);
  ~PgPool();

  // Runs `work` as one transaction on a free connection (waiting for one), BEGIN ... COMMIT at
  // READ COMMITTED, again from the start (up to five times) while PostgreSQL answers Retry.
  // `work` returns Ok to commit; anything else rolls back and is returned.
  PgStatus transact(const std::function<PgStatus(PgConnection&)>& work);

  // Connections in use, transactions waiting for one, reconnections so far.
  PoolCounts counts() const;

 private:
  PgPool() = default;
  mutable std::mutex mutex_;
  int size_ = 0;
  int waiting_ = 0;
  std::atomic<std::uint64_t> reconnects_{0};
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
};

// What a connection string may show in a log: host, port, database and user, never a password.
std::string describeConnection(const std::string& uri);

bool isPostgresUri(const std::string& path);

}  // namespace gameserver

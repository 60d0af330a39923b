#pragma once
// A thin owner of an SQLite connection and its prepared statements.
//
// Values only ever reach SQL through bind(): statements are fixed texts with "?" parameters, so a
// value can never change what a statement does. Failures never throw; they make ok() false, give
// Step::Error and leave the reason in the connection's lastError().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class Database {
 public:
  // Opens (creating it if need be) the database at `path`; ":memory:" gives a private one.
  // Null with the reason in `error` when it cannot be opened.
  static std::unique_ptr<Database> open(const std::string& path, std::string& error);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements that take no values (the schema, transaction control).
  bool execute(const char* sql);
  std::string lastError() const;
  // Rows changed by the last statement, and the row id of the last insert.
  int changes() const;
  std::int64_t lastInsertId() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

class Statement {
 public:
  enum class Step { Row, Done, Error };

  Statement(Database& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQL.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view text);

  // False once preparing or binding failed; step() then gives Error without running.
  bool ok() const { return ok_; }
  Step step();
  // Steps to the end: true when the statement ran through without error.
  bool run();

  // Columns of the current row, counting from 0.
  std::int64_t integer(int column) const;
  std::string text(int column) const;

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

// BEGIN IMMEDIATE now, ROLLBACK when it goes without commit(): a request's reads and writes are
// one unit, so two players can never take the last seat of a battle together.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return open_; }
  bool commit();

 private:
  Database& db_;
  bool open_ = false;
};

}  // namespace gameserver

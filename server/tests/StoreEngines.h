#pragma once
// The store suite runs against every engine: the same calls must give the same answers on
// SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <string>

#include "PostgresServer.h"

namespace servertest {

enum class Engine { Sqlite, Postgres };

// A fresh empty database of `engine`: a private SQLite one, or a new database on the test
// process's own PostgreSQL server.
inline std::string freshDatabase(Engine engine) {
  if (engine == Engine::Sqlite) return ":memory:";
  PostgresServer& server = sharedPostgres();
  EXPECT_TRUE(server.ok()) << server.error();
  const std::string uri = server.newDatabase();
  EXPECT_FALSE(uri.empty()) << "cannot create a database";
  return uri;
}

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// The in-process server over a fresh database of the engine the test's parameter names.
class EngineServerTest : public ServerTest, public ::testing::WithParamInterface<Engine> {
 protected:
  std::string newDatabase() override {
    return GetParam() == Engine::Sqlite ? ServerTest::newDatabase() : freshDatabase(GetParam());
  }
};

}  // namespace servertest

#define TINDARELS_ON_EVERY_ENGINE(Suite)                                               \
  INSTANTIATE_TEST_SUITE_P(                                                            \
      Engines, Suite,                                                                  \
      ::testing::Values(::servertest::Engine::Sqlite, ::servertest::Engine::Postgres), \
      ::servertest::engineName)

#pragma once
// The real server on a free 127.0.0.1 port, in-process, over a database in a temporary folder,
// with a clock the test moves; and the game's own HTTP client to talk to it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Advertising.h"
#include "GameServer.h"
#include "GameStore.h"
#include "ServerLog.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"

namespace servertest {

// A folder of its own, removed with everything in it.
class TempFolder {
 public:
  // Under `base`, by default the system's temporary folder.
  explicit TempFolder(std::filesystem::path base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "tindarels-server-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    EXPECT_FALSE(path_.empty());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline constexpr std::int64_t kStart = 1'700'000'000;

class ServerTest : public ::testing::Test {
 protected:
  ServerTest() {
    engine::setLogToStderr(false);
    gameserver::setLogEnabled(false);
  }
  ~ServerTest() override { stopServer(); }

  void SetUp() override { startServer(); }

  // The database a test's server keeps its battles in; one per test, the same across restarts.
  virtual std::string newDatabase() { return folder_.file("game.db"); }

  // Starts (or starts again) the server over the fixture's database.
  void startServer(const std::string& advertisingDir = {}) {
    stopServer();
    client_ = std::make_unique<engine::HttpClient>();
    if (database_.empty()) database_ = newDatabase();
    std::string error;
    store_ = gameserver::GameStore::open(
        database_, error, [this] { return now_.load(); }, bots_);
    ASSERT_NE(store_, nullptr) << error;
    advertising_ = std::make_unique<gameserver::Advertising>(advertisingDir);
    server_ = std::make_unique<gameserver::GameServer>(*store_, *advertising_, limits_);
    const std::optional<int> port = server_->bind("127.0.0.1", 0);
    ASSERT_TRUE(port);
    base_ = "http://127.0.0.1:" + std::to_string(*port);
    thread_ = std::thread([this] { server_->run(); });
    while (!server_->isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The client goes first: a connection it keeps open would hold a server thread until the
  // keep-alive timeout.
  void stopServer() {
    client_.reset();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    advertising_.reset();
    store_.reset();
  }

  // One GET through the game's client; the reply as the game's handlers receive it.
  engine::HttpResponse fetch(const std::string& url) {
    std::optional<engine::HttpResponse> reply;
    engine::HttpRequest request;
    request.url = url;
    request.tag = "db response";
    request.onResponse = [&reply](const engine::HttpResponse& r) { reply = r; };
    EXPECT_NE(client_, nullptr) << "the server was not started";
    if (!client_) return {};
    client_->send(std::move(request));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reply && std::chrono::steady_clock::now() < deadline) {
      client_->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(reply) << "no reply to " << url;
    return reply.value_or(engine::HttpResponse{});
  }

  std::string body(const engine::HttpResponse& r) { return {r.body.begin(), r.body.end()}; }

  TempFolder folder_;
  std::string database_;
  std::atomic<std::int64_t> now_{kStart};
  // Real players only, unless a test seats simulated ones (set before startServer()).
  gameserver::BotSettings bots_{false, 5};
  gameserver::HttpLimits limits_;
  std::unique_ptr<gameserver::GameStore> store_;
  std::unique_ptr<gameserver::Advertising> advertising_;
  std::unique_ptr<gameserver::GameServer> server_;
  std::thread thread_;
  std::string base_;
  std::unique_ptr<engine::HttpClient> client_;
};

}  // namespace servertest

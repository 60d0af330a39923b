/*
 * Runs a GameServer on a thread of its own and lets other threads follow it through atomics and
 * one mutex. start() launches serve(), which opens the store, binds, publishes server_ under the
 * lock, then announces the port and blocks in run(). stop() raises stopAsked_ and polls until it
 * can stop the published server or done_ is set, then joins.
 */
#include "EmbeddedServer.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Advertising.h"
#include "GameServer.h"
#include "ServerLog.h"

namespace gameserver {

EmbeddedServer::EmbeddedServer(EmbeddedServerOptions options) : options_(std::move(options)) {}

EmbeddedServer::~EmbeddedServer() {
  stop();
}

void EmbeddedServer::start() {
  State expected = State::NotStarted;
  // The exchange succeeds only from NotStarted, so of several callers just one creates the thread.
  if (!state_.compare_exchange_strong(expected, State::Starting)) return;
  try {
    thread_ = std::thread([this] { serve(); });
  } catch (const std::system_error& e) {
    fail(std::string("cannot start the server thread: ") + e.what());
    done_ = true;
  }
}

void EmbeddedServer::stop() {
  stopAsked_ = true;
  if (!thread_.joinable()) return;
  // A stop asked before the server has begun to serve would be lost, so wait until it serves (and
  // stop it then) or until the thread has ended by itself.
  while (!done_) {
    {
      std::lock_guard lock(mutex_);
      if (server_ != nullptr && server_->isRunning()) {
        server_->stop();
        break;
      }
    }
    // Slept with the lock released, so that serve() can take it to publish or clear server_.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  thread_.join();
}

std::optional<int> EmbeddedServer::port() const {
  if (state_ != State::Listening) return std::nullopt;
  return port_.load();
}

std::string EmbeddedServer::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void EmbeddedServer::fail(std::string why) {
  logFault("embedded server: %s", why.c_str());
  {
    // The text is stored before state_ turns to Failed, so whoever sees Failed finds the reason.
    std::lock_guard lock(mutex_);
    failure_ = std::move(why);
  }
  state_ = State::Failed;
}

void EmbeddedServer::serve() {
  const std::filesystem::path dbPath(options_.databasePath);
  if (dbPath.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(dbPath.parent_path(), ec);
    if (ec) {
      fail("cannot create " + dbPath.parent_path().string() + ": " + ec.message());
      done_ = true;
      return;
    }
  }
  std::string error;
  std::unique_ptr<GameStore> store =
      GameStore::open(options_.databasePath, error, options_.clock, options_.bots);
  if (!store) {
    fail("cannot open the database " + options_.databasePath + ": " + error);
    done_ = true;
    return;
  }
  const Advertising advertising(options_.advertisingDir);
  GameServer server(*store, advertising);
  const std::optional<int> port = server.bind("127.0.0.1", 0);
  if (!port) {
    fail("cannot listen on 127.0.0.1");
    done_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // A stop asked during opening or binding ends the thread here, before run() could block.
    if (stopAsked_) {
      state_ = State::Stopped;
      done_ = true;
      return;
    }
    server_ = &server;
  }
  // Set before Listening, so port() cannot return the initial 0.
  port_ = *port;
  state_ = State::Listening;
  const bool served = server.run();
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock before the local server is destroyed, so stop() cannot call into a
    // dead object.
    server_ = nullptr;
  }
  if (!served && !stopAsked_) {
    fail("the server stopped serving");
  } else {
    state_ = State::Stopped;
  }
  done_ = true;
}

}  // namespace gameserver

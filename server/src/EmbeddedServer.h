#pragma once
// The server run inside another program (the game) on a thread of its own: the same store,
// rules and endpoints as tindarels-server, listening on a free port of 127.0.0.1 only.
//
// start() returns at once; the thread opens the database (creating its folder), binds and
// serves. The owner asks state() and port() whenever it likes (any thread) to learn when the
// server listens or that it could not start. Destroying the object (or stop()) stops the server
// and joins its thread, also when it is still starting; it never leaves the thread running.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "GameStore.h"

namespace gameserver {

class GameServer;

struct EmbeddedServerOptions {
  std::string databasePath;    // its folder is created when missing
  std::string advertisingDir;  // empty: the built-in advertisement
  Clock clock;                 // the owner's time, read from the server's threads; empty: system
  BotSettings bots;            // simulated opponents
};

class EmbeddedServer {
 public:
  enum class State { NotStarted, Starting, Listening, Failed, Stopped };

  explicit EmbeddedServer(EmbeddedServerOptions options);
  ~EmbeddedServer();
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  // Starts the thread once; later calls do nothing.
  void start();
  // Stops serving and waits for the thread. Safe to call more than once.
  void stop();

  State state() const { return state_.load(); }
  // The port it listens on, once Listening.
  std::optional<int> port() const;
  // Why it failed, once Failed.
  std::string failure() const;

 private:
  void serve();
  void fail(std::string why);

  EmbeddedServerOptions options_;
  std::atomic<State> state_{State::NotStarted};
  std::atomic<int> port_{0};
  std::atomic<bool> stopAsked_{false};
  std::atomic<bool> done_{false};  // the thread has nothing more to do
  mutable std::mutex mutex_;       // guards failure_ and server_
  std::string failure_;
  GameServer* server_ = nullptr;
  std::thread thread_;
};

}  // namespace gameserver

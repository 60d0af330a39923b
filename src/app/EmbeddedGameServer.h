#pragma once
// The game server and advertising server inside the game, for the settings that name them
// "embedded" (the default): the standalone server's core on a thread of the game's process, on a
// free port of 127.0.0.1, its database "tindarels-server.db" in the data folder, its time the
// game's clock.
//
// The first frame never waits for it. While it starts, the settings the scenes read hold an empty
// address for it, so their requests are relative and the HTTP client holds them; once it listens
// they point at it and the held requests go out. A server that cannot start is logged, and its
// requests fail as they would with a server that cannot be reached.
//
// Main thread only. Destroying it stops the server and waits for its thread; destroy the HTTP
// client first, so no idle connection keeps the server's workers waiting.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/Settings.h"

namespace engine {
class Clock;
class HttpClient;
}  // namespace engine
namespace gameserver {
class EmbeddedServer;
class InProcessServer;
}  // namespace gameserver

namespace app {

inline constexpr std::string_view kEmbeddedDatabaseFileName = "tindarels-server.db";

// How the game reaches the server inside it.
//   Socket: on a thread of its own, on a free port of 127.0.0.1 (the desktop).
//   InProcess: answering on the main thread inside the HTTP client's poll, with no socket and no
//     thread (a web page), under the address kInProcessAddress; it is ready at start().
enum class ServerTransport { Socket, InProcess };
inline constexpr std::string_view kInProcessAddress = "http://in-process.invalid";

class EmbeddedGameServer {
 public:
  // `live` is the settings object the scenes read; it must outlive this. `clock` is read from the
  // server's threads and must outlive this too. Nothing starts here. While it lives, the server's
  // log lines go into the game's log ("tindarels-server: ..."): a line per request as trace, its
  // events as info, its faults as warnings. `assetsPath` is the art's search path (folders
  // separated by ':'): the first folder holding the advertising picture serves the more-games
  // screen's files; without one the server's built-in advertisement is served.
  EmbeddedGameServer(Settings& live, const std::string& dataDir, const engine::Clock& clock,
                     const std::string& assetsPath = {},
                     ServerTransport transport = ServerTransport::Socket);
  ~EmbeddedGameServer();
  EmbeddedGameServer(const EmbeddedGameServer&) = delete;
  EmbeddedGameServer& operator=(const EmbeddedGameServer&) = delete;

  // True when a setting names the embedded server.
  bool wanted() const { return wantsGame_ || wantsAds_; }

  // Starts the server when wanted; `http` holds relative requests until it listens.
  void start(engine::HttpClient& http);
  // Once a frame: when the server has come up (or failed), tells the settings and `http`.
  void poll(engine::HttpClient& http);

  // Waits, at most `bound`, until the server listens or has failed, and tells the settings and
  // `http` (as poll). Only for a start whose first scene must reach the server while it is being
  // built (the more-games screen downloads its picture then).
  void awaitStart(engine::HttpClient& http, std::chrono::milliseconds bound);

  // "http://127.0.0.1:PORT" once it listens.
  const std::optional<std::string>& address() const { return address_; }

 private:
  Settings& live_;
  bool wantsGame_ = false;
  bool wantsAds_ = false;
  bool settled_ = false;  // listening or failed has been passed on
  std::optional<std::string> address_;
  std::unique_ptr<gameserver::EmbeddedServer> server_;
  std::unique_ptr<gameserver::InProcessServer> inProcess_;
};

}  // namespace app

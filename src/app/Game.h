#pragma once
// The running game: settings in, a window or a headless screen, the
// director, the services, the first scene, and the frame loop (with a script
// of timed input for headless runs).

#include <functional>
#include <memory>
#include <optional>

#include "app/EmbeddedGameServer.h"
#include "app/Settings.h"

namespace engine {
class Backend;
}
namespace host {
class Host;
}

namespace app {

// What the game runs on: the screen and input, the host services, and how the game server inside
// the game is reached.
struct Platform {
  std::unique_ptr<engine::Backend> backend;  // null: no screen to run on (exit code 1)
  std::unique_ptr<host::Host> host;
  // The store completes purchase `index` now, as a script's purchase line asks.
  std::function<void(int index)> completePurchase;
  ServerTransport serverTransport = ServerTransport::Socket;
};

// A window, or a headless screen with --headless; the desktop host. Without a display the
// backend is null and the way to run headless is printed.
Platform desktopPlatform(const Settings& settings);

// The game from its start to its end, one frame per call, for a platform whose own loop calls the
// game (a web page calls it once per animation frame).
class GameSession {
 public:
  // Starts the game: data folder, script, director, services, the first scene.
  GameSession(const Settings& settings, Platform platform);
  // Ends the game as finish() does, unless that has run.
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The exit code (as runGame's) when the game could not start; nothing when it runs.
  std::optional<int> startFailure() const;
  // True when frames should keep real time (a window); false when they may run flat out.
  bool realTime() const;
  double frameInterval() const;

  // Runs one frame (the script's events, the director's step, the script's screenshots). False
  // once the game should end: then finish().
  bool frame();
  // The save point of the game's end, the game going on: every live scene saves what it holds
  // and the ledger reaches the disk. A page calls it when it is hidden or closed.
  void save();
  // The game left the screen (timers, actions and music halt) or came back.
  void pause(bool background);
  // Ends the game: the last screenshot, the save point, the scenes go. The exit code.
  int finish();

 private:
  struct State;
  std::optional<int> start();
  std::unique_ptr<State> state_;
};

// Returns the process exit code: 0 when the run ends normally (window
// closed, exit confirmed, frame count or script done), 1 on a fault (no
// screen, no first scene, a screenshot that cannot be written), 2 for a bad
// script, 3 when another game is using the data folder (DataFolderLock.h).
int runGame(const Settings& settings);

}  // namespace app

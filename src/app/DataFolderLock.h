#pragma once
// One game per data folder.
//
// Two games on one folder undo each other's saves, and the purchase read-back of one takes the
// other's saved gold for a purchase, so a second game must not run on a folder one already uses.
// The first game holds an exclusive lock on "tindarels.lock" in the folder while it runs; the
// kernel releases it when the process ends in any way, a crash or a kill included, so a game that
// died never keeps the next one out.

#include <string>
#include <string_view>

#include "app/Settings.h"

namespace app {

// Exit code of a game that found its data folder in use by another game.
inline constexpr int kExitDataFolderInUse = 3;

class DataFolderLock {
 public:
  static constexpr std::string_view kFileName = "tindarels.lock";

  enum class Outcome {
    Held,      // this process has the folder until the lock goes
    InUse,     // another game holds it: this one must not run
    Unlocked,  // no lock file could be opened (logged); the game runs without the lock
  };

  // Takes the lock at once, without waiting. `dataDir` ends with '/'.
  explicit DataFolderLock(const std::string& dataDir);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  Outcome outcome() const { return outcome_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::Unlocked;
};

// Tells the player that another game uses the folder, and returns kExitDataFolderInUse. Always a
// log line and the text on standard error; in a window (not headless) also a message box, shown
// until it is dismissed or the window is closed.
int refuseDataFolderInUse(const Settings& settings);

}  // namespace app

#pragma once
// One game per data folder.
//
// Two games on one folder undo each other's saves, and the purchase read-back of one takes the
// other's saved gold for a purchase, so a second game must not run on a folder one already uses.
// The first game holds an exclusive lock on the folder itself while it runs, so no file in it can
// be deleted or swapped out from under the lock; the kernel releases it when the process ends in
// any way, a crash or a kill included, so a game that died never keeps the next one out. A lock
// that cannot be taken at all counts as another game's: the game does not run without one.

#include <string>
#include <string_view>

#include "app/Settings.h"

namespace app {

// Exit code of a game that found its data folder in use by another game.
inline constexpr int kExitDataFolderInUse = 3;

class DataFolderLock {
 public:
  enum class Outcome {
    Held,   // this process has the folder until the lock goes
    InUse,  // another game holds it, or it cannot be locked (logged): this one must not run
  };

  // Takes the lock at once, without waiting. `dataDir` ends with '/'.
  explicit DataFolderLock(const std::string& dataDir);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  Outcome outcome() const { return outcome_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::InUse;
};

// Tells the player that another game uses the folder, and returns kExitDataFolderInUse. Always a
// log line and the text on standard error; in a window (not headless) also a message box, shown
// until it is dismissed or the window is closed.
int refuseDataFolderInUse(const Settings& settings);

}  // namespace app

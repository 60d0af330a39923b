#pragma once
// The running game: settings in, a window or a headless screen, the
// director, the services, the first scene, and the frame loop (with a script
// of timed input for headless runs).

#include "app/Settings.h"

namespace app {

// Returns the process exit code: 0 when the run ends normally (window
// closed, exit confirmed, frame count or script done), 1 on a fault (no
// screen, no first scene, a screenshot that cannot be written), 2 for a bad
// script, 3 when another game is using the data folder (DataFolderLock.h).
int runGame(const Settings& settings);

}  // namespace app

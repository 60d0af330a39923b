#include "app/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/Director.h"
#include "engine/MessageBox.h"
#include "engine/Node.h"
#include "engine/backend/WindowBackend.h"
#include "engine/io/Log.h"

namespace app {
namespace {

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& dataDir) {
  // Read-only is enough to lock, so a read-only folder is locked as well.
  fd_ = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    engine::logWarning("game: cannot open the data folder %s to lock it (%s)", dataDir.c_str(),
                       errnoText(errno).c_str());
    return;
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      engine::logWarning("game: cannot lock the data folder %s (%s)", dataDir.c_str(),
                         errnoText(errno).c_str());
    }
    ::close(fd_);
    fd_ = -1;
    return;
  }
  outcome_ = Outcome::Held;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

int refuseDataFolderInUse(const Settings& settings) {
  const std::string message = "Another Tindarels game is using the data folder " +
                              settings.dataDir +
                              ". Close it first, or give this one another "
                              "folder with --data-dir.";
  engine::log("game: the data folder %s is in use by another game; not starting",
              settings.dataDir.c_str());
  std::fprintf(stderr, "tindarels: %s\n", message.c_str());
  if (settings.headless) return kExitDataFolderInUse;

  engine::WindowSettings window;
  window.scale = settings.windowScale;
  window.fullscreen = settings.fullscreen;
  std::unique_ptr<engine::WindowBackend> backend = engine::WindowBackend::create(window);
  if (!backend) return kExitDataFolderInUse;
  engine::DirectorSettings directorSettings;
  directorSettings.writableDir = settings.dataDir;
  engine::Director director(std::move(backend), directorSettings);
  director.setShowsMessageBoxes(true);
  // An empty scene gives the director something to run behind the message box.
  director.runWithScene(std::make_shared<engine::Scene>());
  engine::showMessageBox(message, "Tindarels");
  while (!director.isEnding() && !director.messageBoxes().empty()) {
    director.step();
    // About 60 steps a second, without spinning the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return kExitDataFolderInUse;
}

}  // namespace app

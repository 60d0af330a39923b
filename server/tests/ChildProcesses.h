#pragma once
// Processes a test starts (server processes, HAProxy) each leave a pid file while they run:
// "CHILD OWNER STARTED" in a shared folder, STARTED being the child's start time as /proc gives
// it. A test process that is killed cannot stop its children; the next test that starts one
// reaps them: every recorded child whose owner is gone is killed, if it is still the process
// recorded (a pid the system has given to another process since is left alone).

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace servertest {

inline std::filesystem::path childrenFolder() {
  return std::filesystem::temp_directory_path() / "tindarels-test-children";
}

// Field 22 of /proc/PID/stat (ticks since boot); empty when the process is gone.
inline std::string startTimeOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos) return {};
  std::istringstream fields(stat.substr(afterName + 2));  // from field 3, the state
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return field;
}

inline void recordChild(pid_t child) {
  std::error_code ec;
  std::filesystem::create_directories(childrenFolder(), ec);
  std::ofstream(childrenFolder() / std::to_string(child))
      << child << ' ' << ::getpid() << ' ' << startTimeOf(child) << '\n';
}

inline void forgetChild(pid_t child) {
  std::error_code ec;
  std::filesystem::remove(childrenFolder() / std::to_string(child), ec);
}

inline void reapOrphanedChildren() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(childrenFolder(), ec)) {
    std::ifstream in(entry.path());
    pid_t child = 0, owner = 0;
    std::string started;
    if (!(in >> child >> owner >> started)) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // its owner still runs
    if (child > 0 && startTimeOf(child) == started) ::kill(child, SIGKILL);
    std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace servertest

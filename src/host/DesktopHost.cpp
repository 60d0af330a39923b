#include "host/DesktopHost.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "engine/io/Log.h"

extern char** environ;

namespace host {

DesktopHost::~DesktopHost() {
  std::lock_guard lock(threadsMutex_);
  for (std::thread& t : threads_) t.join();
}

void DesktopHost::completePurchaseFromStoreThread(int index, int delayMilliseconds) {
  std::lock_guard lock(threadsMutex_);
  threads_.emplace_back([this, index, delayMilliseconds] {
    if (delayMilliseconds > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
    }
    engine::log("store: purchase of pack %d approved (simulated store)", index);
    reportPurchase(index);
  });
}

HostCall DesktopHost::doStartPurchase(int productIndex) {
  if (!store_.approvesByItself) {
    engine::log("store: purchase of pack %d waits for the script", productIndex);
    return HostCall::Made;
  }
  completePurchaseFromStoreThread(productIndex, store_.approvalMilliseconds);
  return HostCall::Made;
}

HostCall DesktopHost::doOpenUrl(std::string_view url) {
  // Only web links leave the game, and never through a shell: the address is
  // one argument of the opener, whatever characters it holds.
  const bool web = url.starts_with("http://") || url.starts_with("https://");
  if (!web) {
    engine::log("host: no desktop opener for %.*s", static_cast<int>(url.size()), url.data());
    return HostCall::NotProvided;
  }
  std::string address(url);
  char opener[] = "xdg-open";
  char* argv[] = {opener, address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
    engine::log("host: cannot start xdg-open for %s", address.c_str());
    return HostCall::NotProvided;
  }
  // Reap it without waiting on the main thread.
  std::lock_guard lock(threadsMutex_);
  threads_.emplace_back([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  });
  return HostCall::Made;
}

}  // namespace host

#pragma once
// The host of the desktop game: a simulated store, links handed to the
// desktop's opener, no banner.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/Host.h"

namespace host {

struct DesktopStore {
  // In a window the simulated store approves each purchase by itself after a
  // moment; a headless run completes purchases only when its script says so,
  // so that runs stay reproducible.
  bool approvesByItself = true;
  int approvalMilliseconds = 800;
  // Where the store keeps the purchases it approved until the game consumes
  // them, as a phone's store keeps them on its servers: a file outside the
  // game's data folder, so that a full or read-only data folder loses none.
  // Empty: kept in memory, for this run only.
  std::string keptFile;
};

// The page a desktop browser can show for a link the game opens: web links
// as they are, a store link ("market://details?id=PKG") as that store's web
// page for the package. Nothing for any other link, or for a package name
// that is not one (only letters, digits, '_' and '.').
std::optional<std::string> desktopPageFor(std::string_view url);

// The desktop's opener ("xdg-open") as found on PATH; nothing when no
// directory of PATH holds an executable one.
std::optional<std::string> findDesktopOpener();

class DesktopHost final : public Host {
 public:
  explicit DesktopHost(DesktopStore store = {}) : store_(store) {}
  // Waits for the threads still running (a store approval, an opener).
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  HostCall createBanner(int, std::string_view) override { return HostCall::NotProvided; }
  HostCall setBannerAlignment(BannerAlignment) override { return HostCall::NotProvided; }
  HostCall setBannerVisible(bool) override { return HostCall::NotProvided; }
  HostCall loadBanner() override { return HostCall::NotProvided; }

  // The store completes a purchase of pack `index` on a thread of its own
  // (as a phone's store does), now: it keeps it under a new order and reports
  // it.
  void completePurchaseFromStoreThread(int index, int delayMilliseconds = 0);

  void consumePurchase(std::string_view order) override;
  // Reports every kept purchase again, from the calling thread.
  void restorePurchases() override;

  // The orders kept and not consumed yet, oldest first.
  std::vector<StorePurchase> keptPurchases();

  // Threads of purchases and opened links that have not finished yet. The
  // finished ones are joined here and whenever a new one starts, so a long
  // session does not gather them.
  std::size_t threadsKept();

 protected:
  HostCall doStartPurchase(int productIndex) override;
  // A web or store page goes to the desktop's opener as one argument of an
  // argument vector (never through a shell); with no opener the address is
  // shown in a message box for the player to copy.
  HostCall doOpenUrl(std::string_view url) override;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void startWorker(std::function<void()> job);
  void joinFinished();  // threadsMutex_ held

  // With keptMutex_ held: reads the kept file once; writes it whole.
  void loadKept();
  void saveKept();

  DesktopStore store_;
  std::mutex keptMutex_;
  bool keptLoaded_ = false;
  std::uint64_t nextOrder_ = 1;
  std::vector<StorePurchase> kept_;
  std::mutex threadsMutex_;
  std::vector<Worker> workers_;
};

}  // namespace host

#pragma once
// The host of the desktop game: a simulated store, links handed to the
// desktop's opener, no banner.

#include <mutex>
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
};

class DesktopHost final : public Host {
 public:
  explicit DesktopHost(DesktopStore store = {}) : store_(store) {}
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  HostCall createBanner(int, std::string_view) override { return HostCall::NotProvided; }
  HostCall setBannerAlignment(BannerAlignment) override { return HostCall::NotProvided; }
  HostCall setBannerVisible(bool) override { return HostCall::NotProvided; }
  HostCall loadBanner() override { return HostCall::NotProvided; }

  // The store completes a purchase of pack `index` on a thread of its own
  // (as a phone's store does), now.
  void completePurchaseFromStoreThread(int index, int delayMilliseconds = 0);

 protected:
  HostCall doStartPurchase(int productIndex) override;
  HostCall doOpenUrl(std::string_view url) override;

 private:
  DesktopStore store_;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace host

#pragma once
// The host of the game in a web page: links open in a new tab (store links as the store's web
// page, as on the desktop), a simulated store that approves a purchase by itself after a moment
// (or, in a scripted run, when the script says so), no banner. No thread: the store's approval
// comes from the page's event loop, between frames.

#include "host/Host.h"

namespace host {

struct WebStore {
  bool approvesByItself = true;
  int approvalMilliseconds = 800;
};

class WebHost final : public Host {
 public:
  explicit WebHost(WebStore store = {}) : store_(store) {}
  ~WebHost() override;

  HostCall createBanner(int, std::string_view) override { return HostCall::NotProvided; }
  HostCall setBannerAlignment(BannerAlignment) override { return HostCall::NotProvided; }
  HostCall setBannerVisible(bool) override { return HostCall::NotProvided; }
  HostCall loadBanner() override { return HostCall::NotProvided; }

  // The store completes a purchase of pack `index` after `delayMilliseconds` (0: before the next
  // frame).
  void completePurchaseLater(int index, int delayMilliseconds = 0);

 protected:
  HostCall doStartPurchase(int productIndex) override;
  HostCall doOpenUrl(std::string_view url) override;

 private:
  struct Approval;
  WebStore store_;
  Approval* pending_ = nullptr;  // approvals not yet made, cancelled when the host goes
};

}  // namespace host

/*
 * Simulates store approvals with timers of the page and opens links in a new tab. Each approval is
 * a heap node that sits both in the host's pending list and in a timer callback. The callback
 * reports the purchase if the host still exists, and frees the node either way.
 */
#include "host/WebHost.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "engine/io/Log.h"
#include "host/DesktopHost.h"

namespace host {

// One approval on the page's timer, in a list the host can cancel.
struct WebHost::Approval {
  // Null once the host is destroyed.
  WebHost* host;
  int index;
  Approval* next;
};

namespace {

EM_JS(void, web_open_url, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });

}  // namespace

WebHost::~WebHost() {
  // Approvals still on the timer find no host and do nothing.
  for (Approval* a = pending_; a; a = a->next) a->host = nullptr;
}

void WebHost::completePurchaseLater(int index, int delayMilliseconds) {
  auto* approval = new Approval{this, index, pending_};
  pending_ = approval;
  emscripten_async_call(
      [](void* arg) {
        auto* a = static_cast<Approval*>(arg);
        if (WebHost* self = a->host) {
          // Walking by the address of each link lets the head and inner nodes be unlinked alike.
          // This precedes the report, so the list no longer holds the node that is about to be
          // deleted.
          for (Approval** p = &self->pending_; *p; p = &(*p)->next) {
            if (*p == a) {
              *p = a->next;
              break;
            }
          }
          self->reportPurchase(a->index);
        }
        delete a;
      },
      approval, delayMilliseconds);
}

HostCall WebHost::doStartPurchase(int productIndex) {
  if (!store_.approvesByItself) {
    engine::log("store: purchase of pack %d waits for the script", productIndex);
    return HostCall::Made;
  }
  completePurchaseLater(productIndex, store_.approvalMilliseconds);
  return HostCall::Made;
}

HostCall WebHost::doOpenUrl(std::string_view url) {
  // Shares the desktop's link rules, so other schemes and malformed package names open nothing.
  const std::optional<std::string> page = desktopPageFor(url);
  if (!page) {
    engine::logWarning("host: no web page for %.*s", static_cast<int>(url.size()), url.data());
    return HostCall::NotProvided;
  }
  web_open_url(page->c_str());
  return HostCall::Made;
}

}  // namespace host

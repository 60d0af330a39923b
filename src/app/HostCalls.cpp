/*
 * Forwards purchases and links to the host once app::hasServices() holds; a purchase must also
 * find none under way, and the host's answer then picks the log line.
 */
#include "app/HostCalls.h"

#include "app/Services.h"
#include "engine/io/Log.h"
#include "host/Host.h"

namespace app {

void startPackPurchase(int row) {
  if (!app::hasServices()) {
    engine::logWarning("purchase: no host to buy pack %d from", row);
    return;
  }
  if (app::services().host.purchaseUnderWay()) {
    engine::logWarning("purchase: pack %d not started: a purchase is under way", row);
    return;
  }
  switch (app::services().host.startPurchase(row)) {
    case host::HostCall::Made:
      break;
    case host::HostCall::NotProvided:
      engine::logWarning("purchase: this host has no store; pack %d not bought", row);
      break;
    case host::HostCall::Refused:
      engine::logWarning("purchase: no pack %d", row);
      break;
  }
}

bool purchaseUnderWay() {
  // The order of the && matters: services() is reached only when they exist, and without them the
  // answer is false.
  return app::hasServices() && app::services().host.purchaseUnderWay();
}

void openUrl(std::string_view url) {
  if (app::hasServices()) app::services().host.openUrl(url);
}

}  // namespace app

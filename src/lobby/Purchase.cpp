/*
 * Passes the touched row to the host's store and logs each outcome that starts no purchase.
 */
#include "lobby/Purchase.h"

#include "app/Services.h"
#include "engine/io/Log.h"
#include "host/Host.h"

namespace lobby {

void startPackPurchase(int row) {
  if (!app::hasServices()) {
    engine::log("purchase: no host to buy pack %d from", row);
    return;
  }
  // The row is not checked here; a Refused answer is what reports a row without a pack.
  switch (app::services().host.startPurchase(row)) {
    case host::HostCall::Made:
      break;
    case host::HostCall::NotProvided:
      engine::log("purchase: this host has no store; pack %d not bought", row);
      break;
    case host::HostCall::Refused:
      engine::log("purchase: no pack %d", row);
      break;
  }
}

}  // namespace lobby

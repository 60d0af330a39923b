#include "host/Host.h"

#include "engine/io/Log.h"

namespace host {

HostCall Host::startPurchase(int productIndex) {
  if (productIndex < 0 || productIndex >= kProductCount) {
    engine::logWarning("host: purchase of product %d refused (products are 0..%d)", productIndex,
                       kProductCount - 1);
    return HostCall::Refused;
  }
  return doStartPurchase(productIndex);
}

HostCall Host::openUrl(std::string_view url) {
  if (url.empty()) {
    engine::logWarning("host: opening an empty URL refused");
    return HostCall::Refused;
  }
  return doOpenUrl(url);
}

void Host::setPurchaseListener(StorePurchaseListener listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void Host::setPurchaseListener(PurchaseListener listener) {
  if (!listener) return setPurchaseListener(StorePurchaseListener{});
  setPurchaseListener(StorePurchaseListener(
      [listener = std::move(listener)](const StorePurchase& p) { listener(p.productIndex); }));
}

void Host::reportPurchase(const StorePurchase& purchase) {
  const int productIndex = purchase.productIndex;
  // A purchase the store says is complete was paid for: it reaches the game, which saves the
  // record and tells the player even when the index names none of the packs.
  if (productIndex < 0 || productIndex >= kProductCount) {
    engine::logWarning("host: completed purchase of unknown product %d reported to the game",
                       productIndex);
  }
  StorePurchaseListener listener;
  {
    std::lock_guard lock(listenerMutex_);
    listener = listener_;
  }
  if (listener) {
    listener(purchase);
  } else {
    engine::logWarning("host: completed purchase of product %d with no listener", productIndex);
  }
}

}  // namespace host

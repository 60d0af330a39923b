#include "host/Host.h"

#include <algorithm>

#include "engine/io/Log.h"

namespace host {
namespace {

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

HostCall Host::startPurchase(int productIndex) {
  if (productIndex < 0 || productIndex >= kProductCount) {
    engine::logWarning("host: purchase of product %d refused (products are 0..%d)", productIndex,
                       kProductCount - 1);
    return HostCall::Refused;
  }
  const HostCall call = doStartPurchase(productIndex);
  if (call == HostCall::Made) underWaySince_.store(std::max<std::int64_t>(steadyMilliseconds(), 1));
  return call;
}

bool Host::purchaseUnderWay() const {
  const std::int64_t since = underWaySince_.load();
  return since != 0 &&
         steadyMilliseconds() - since <
             std::chrono::duration_cast<std::chrono::milliseconds>(kPurchaseWait).count();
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
  // Only now: the game has credited it and queued its message boxes.
  underWaySince_.store(0);
}

}  // namespace host

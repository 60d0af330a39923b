#pragma once
// The host services around the game: store purchases, opening links, and the
// banner advertisement.
//
// A host may lack any of them. A call the host does not provide is simply not
// made: it reports HostCall::NotProvided and nothing happens. Every call
// returns at once; a purchase completes later, possibly on another thread,
// through the purchase listener.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace host {

enum class HostCall {
  Made,         // handed to the host
  NotProvided,  // the host has no such service; nothing happened
  Refused,      // a bad argument (say a product index outside 0..5); nothing happened
};

enum class BannerAlignment { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

inline constexpr int kProductCount = 6;

// A purchase the store approved. A store that keeps its purchases until the
// game consumes them names each by an order of its own; `restored` marks one
// reported again (restorePurchases) because it was never consumed.
struct StorePurchase {
  std::string order;  // empty: the store keeps no order for it
  int productIndex = 0;
  bool restored = false;
};

// Called with a completed purchase (products 0..5 from a sound store;
// anything else is passed on too, logged), on the thread the store completes
// on: keep it short and hand over to the main thread (the game writes the
// record and raises its flag).
using StorePurchaseListener = std::function<void(const StorePurchase& purchase)>;
using PurchaseListener = std::function<void(int productIndex)>;

class Host {
 public:
  virtual ~Host() = default;

  // Starts the store purchase of product 0..5.
  HostCall startPurchase(int productIndex);
  // From a purchase handed to the store until the store reports it complete, or at most
  // kPurchaseWait after it began (a purchase the player cancels is never reported). Any thread.
  static constexpr std::chrono::seconds kPurchaseWait{30};
  bool purchaseUnderWay() const;
  HostCall openUrl(std::string_view url);

  // The banner: created once with a size code and an ad unit id, then
  // aligned, shown or hidden, and loaded.
  virtual HostCall createBanner(int sizeCode, std::string_view adUnitId) = 0;
  virtual HostCall setBannerAlignment(BannerAlignment alignment) = 0;
  virtual HostCall setBannerVisible(bool visible) = 0;
  virtual HostCall loadBanner() = 0;

  void setPurchaseListener(StorePurchaseListener listener);
  void setPurchaseListener(PurchaseListener listener);

  // The game has credited `order` on disk: the store forgets it. Until then a
  // store that keeps purchases holds it and reports it again at
  // restorePurchases(), so a paid purchase outlives a game that could not save
  // it. Both do nothing on a store that keeps nothing.
  virtual void consumePurchase(std::string_view /*order*/) {}
  virtual void restorePurchases() {}

 protected:
  virtual HostCall doStartPurchase(int productIndex) = 0;
  virtual HostCall doOpenUrl(std::string_view url) = 0;
  // For implementations: reports a completed purchase to the listener, from
  // any thread. An index outside 0..5 is logged and reported all the same.
  void reportPurchase(int productIndex) { reportPurchase(StorePurchase{{}, productIndex, false}); }
  void reportPurchase(const StorePurchase& purchase);
  // For implementations whose store says so: the purchase under way was cancelled or failed.
  void reportPurchaseCancelled() { underWaySince_.store(0); }

 private:
  std::mutex listenerMutex_;
  StorePurchaseListener listener_;
  // When the purchase under way began, steady-clock milliseconds; 0 when none is.
  std::atomic<std::int64_t> underWaySince_{0};
};

// A host that provides nothing (a plain desktop or headless run).
class NullHost final : public Host {
 public:
  HostCall createBanner(int, std::string_view) override { return HostCall::NotProvided; }
  HostCall setBannerAlignment(BannerAlignment) override { return HostCall::NotProvided; }
  HostCall setBannerVisible(bool) override { return HostCall::NotProvided; }
  HostCall loadBanner() override { return HostCall::NotProvided; }

 protected:
  HostCall doStartPurchase(int) override { return HostCall::NotProvided; }
  HostCall doOpenUrl(std::string_view) override { return HostCall::NotProvided; }
};

}  // namespace host

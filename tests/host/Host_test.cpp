/*
 * Tests how a host answers purchase, link and banner calls. An out-of-range product or empty link
 * is Refused; a valid request the host can't serve is NotProvided. ThreadedStore supplies the
 * purchase hook, and its reports reach the listener through reportPurchase.
 */
#include "host/Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using host::HostCall;

TEST(NullHost, ProvidesNothingAndDoesNothing) {
  host::NullHost h;
  EXPECT_EQ(h.startPurchase(0), HostCall::NotProvided);
  EXPECT_EQ(h.openUrl("market://details?id=x"), HostCall::NotProvided);
  EXPECT_EQ(h.createBanner(1, "unit"), HostCall::NotProvided);
  EXPECT_EQ(h.setBannerAlignment(host::BannerAlignment::Bottom), HostCall::NotProvided);
  EXPECT_EQ(h.setBannerVisible(true), HostCall::NotProvided);
  EXPECT_EQ(h.loadBanner(), HostCall::NotProvided);
}

TEST(Host, RefusesProductsOutsideTheSixPacksAndEmptyUrls) {
  host::NullHost h;
  // -1 and 6 lie just outside the valid range 0 to 5, so 5 below gets past the check and meets
  // NullHost's own answer.
  for (int index : {-1, 6, 1000}) EXPECT_EQ(h.startPurchase(index), HostCall::Refused) << index;
  EXPECT_EQ(h.startPurchase(5), HostCall::NotProvided);
  EXPECT_EQ(h.openUrl(""), HostCall::Refused);
}

// A store that completes every purchase on a thread of its own.
class ThreadedStore final : public host::Host {
 public:
  ~ThreadedStore() override {
    // Destroying a joinable std::thread ends the program, and the worker still uses this object.
    if (worker_.joinable()) worker_.join();
  }
  HostCall createBanner(int, std::string_view) override { return HostCall::NotProvided; }
  HostCall setBannerAlignment(host::BannerAlignment) override { return HostCall::NotProvided; }
  HostCall setBannerVisible(bool) override { return HostCall::NotProvided; }
  HostCall loadBanner() override { return HostCall::NotProvided; }
  void completeBogus(int index) { reportPurchase(index); }

 protected:
  HostCall doStartPurchase(int index) override {
    // Assigning over a thread not yet joined would end the program, so each store can start one
    // purchase.
    worker_ = std::thread([this, index] { reportPurchase(index); });
    return HostCall::Made;
  }
  HostCall doOpenUrl(std::string_view) override { return HostCall::NotProvided; }

 private:
  std::thread worker_;
};

TEST(Host, CompletedPurchasesReachTheListenerFromTheStoresThread) {
  ThreadedStore store;
  std::atomic<int> got{-1};
  std::atomic<bool> otherThread{false};
  const auto mainThread = std::this_thread::get_id();
  store.setPurchaseListener([&](int index) {
    // Set before got, because the test's wait ends on got and then reads this flag.
    otherThread = std::this_thread::get_id() != mainThread;
    got = index;
  });
  EXPECT_EQ(store.startPurchase(3), HostCall::Made);
  // Gives up after 2000 sleeps of 1 ms, so a lost report fails instead of hanging.
  for (int i = 0; i < 2000 && got < 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(got, 3);
  EXPECT_TRUE(otherThread);
  got = -1;
  // A store reporting a product that does not exist: the game still hears of it (it saves the
  // record and tells the player; nothing is credited).
  store.completeBogus(9);
  EXPECT_EQ(got, 9);
}

}  // namespace

#include "app/PurchaseCompletion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/Globals.h"
#include "app/MessageQueue.h"
#include "engine/io/Log.h"
#include "records/FileOperation.h"

namespace {

namespace fs = std::filesystem;

class PurchaseCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (fs::temp_directory_path() /
            ("tindarels-purchase-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string() +
           "/";
    fs::create_directories(dir_);
    engine::setLogToStderr(false);
    g_iInAppPurchasesDone = 0;
    app::showQueuedMessageBoxes();  // nothing left from another test
  }
  void TearDown() override {
    // A credit a failed test left pending goes into a scratch record, not into the next test.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    records::FileOperation(dir_).saveFile(records::_filetag{});
    app::creditPendingPurchases(dir_);
    fs::remove_all(dir_);
  }

  records::_filetag saved() {
    records::_filetag info{};
    records::FileOperation(dir_).readFile(info);
    return info;
  }

  std::string dir_;
};

TEST_F(PurchaseCompletionTest, CreditsThePackFromTheStoreThreadAndRaisesTheFlag) {
  records::_filetag info{};
  info.gold = 1000;
  info.coin = 7;
  records::FileOperation(dir_).saveFile(info);

  engine::LogCapture log;
  std::thread store([this] { app::onPurchaseCompleted(1, dir_); });
  store.join();

  EXPECT_EQ(saved().gold, 1000 + 52500);
  EXPECT_EQ(saved().coin, 7 + 5250);
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 1);
  EXPECT_TRUE(log.contains("save: valeu=1"));
  EXPECT_TRUE(log.contains("MyInfos.gold=53500"));

  // Both boxes reach the main thread, in order.
  log.clear();
  app::showQueuedMessageBoxes();
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("In App Billing"), std::string::npos);
  EXPECT_NE(lines[0].find("Success purchases"), std::string::npos);
  EXPECT_NE(lines[1].find("Notification"), std::string::npos);
  EXPECT_NE(lines[1].find("Payment has been completed."), std::string::npos);
}

TEST_F(PurchaseCompletionTest, AnUnknownPackAddsNothingButStillSavesAndRaisesTheFlag) {
  records::_filetag info{};
  info.gold = 42;
  records::FileOperation(dir_).saveFile(info);
  for (int bad : {-1, 6, 1 << 30}) {
    g_iInAppPurchasesDone = 0;
    app::Save(bad, dir_);
    EXPECT_EQ(saved().gold, 42) << bad;
    EXPECT_EQ(g_iInAppPurchasesDone.load(), 1) << bad;
  }
}

// A paid pack whose credit cannot be written is neither reported as done nor lost: it waits in
// memory and reaches the file, once, with the first save that works.
TEST_F(PurchaseCompletionTest, ACreditThatCannotBeSavedIsKeptAndCreditedLater) {
  // The record's place is taken by a directory: the file can be neither read nor replaced.
  fs::create_directory(dir_ + "Tindarels.dat");
  engine::LogCapture log;
  EXPECT_FALSE(app::Save(1, dir_));
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 0);
  app::showQueuedMessageBoxes();
  EXPECT_FALSE(log.contains("Payment has been completed.")) << "nothing is reported as done";
  EXPECT_TRUE(app::purchasesPending());

  // Still failing: still pending, still silent.
  app::creditPendingPurchases(dir_);
  EXPECT_TRUE(app::purchasesPending());
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 0);

  fs::remove(dir_ + "Tindarels.dat");
  records::_filetag info{};
  info.gold = 1000;
  info.coin = 7;
  records::FileOperation(dir_).saveFile(info);
  log.clear();
  app::creditPendingPurchases(dir_);
  EXPECT_FALSE(app::purchasesPending());
  EXPECT_EQ(saved().gold, 1000 + 52500);
  EXPECT_EQ(saved().coin, 7 + 5250);
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 1);
  app::showQueuedMessageBoxes();
  EXPECT_EQ(log.count("Payment has been completed."), 1);

  app::creditPendingPurchases(dir_);  // nothing left: credited once only
  EXPECT_EQ(saved().gold, 1000 + 52500);
}

// Before a first start's record exists there is nothing to credit onto: a blank record holding
// only the pack would lose the starting totals and the identifier. The pack waits, silent, and
// goes onto the record once it is there.
TEST_F(PurchaseCompletionTest, APackWaitsForTheFirstStartsRecord) {
  engine::LogCapture log;
  EXPECT_FALSE(app::Save(0, dir_));
  EXPECT_FALSE(fs::exists(dir_ + "Tindarels.dat")) << "no record is made from nothing";
  EXPECT_TRUE(app::purchasesPending());
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 0);

  records::_filetag start{};
  start.gold = 5000;
  start.coin = 500;
  start.userID[0] = '7';
  records::FileOperation(dir_).saveFile(start);
  app::creditPendingPurchases(dir_);
  EXPECT_FALSE(app::purchasesPending());
  EXPECT_EQ(saved().gold, 5000 + 20000);
  EXPECT_EQ(saved().coin, 500 + 2000);
  EXPECT_EQ(saved().userID[0], '7');
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 1);
}

// The next purchase also takes along one that is still pending.
TEST_F(PurchaseCompletionTest, AWorkingSaveAlsoCreditsWhatWasPending) {
  fs::create_directory(dir_ + "Tindarels.dat");
  EXPECT_FALSE(app::Save(0, dir_));
  fs::remove(dir_ + "Tindarels.dat");
  records::FileOperation(dir_).saveFile(records::_filetag{});
  EXPECT_TRUE(app::Save(2, dir_));
  EXPECT_FALSE(app::purchasesPending());
  EXPECT_EQ(saved().gold, 20000 + 110000);
  EXPECT_EQ(saved().coin, 2000 + 11000);
}

TEST_F(PurchaseCompletionTest, EveryPackOfTheTableAndNoBalanceWrapsRound) {
  const struct {
    int pack;
    int gold, coins;
  } table[] = {{0, 20000, 2000},   {1, 52500, 5250},   {2, 110000, 11000},
               {3, 360000, 36000}, {4, 650000, 65000}, {5, 1500000, 150000}};
  for (const auto& row : table) {
    records::FileOperation(dir_).saveFile(records::_filetag{});
    app::Save(row.pack, dir_);
    EXPECT_EQ(saved().gold, row.gold) << row.pack;
    EXPECT_EQ(saved().coin, row.coins) << row.pack;
  }
  records::_filetag rich{};
  rich.gold = 2147483000;
  records::FileOperation(dir_).saveFile(rich);
  app::Save(5, dir_);
  EXPECT_EQ(saved().gold, 2147483647);
}

}  // namespace

#include "lobby/LobbyShop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/MessageQueue.h"
#include "app/PurchaseCompletion.h"
#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "engine/Slider.h"
#include "lobby/LobbySceneTest.h"

namespace {

using engine::SoundAction;
using namespace lobby_test;

class ShopTest : public LobbyTest {
 protected:
  HelloWorld& openShop() {
    writeRecord(waitingPlayer());
    HelloWorld& lobby = start();
    game_->tap(kShopButton);
    EXPECT_TRUE(lobby.buyPopupOpen);
    return lobby;
  }
};

// Rows are 60 high from y 509, row 0 lowest; the area's edges belong to no row.
TEST_F(ShopTest, ATouchOnAPackRowSavesAndStartsThatPurchase) {
  struct Case {
    engine::Vec2 touch;
    int row;  // -1: nothing is bought
  };
  const Case cases[] = {
      {{590, 509}, -1}, {{590, 510}, 0}, {{590, 568}, 0},  {{590, 570}, 1},  {{516, 700}, 3},
      {{664, 750}, 4},  {{590, 868}, 5}, {{590, 869}, -1}, {{515, 700}, -1}, {{665, 700}, -1},
  };
  HelloWorld& lobby = openShop();
  std::vector<int> bought;
  std::int32_t gold = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.touch.x << "," << c.touch.y);
    lobby.MyInfo.gold = ++gold;
    game_->tap(c.touch);
    if (c.row >= 0) bought.push_back(c.row);
    EXPECT_EQ(game_->host().purchasesStarted(), bought);
    EXPECT_EQ(game_->frame().logged("tempPosY=" + std::to_string(c.row)), c.row >= 0);
    const auto saved = savedRecord();
    EXPECT_EQ(saved && saved->gold == gold, c.row >= 0) << "saved before the store runs";
    EXPECT_TRUE(lobby.buyPopupOpen) << "the shop stays open while the store runs";
    game_->host().cancelPurchase();  // so that the next row may start one
  }

  // With the shop closed the rows are nothing.
  game_->tap(kShopButton);
  game_->tap({590, 700});
  EXPECT_EQ(game_->host().purchasesStarted(), bought);
}

TEST_F(ShopTest, OpeningClosesTheOtherPopupsAndShowsTheLobbysShop) {
  const engine::Vec2 otherButtons[] = {kOptionsButton, kProfileButton};
  for (engine::Vec2 other : otherButtons) {
    SCOPED_TRACE(other.x);
    fresh();
    writeRecord(waitingPlayer());
    HelloWorld& lobby = start();
    game_->tap(other);
    ASSERT_TRUE(lobby.optionPopupOpen || lobby.giftPopupOpen);

    game_->tap(kShopButton);
    EXPECT_TRUE(lobby.buyPopupOpen);
    EXPECT_FALSE(lobby.optionPopupOpen);
    EXPECT_FALSE(lobby.giftPopupOpen);
    EXPECT_FALSE(lobby.slider->isVisibleInTree());
    EXPECT_FALSE(lobby.editBox->isVisibleInTree());
    EXPECT_FALSE(lobby.tableView->isVisibleInTree());
    EXPECT_TRUE(soundIn(game_->frame(), SoundAction::PlayEffect, "btnone.mp3"));
    EXPECT_EQ(game_->frame().findPicture("popup_option.png"), nullptr);
    EXPECT_EQ(game_->frame().findPicture("profile.png"), nullptr);
  }

  struct Placed {
    const char* picture;
    engine::Vec2 lowerLeft;
    float scaleY;
  };
  const Placed placed[] = {
      {"main_popup.png", {0, 480}, 1.17f},  {"popup_buy.png", {165, 950}, 1},
      {"popup_closeup.png", {655, 965}, 1}, {"buy_moneyinfo.png", {70, 510}, 1.2f},
      {"buy_price.png", {540, 875}, 1},     {"buy_99up.png", {510, 810}, 1},
      {"buy_49up.png", {510, 750}, 1},      {"buy_29up.png", {510, 690}, 1},
      {"buy_9up.png", {510, 630}, 1},       {"buy_4up.png", {510, 570}, 1},
      {"buy_19up.png", {510, 510}, 1},
  };
  // In place, and back to front in this order.
  std::vector<const engine::DrawRecord*> drawn;
  for (const engine::DrawRecord& d : game_->frame().draws) {
    for (const Placed& p : placed) {
      if (!d.offscreen && d.name == p.picture) drawn.push_back(&d);
    }
  }
  ASSERT_EQ(drawn.size(), std::size(placed));
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Placed& p = placed[i];
    EXPECT_EQ(drawn[i]->name, p.picture) << i;
    EXPECT_EQ(drawn[i]->position, p.lowerLeft) << p.picture;
    EXPECT_EQ(drawn[i]->anchor, engine::kAnchorBottomLeft) << p.picture;
    EXPECT_FLOAT_EQ(drawn[i]->scale.y, p.scaleY) << p.picture;
  }

  // Closed by its button or by the close box, the list comes back and nothing is saved.
  HelloWorld& lobby = *game_->layer<HelloWorld>();
  lobby.MyInfo.gold = 1234;
  game_->tap(kShopButton);
  EXPECT_FALSE(lobby.buyPopupOpen);
  EXPECT_TRUE(lobby.tableView->isVisibleInTree());
  EXPECT_TRUE(soundIn(game_->frame(), SoundAction::PlayEffect, "btnone.mp3"));
  EXPECT_EQ(game_->frame().findPicture("buy_19up.png"), nullptr);
  game_->tap(kShopButton);
  game_->touchDown(kCloseBox);
  game_->step(1);
  EXPECT_FALSE(lobby.buyPopupOpen) << "the close box acts as the touch begins";
  EXPECT_TRUE(lobby.tableView->isVisibleInTree());
  game_->touchUp(kCloseBox);
  game_->step(1);
  EXPECT_EQ(savedRecord()->gold, 5000);
}

// The store completes on a thread of its own: the credit goes to the file, and the lobby's next
// frame shows it, with both message boxes.
TEST_F(ShopTest, APurchaseCompletedOnTheStoresThreadShowsOnTheNextFrame) {
  game_->host().setPurchaseListener(
      [dir = game_->dataDir()](int index) { app::onPurchaseCompleted(index, dir); });
  game_->director().addFrameHook([] { app::showQueuedMessageBoxes(); });
  HelloWorld& lobby = openShop();
  lobby.MyInfo.gold = 7000;
  game_->tap({590, 580});  // row 1
  ASSERT_EQ(game_->host().purchasesStarted(), std::vector<int>{1});

  std::thread store([this] { game_->host().completePurchase(1); });
  store.join();
  game_->step(1);
  const engine::FrameRecord& frame = game_->frame();
  EXPECT_EQ(lobby.MyInfo.gold, 7000 + 52500);
  EXPECT_EQ(lobby.MyInfo.coin, 500 + 5250);
  EXPECT_NE(frame.findText("59,500"), nullptr);
  EXPECT_NE(frame.findText("5,750"), nullptr);
  EXPECT_TRUE(frame.logged("message box: In App Billing: Success purchases"));
  EXPECT_TRUE(frame.logged("message box: Notification: Payment has been completed."));
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 0);
  EXPECT_TRUE(lobby.buyPopupOpen);
}

// A purchase credited to the file while the lobby holds changes of its own: a save that comes
// before the lobby's next frame keeps the pack, and the read-back keeps what the lobby had not
// saved yet (here the bonus gold counted in since the collect touch saved).
TEST_F(ShopTest, APurchaseAndTheLobbysOwnUnsavedChangesAreBothKept) {
  {
    SCOPED_TRACE("a save point before the read-back");
    writeRecord(waitingPlayer());
    HelloWorld& lobby = start();
    game_->tap(kOptionsButton);
    ASSERT_TRUE(lobby.optionPopupOpen);
    std::thread store([dir = game_->dataDir()] { app::Save(1, dir); });
    store.join();
    game_->tap(kOptionsButton);  // closing by the button saves, before this frame's read-back
    EXPECT_EQ(savedRecord()->gold, 5000 + 52500);
    EXPECT_EQ(savedRecord()->coin, 500 + 5250);
    EXPECT_EQ(lobby.MyInfo.gold, 5000 + 52500);
    EXPECT_EQ(lobby.MyInfo.coin, 500 + 5250);
  }
  {
    SCOPED_TRACE("gold counted in but not yet saved");
    fresh();
    writeRecord(player(kStart - 1.0));
    HelloWorld& lobby = start();
    ASSERT_TRUE(lobby.bonus.CollectBonusFlag);
    game_->tap(kBonusBar);  // the timer restart saves 5,000 gold; the payout follows in memory
    game_->step(30);
    ASSERT_GT(lobby.MyInfo.gold, 5000);
    std::thread store([dir = game_->dataDir()] { app::Save(0, dir); });
    store.join();
    game_->step(200);  // the read-back, and the rest of the payout
    EXPECT_EQ(lobby.MyInfo.gold, 5000 + 1000 + 20000);
    EXPECT_EQ(lobby.MyInfo.coin, 500 + 2000);
    game_->tap(kOptionsButton);
    game_->tap(kOptionsButton);
    EXPECT_EQ(savedRecord()->gold, 5000 + 1000 + 20000);
  }
}

}  // namespace

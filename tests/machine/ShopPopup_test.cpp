// The shops while the store works on a purchase: the player sees it is under way, and a second
// price touched meanwhile buys nothing.
#include "machine/ShopPopup.h"

#include <gtest/gtest.h>

#include <vector>

#include "SlotSceneTest.h"
#include "engine/io/Log.h"

namespace slot_test {
namespace {

TEST_F(SlotSceneTest, APurchaseUnderWayIsShownAndASecondPriceWaitsForIt) {
  CasinoSlot& s = enter(playerRecord());
  game().tap(kShopButton);
  ASSERT_TRUE(s.buyPopupOpen);
  EXPECT_EQ(game().frame().findText(machine::kPurchaseUnderWayText), nullptr);

  game().tap({600, 900});
  ASSERT_EQ(game().host().purchasesStarted(), std::vector<int>{2});
  const engine::DrawRecord* sign = game().frame().findText(machine::kPurchaseUnderWayText);
  ASSERT_NE(sign, nullptr);
  EXPECT_GT(sign->position.y, 760);
  EXPECT_LT(sign->position.y, 1120) << "over the packs";
  screenshot("shop-purchase-under-way");

  engine::LogCapture log;
  game().tap({600, 1000});
  EXPECT_EQ(game().host().purchasesStarted(), std::vector<int>{2});
  EXPECT_EQ(log.count("a purchase is under way"), 1);

  // The store reports it: the sign goes with the next frame, and a price starts a purchase again.
  game().host().completePurchase(2);
  game().step();
  EXPECT_EQ(game().frame().findText(machine::kPurchaseUnderWayText), nullptr);
  game().tap({600, 1000});
  EXPECT_EQ(game().host().purchasesStarted(), (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace slot_test

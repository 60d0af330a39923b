// The lobby never loses or makes a player's gold and coins: figures that change while the
// exchange is open, two touches in one frame, the save points, an unreadable player file, a
// purchase on a first start, and the books of a short session.

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "LobbySceneTest.h"
#include "app/MessageQueue.h"
#include "app/PurchaseCompletion.h"
#include "app/testing/Books.h"
#include "battle/BattleMode.h"
#include "machine/CasinoSlot.h"

namespace {

using namespace lobby_test;

// The slider's track runs from x 160 to 560 at y 610; a drag begins on it and may end past it.
constexpr engine::Vec2 kOnTrack{360, 610};
constexpr engine::Vec2 kPastLeft{20, 610};
constexpr engine::Vec2 kPastRight{700, 610};

class LobbyMoneyTest : public LobbyTest {
 protected:
  // Purchases completed by the test's store reach the game as the store's would.
  void listenForPurchases() {
    game_->host().setPurchaseListener(
        [dir = game_->dataDir()](int index) { app::onPurchaseCompleted(index, dir); });
  }
  void completePurchaseOnStoreThread(int pack) {
    std::thread store([this, pack] { game_->host().completePurchase(pack); });
    store.join();
  }
  // Drags the exchange slider from the middle of its track to `to`.
  void drag(engine::Vec2 to) {
    game_->touchDown(kOnTrack);
    game_->step(1);
    game_->touchMove(to);
    game_->step(1);
    game_->touchUp(to);
    game_->step(1);
  }
  std::string playerPath() const {
    return game_->dataDir() + std::string(records::FileOperation::kPlayerFileName);
  }
};

// Gold or coins that arrive while the options popup is open are part of what the slider spreads:
// a purchase read back, or the timed bonus counted in, is never spread away.
TEST_F(LobbyMoneyTest, TheExchangeSliderSpreadsGoldThatArrivedWhileThePopupWasOpen) {
  struct Case {
    const char* what;
    bool bonusDue;
    int pack;  // bought while the popup is open; -1: none
    std::int32_t goldArrived, coinsArrived;
  };
  const Case cases[] = {
      {"a purchase read back", false, 0, 20000, 2000},
      {"the timed bonus counted in", true, -1, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    listenForPurchases();
    writeRecord(c.bonusDue ? player(kStart - 1.0) : waitingPlayer());
    HelloWorld& lobby = start();
    game_->tap(kOptionsButton);
    ASSERT_TRUE(lobby.optionPopupOpen);
    ASSERT_EQ(lobby.options.SumMax(), 10000);

    if (c.pack >= 0) {
      completePurchaseOnStoreThread(c.pack);
      game_->step(1);  // read back
    } else {
      game_->tap(kBonusBar);  // collecting works over the popup
      game_->step(120);       // counted in
    }
    const std::int64_t total = 10000 + c.goldArrived + std::int64_t{c.coinsArrived} * 10;
    ASSERT_EQ(lobby.MyInfo.gold, 5000 + c.goldArrived);
    EXPECT_EQ(lobby.options.SumMax(), total) << "the total follows the record";
    EXPECT_FLOAT_EQ(lobby.slider->value(),
                    static_cast<float>(lobby.MyInfo.gold) / static_cast<float>(total))
        << "the slider stands where the new figures put it";

    drag(kPastRight);  // everything into gold
    EXPECT_EQ(lobby.MyInfo.coin, 0);
    EXPECT_EQ(lobby.MyInfo.gold, total);
    drag(kPastLeft);  // everything into coins
    EXPECT_EQ(std::int64_t{lobby.MyInfo.coin} * 10 + lobby.MyInfo.gold, total);
    game_->touchDown(kCloseBox);
    game_->step(1);
    game_->touchUp(kCloseBox);
    game_->step(1);
    const auto saved = savedRecord();
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::int64_t{saved->coin} * 10 + saved->gold, total)
        << "the close box saves the exchange, and nothing was lost";
  }
}

// Two machines touched in one frame: one machine opens, charged once, and no second pick is left
// behind for the next machine to find.
TEST_F(LobbyMoneyTest, TwoMachinesTouchedInOneFrameOpenOnlyTheFirst) {
  records::_filetag info = waitingPlayer();
  info.gold = 100000;
  info.spinCount = 5;
  info.autoSpin = 1;  // the machine spins (and charges) on arrival
  info.effectOn = 0;
  writeRecord(info);
  HelloWorld& lobby = start();
  engine::TableView& list = *lobby.tableView;
  list.setScrollOffset(0);
  game_->step(1);
  const auto centreOf = [&](int index) {
    engine::TableViewCell* cell = list.cellAtIndex(index);
    EXPECT_NE(cell, nullptr);
    return cell ? cell->worldTransform().apply({lobby::kCellWidth / 2, lobby::kCellHeight / 2})
                : engine::Vec2{};
  };
  const engine::Vec2 first = centreOf(0);
  const engine::Vec2 second = centreOf(1);
  game_->touchDown(first);
  game_->touchUp(first);
  game_->touchDown(second);
  game_->touchUp(second);
  game_->step(1);
  EXPECT_TRUE(game_->frame().logged("cell touched at index: 0"));
  EXPECT_FALSE(game_->frame().logged("cell touched at index: 1"));
  game_->step(1);
  CasinoSlot* machine = game_->layer<CasinoSlot>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->MyInfo.SymbolType, 1);
  EXPECT_EQ(g_Index, 0) << "no second pick waits for the next machine";
  EXPECT_EQ(machine->MyInfo.gold, 100000 - 9 * 10) << "one stake";
  EXPECT_EQ(machine->box.spins, 4);
}

// The bonus is saved as soon as it is counted in; the game's end saves what the lobby holds.
TEST_F(LobbyMoneyTest, TheCollectedBonusIsSavedOnceCountedInAndTheEndOfTheGameSaves) {
  writeRecord(player(kStart - 1.0));
  HelloWorld& lobby = start();
  game_->tap(kBonusBar);
  EXPECT_EQ(savedRecord()->gold, 5000) << "the timer restart saves before the count-in";
  game_->step(99);
  EXPECT_EQ(lobby.MyInfo.gold, 6000);
  EXPECT_EQ(savedRecord()->gold, 6000) << "saved once the count-in ends";
  EXPECT_GE(savedRecord()->nextBonusTime, kStart + 14400.0);

  game_->tap(kOptionsButton);
  game_->tap(kGoldToCoins);
  ASSERT_EQ(lobby.MyInfo.gold, 5900);
  EXPECT_EQ(savedRecord()->gold, 6000);
  game_->endSession();
  EXPECT_EQ(savedRecord()->gold, 5900) << "the end of the game is a save point";
  EXPECT_EQ(savedRecord()->coin, 510);
}

// A player file that is there but cannot be read: the player is told, nothing that would be
// saved is played, and the file is never written over.
TEST_F(LobbyMoneyTest, AnUnreadablePlayerFileIsToldPlaysNothingAndIsNeverSavedOver) {
  const std::string path = playerPath();
  ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0) << "a link to itself cannot be opened";
  const std::string message = std::string("message box: ") +
                              std::string(lobby::kRecordUnreadableTitle) + ": " +
                              std::string(lobby::kRecordUnreadable);
  {
    engine::LogCapture log;
    ASSERT_TRUE(game_->run(app::SceneId::HelloWorld));
    EXPECT_TRUE(log.contains(message)) << "the player is told at once";
  }
  HelloWorld* lobby = game_->layer<HelloWorld>();
  ASSERT_NE(lobby, nullptr);
  game_->step(1);
  ASSERT_TRUE(lobby->bonus.CollectBonusFlag) << "a blank record's bonus looks due";

  game_->tap(kBonusBar);
  EXPECT_FALSE(lobby->bonus.collectingBonus) << "no bonus on a record that cannot be kept";
  EXPECT_TRUE(game_->frame().logged(message));
  game_->step(120);
  EXPECT_EQ(lobby->MyInfo.gold, 0);

  game_->tap(kOptionsButton);
  game_->tap(kGoldToCoins);
  EXPECT_EQ(lobby->MyInfo.coin, 0);
  game_->tap(kOptionsButton);

  lobby->machineCellTouched(0);
  game_->step(2);
  EXPECT_EQ(game_->layer<CasinoSlot>(), nullptr) << "no machine on a blank record";
  EXPECT_NE(game_->layer<HelloWorld>(), nullptr);

  game_->endSession();
  EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the player's file is left as it was";
}

// A purchase completed before a first start's record exists waits for that record and is then
// credited onto it: the starting totals, the identifier and the switches stay.
TEST_F(LobbyMoneyTest, APurchaseOnAFirstStartIsCreditedOntoTheStartingRecord) {
  listenForPurchases();
  completePurchaseOnStoreThread(0);  // the store reports before the lobby has made the record
  EXPECT_FALSE(std::filesystem::exists(playerPath())) << "no blank record is written";
  EXPECT_TRUE(app::purchasesPending());

  HelloWorld& lobby = start();
  game_->step(1);  // the pack, credited onto the starting record, is read back
  EXPECT_FALSE(app::purchasesPending());
  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->gold, 5000 + 20000);
  EXPECT_EQ(saved->coin, 500 + 2000);
  EXPECT_EQ(saved->musicOn, 1);
  EXPECT_FALSE(records::fieldText(saved->userID).empty());
  EXPECT_EQ(records::fieldText(saved->userID), records::fieldText(lobby.MyInfo.userID));
  EXPECT_EQ(lobby.MyInfo.gold, 5000 + 20000);
}

// A purchase report naming none of the packs is logged, the record saved and the message shown.
TEST_F(LobbyMoneyTest, APurchaseReportOfAnUnknownPackSavesAndTellsThePlayer) {
  listenForPurchases();
  game_->director().addFrameHook([] { app::showQueuedMessageBoxes(); });
  writeRecord(waitingPlayer());
  HelloWorld& lobby = start();
  completePurchaseOnStoreThread(9);
  game_->step(1);
  const engine::FrameRecord& frame = game_->frame();
  EXPECT_TRUE(frame.logged("message box: Notification: Payment has been completed."));
  EXPECT_EQ(lobby.MyInfo.gold, 5000) << "nothing credited";
  EXPECT_EQ(savedRecord()->gold, 5000);
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 0) << "the flag was raised and taken";
}

// A short session of a first start: the bonus, the exchange both ways, a purchase; at the end
// the file holds exactly the start plus what the ledger journaled, account by account.
TEST_F(LobbyMoneyTest, TheBooksOfALobbySessionBalance) {
  listenForPurchases();
  HelloWorld& lobby = start();
  game_->tap(kBonusBar);
  game_->step(60);  // part of the bonus counted in
  game_->tap(kOptionsButton);
  game_->tap(kGoldToCoins);
  game_->tap({395, 585});  // coins to gold
  drag(kPastRight);
  drag({300, 610});
  game_->step(60);  // the rest of the bonus, counted in under the popup
  completePurchaseOnStoreThread(2);
  game_->step(1);
  drag({450, 610});
  game_->touchDown(kCloseBox);
  game_->step(1);
  game_->touchUp(kCloseBox);
  game_->step(1);
  game_->endSession();

  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::int64_t{saved->coin} * 10 + saved->gold,
            10000 + 1000 + 110000 + std::int64_t{11000} * 10);
  EXPECT_EQ(app::testing::unbalancedBooks({}, *saved, game_->ledger()), "");
  EXPECT_EQ(lobby.MyInfo.gold, saved->gold);
}

}  // namespace

namespace {

// Leaving the lobby in the middle of the bonus count-in keeps what was counted in so far, and the
// lobby fading out counts no more in: the books balance.
TEST_F(LobbyMoneyTest, LeavingDuringTheBonusCountInKeepsWhatWasCountedAndTheBooksBalance) {
  const records::_filetag before = player(kStart - 1.0);
  writeRecord(before);
  HelloWorld& lobby = start();
  game_->tap(kBonusBar);
  game_->step(30);
  const std::int32_t counted = lobby.MyInfo.gold;
  ASSERT_GT(counted, 5000);
  ASSERT_LT(counted, 6000);
  lobby.menuMoreGameCallback();  // a fade of 0.8 s
  game_->step(60);
  EXPECT_EQ(game_->layer<HelloWorld>(), nullptr);
  game_->endSession();
  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->gold, counted);
  EXPECT_EQ(app::testing::unbalancedBooks(before, *saved, game_->ledger()), "");
}

}  // namespace

namespace {

// The battle lobby shares the options popup: its slider spreads a purchase read back while the
// popup is open, and closing the popup by its close box saves the exchange.
TEST_F(LobbyMoneyTest, TheBattleLobbysExchangeKeepsAPurchaseAndItsCloseBoxSaves) {
  listenForPurchases();
  writeRecord(waitingPlayer());
  ASSERT_TRUE(game_->run(app::SceneId::BattleMode));
  game_->step(1);
  BattleMode* battleLobby = game_->layer<BattleMode>();
  ASSERT_NE(battleLobby, nullptr);
  battleLobby->menuOptionCallback();
  game_->step(1);
  ASSERT_TRUE(battleLobby->optionPopupOpen);
  completePurchaseOnStoreThread(3);  // 360,000 gold and 36,000 coins
  game_->step(1);
  const std::int64_t total = 10000 + 360000 + std::int64_t{36000} * 10;
  EXPECT_EQ(battleLobby->options.SumMax(), total);
  drag(kPastRight);
  EXPECT_EQ(battleLobby->MyInfo.gold, total);
  EXPECT_EQ(battleLobby->MyInfo.coin, 0);
  game_->touchDown(kCloseBox);
  game_->step(1);
  game_->touchUp(kCloseBox);
  game_->step(1);
  EXPECT_FALSE(battleLobby->optionPopupOpen);
  EXPECT_EQ(savedRecord()->gold, total);
  EXPECT_EQ(savedRecord()->coin, 0);
}

}  // namespace

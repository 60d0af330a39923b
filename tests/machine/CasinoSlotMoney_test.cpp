// The free-play machine keeps the player's figures: every way out saves, a second touch in the
// frame of a hand-over changes nothing, the end of the game saves, and the books of a played
// session (spins, the coin box, free spins, a purchase, the card game) balance.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "SlotSceneTest.h"
#include "app/Globals.h"
#include "app/PurchaseCompletion.h"
#include "app/testing/Books.h"
#include "bonus/MiniGame.h"
#include "bonus/MiniGameTreasure.h"
#include "bonus/logic/Cards.h"
#include "engine/Menu.h"
#include "lobby/HelloWorld.h"
#include "machine/logic/SlotMachine.h"
#include "records/FileOperation.h"

namespace slot_test {
namespace {

using engine::Vec2;
using machine::SlotState;

constexpr Vec2 kDoubleArea{390, 140};
constexpr Vec2 kLeaveYes{384, 835};

const Tops& winningTops() {
  static const Tops tops = findTops(
      [](const machine::Estimate& e) { return e.total > 0 && e.bonus < 3 && e.scatter < 3; });
  return tops;
}

const Tops& losingTops() {
  static const Tops tops = findTops(
      [](const machine::Estimate& e) { return e.total == 0 && e.bonus < 3 && e.scatter < 3; });
  return tops;
}

const Tops& freeGameTops() {
  static const Tops tops = findTops(
      [](const machine::Estimate& e) { return e.total == 0 && e.bonus < 3 && e.scatter >= 3; });
  return tops;
}

class CasinoSlotMoneyTest : public SlotSceneTest {};

// A win, then a popup, then the lobby button: the win, its WinGold and the coin box's figures
// since the spin reach the file, as on every other way out.
TEST_F(CasinoSlotMoneyTest, LeavingOverAPopupSavesTheLastSpinsWin) {
  enum class Open { PayTable, Shop };
  for (const Open open : {Open::PayTable, Open::Shop}) {
    SCOPED_TRACE(open == Open::PayTable ? "pay table" : "shop");
    restart();
    records::_filetag record = playerRecord();
    record.coin = 200;  // the box launches while the win is shown
    CasinoSlot& s = enter(record);
    spinTo(winningTops());
    const int win = s.MyInfo.WinGold;
    ASSERT_EQ(win, evaluate(winningTops()).total);
    game().step(300);  // coins fly and land; nothing saves meanwhile
    game().tap(open == Open::PayTable ? kPayTableButton : kShopButton);
    ASSERT_TRUE(open == Open::PayTable ? s.payTableOpen : s.buyPopupOpen);
    game().tap(kLobbyButton);
    EXPECT_FALSE(s.lobbyPopupOpen) << "straight out";
    const records::_filetag saved = savedRecord();
    EXPECT_EQ(saved.WinGold, win);
    EXPECT_EQ(saved.gold, 100000 - 80 + win);
    EXPECT_EQ(saved.coin, s.box.coinStock);
    EXPECT_LT(saved.coin, 200) << "coins launched since the spin are not handed back";
    EXPECT_EQ(saved.spinCount, s.box.spins);
    game().step(60);
    EXPECT_NE(game().layer<HelloWorld>(), nullptr);
  }
}

// The double area and the leave question's yes in one frame: the card game the first asked for
// is the one that runs, with the win as its stake.
TEST_F(CasinoSlotMoneyTest, ASecondTouchInTheFrameOfAHandOverChangesNothing) {
  CasinoSlot& s = enter(playerRecord());
  spinTo(winningTops());
  stepUntil(SlotState::ShowingWins);
  const int win = s.MyInfo.WinGold;
  s.menuLobbyCallback();  // the leave question, over the shown win
  game().step();
  ASSERT_TRUE(s.lobbyPopupOpen);
  game().touchDown(kDoubleArea);
  game().touchUp(kDoubleArea);
  game().touchDown(kLeaveYes);
  game().touchUp(kLeaveYes);
  game().step();
  game().step(60);
  MiniGame* card = game().layer<MiniGame>();
  ASSERT_NE(card, nullptr) << "the card game was built and kept";
  EXPECT_EQ(card->startWin(), win);
}

// The end of the game saves what the machine holds: the win and the box.
TEST_F(CasinoSlotMoneyTest, TheEndOfTheGameSavesTheMachine) {
  records::_filetag record = playerRecord();
  record.coin = 200;
  record.autoSpin = 0;
  CasinoSlot& s = enter(record);
  spinTo(winningTops());
  game().step(300);
  game().endSession();
  const records::_filetag saved = savedRecord();
  EXPECT_EQ(saved.gold, s.MyInfo.gold);
  EXPECT_EQ(saved.WinGold, s.MyInfo.WinGold);
  EXPECT_EQ(saved.coin, s.box.coinStock);
  EXPECT_EQ(saved.spinCount, s.box.spins);
}

// A played session: a loss, a win, three scatters and a free spin, the coin box launching and
// paying, a purchase read back, the card game won and collected, back to the machine and out to
// the lobby. The file at the end is the start plus the ledger, account by account.
// The spin that opens the treasure game saves the record for it, in the middle of the machine's
// step: the coin box must not launch after that save, in that step or the fade, or the coins it
// journals would be in no file. Each box step near the spin's end launches here, at either step
// parity of the spin.
TEST_F(CasinoSlotMoneyTest, NoCoinIsLaunchedAfterTheSaveOfAHandOverToTheTreasureGame) {
  static const Tops treasure = findTops(
      [](const machine::Estimate& e) { return e.total == 0 && e.bonus >= 3 && e.scatter < 3; });
  for (const int parity : {0, 1}) {
    SCOPED_TRACE("parity " + std::to_string(parity));
    restart();
    records::_filetag start = playerRecord();
    start.coin = 200;
    writeRecord(start);
    CasinoSlot& s = enter(start);
    game().step(parity);
    startSpinTo(treasure);
    for (int frame = 0; frame < 300; ++frame) {
      if (frame > 160 && game().layer<CasinoSlot>() == &s) {
        s.box.launchTick = CoinBox::kLaunchInterval;
      }
      game().step();
    }
    ASSERT_NE(game().layer<MiniGameTreasure>(), nullptr);
    game().endSession();
    EXPECT_EQ(app::testing::unbalancedBooks(start, savedRecord(), game().ledger()), "");
  }
}

TEST_F(CasinoSlotMoneyTest, TheBooksOfAPlayedMachineSessionBalance) {
  records::_filetag start = playerRecord();
  start.coin = 300;
  writeRecord(start);
  game().host().setPurchaseListener(
      [dir = game().dataDir()](int index) { app::onPurchaseCompleted(index, dir); });
  CasinoSlot& s = enter(start);
  spinTo(losingTops());
  spinTo(freeGameTops());
  ASSERT_EQ(s.box.boxFreeSpins, machine::kFreeSpinsPerScatter);
  spinTo(losingTops());  // a free spin
  {
    std::thread store([this] { game().host().completePurchase(0); });
    store.join();
  }
  game().step(1);
  spinTo(winningTops());
  stepUntil(SlotState::ShowingWins);
  game().tap(kDoubleArea);
  game().step(60);
  MiniGame* card = game().layer<MiniGame>();
  ASSERT_NE(card, nullptr);
  const bool red =
      bonus::isRed(bonus::suitOf(card->cardDeck()[static_cast<std::size_t>(card->drawCount())]));
  const engine::Node& button = *card->guessMenu->children().at(red ? 1 : 0);
  game().tap({button.position().x + 20, button.position().y + 20});
  for (int i = 0; i < 200 && card->gameStatus() != bonus::GameStatus::Choosing; ++i) game().step();
  ASSERT_EQ(card->gameStatus(), bonus::GameStatus::Choosing);
  game().tap({600, 600});  // collect
  game().tap({350, 850});  // back to the game
  game().step(60);
  CasinoSlot* again = game().layer<CasinoSlot>();
  ASSERT_NE(again, nullptr);
  again->menuLobbyCallback();
  game().step();
  game().tap(kLeaveYes);
  game().step(60);
  ASSERT_NE(game().layer<HelloWorld>(), nullptr);
  game().endSession();

  const records::_filetag end = savedRecord();
  EXPECT_GT(end.gold, start.gold) << "the purchase and the doubled win are in";
  EXPECT_EQ(app::testing::unbalancedBooks(start, end, game().ledger()), "");

  // Each change under its cause, in the scene that made it.
  std::set<std::string> seen;
  for (const records::LedgerEntry& e : records::readLedgerWithRotated(game().ledger())) {
    seen.insert(e.scene + " " + std::string(records::nameOf(e.cause)) + " " +
                std::string(records::nameOf(e.account)));
  }
  for (const char* expected :
       {"CasinoSlot stake player.gold", "CasinoSlot stake player.spins",
        "CasinoSlot win player.gold", "CasinoSlot win player.winGold",
        "CasinoSlot free-spin player.freeSpins", "CasinoSlot coin-drop player.coins",
        "CasinoSlot purchase player.gold", "CasinoSlot purchase player.coins",
        "MiniGame double-up player.winGold", "MiniGame double-up player.gold"}) {
    EXPECT_EQ(seen.count(expected), 1u) << expected;
  }
}

}  // namespace
}  // namespace slot_test

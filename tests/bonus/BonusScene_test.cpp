// What every bonus screen does with its records: a purchase credited to the player file during a
// free-play bonus game is kept by every way the game saves, and taken in at the next frame; a
// battle form leaves the purchase to the battle machine; a screen that has handed back to its
// machine saves nothing more.

#include "bonus/BonusScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BonusSceneTest.h"
#include "app/Globals.h"
#include "app/testing/Books.h"
#include "bonus/MiniGame.h"
#include "bonus/MiniGameBattle.h"
#include "bonus/MiniGameTreasure.h"
#include "bonus/MiniGameTreasureBattle.h"
#include "bonus/logic/Cards.h"
#include "engine/Menu.h"
#include "machine/CasinoSlot.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"

namespace bonus_test {
namespace {

using bonus::CardGameScene;
using bonus::GameStatus;
using bonus::TreasureScene;
using bonus::TreasureStatus;
using engine::Vec2;

constexpr int kPackGold = 20000;
constexpr int kPackCoins = 2000;

class BonusSceneRecordsTest : public BonusSceneTest {
 protected:
  // The store's thread credits a pack to the player file (and journals it, as the purchase
  // completion does); `tell` raises the flag the running scene reads at its next frame.
  void creditPack(bool tell) {
    records::FileOperation(game().dataDir()).updateFile([](records::_filetag& file) {
      records::ledger::change(file.gold, records::Account::Gold, kPackGold,
                              records::Cause::Purchase, "pack");
      records::ledger::change(file.coin, records::Account::Coins, kPackCoins,
                              records::Cause::Purchase, "pack");
    });
    if (tell) g_iInAppPurchasesDone = 1;
  }

  // A guess on the hidden card's colour, right or wrong, played out: the card reaches the
  // history and a win is counted in whole.
  void guessColour(bool right) {
    CardGameScene& s = *game().layer<CardGameScene>();
    const bool red =
        bonus::isRed(bonus::suitOf(s.cardDeck()[static_cast<std::size_t>(s.drawCount())]));
    const engine::Node& item = *s.guessMenu->children().at((right ? red : !red) ? 1 : 0);
    game().tap({item.position().x + item.contentSize().width / 2,
                item.position().y + item.contentSize().height / 2});
    for (int i = 0; i < 200 && (s.childByTag(CardGameScene::kFaceTag) ||
                                s.gameStatus() == GameStatus::CountingUp);
         ++i) {
      game().step();
    }
  }

  // Opens boxes in order until the treasure game is won; the prize.
  int winTreasure() {
    TreasureScene& s = *game().layer<TreasureScene>();
    for (int k = 0; k < 20 && s.gameStatus() != TreasureStatus::Won; ++k)
      game().tap(boxCentre(k % 5, k / 5));
    EXPECT_EQ(s.gameStatus(), TreasureStatus::Won);
    return s.treasureWin();
  }
};

// Whichever way a free-play bonus game saves (each way out, the end of the game), a pack credited
// to the file after the scene last looked at it is in the saved record, once, beside the game's
// result; the books balance.
TEST_F(BonusSceneRecordsTest, EveryFreePlaySaveKeepsAPackCreditedMeanwhile) {
  enum class Play { RightGuess, WrongGuess, Treasure };
  struct Case {
    const char* what;
    Play play;
    std::vector<Vec2> taps;   // after the credit; none: the game ends there
    std::int32_t coins;       // at the start
    std::int32_t goldChange;  // the card game's result (the treasure's is its prize)
  };
  const Case cases[] = {
      {"card: collected", Play::RightGuess, {kCollect, kBackToGame}, 200, +500},
      {"card: next time", Play::WrongGuess, {kNextTime}, 200, -500},
      {"card: a retry the coins do not cover", Play::WrongGuess, {kTryAgain}, 50, -500},
      {"card: the end of the game", Play::RightGuess, {}, 200, +500},
      {"treasure: the popup's button", Play::Treasure, {kBackToGame}, 200, 0},
      {"treasure: the end of the game", Play::Treasure, {}, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    records::_filetag start = playerRecord();
    start.coin = c.coins;
    writePlayer(start);
    ASSERT_TRUE(game().run(c.play == Play::Treasure ? app::SceneId::MiniGameTreasure
                                                    : app::SceneId::MiniGame));
    game().step();
    const int change = c.play == Play::Treasure ? winTreasure() : c.goldChange;
    if (c.play != Play::Treasure) guessColour(c.play == Play::RightGuess);

    // The credit lands after the scene's last look at the file, just before it saves.
    creditPack(false);
    for (const Vec2 tap : c.taps) game().tap(tap);
    game().endSession();

    const records::_filetag end = savedPlayer();
    EXPECT_EQ(end.gold, start.gold + kPackGold + change);
    EXPECT_EQ(end.coin, start.coin + kPackCoins);
    EXPECT_EQ(app::testing::unbalancedBooks(start, end, game().ledger()), "");
  }
}

// A purchase told during a free-play bonus game is taken in at the next frame: the top bar shows
// the coins, the card game's retry can be paid from them, and the machine that follows does not
// count the pack again.
TEST_F(BonusSceneRecordsTest, AFreePlayBonusGameTakesAPurchaseInAtItsNextFrame) {
  records::_filetag start = playerRecord();
  start.coin = 50;  // a retry of the 500 stake costs 50: not covered until the pack
  writePlayer(start);
  MiniGame& s = enter<MiniGame>(app::SceneId::MiniGame);
  guessColour(false);
  ASSERT_EQ(s.gameStatus(), GameStatus::Lost);
  creditPack(true);
  game().step();
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 0);
  EXPECT_NE(game().frame().findText("2,050"), nullptr) << "the top bar shows the pack's coins";
  game().tap(kTryAgain);
  EXPECT_EQ(s.gameStatus(), GameStatus::Choosing) << "the retry is paid from the pack";
  EXPECT_EQ(s.MyInfo.coin, 2000);
  game().tap(kCollect);
  game().tap(kBackToGame);
  EXPECT_EQ(savedPlayer().gold, 10000 + kPackGold);
  EXPECT_EQ(savedPlayer().coin, 2000);
  framesOfFade();
  game().step();
  CasinoSlot* machine = game().layer<CasinoSlot>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->MyInfo.gold, 10000 + kPackGold);

  restart();
  writePlayer(playerRecord());
  MiniGameTreasure& t = enter<MiniGameTreasure>(app::SceneId::MiniGameTreasure);
  creditPack(true);
  game().step();
  EXPECT_EQ(t.MyInfo.gold, 10000 + kPackGold);
  EXPECT_NE(game().frame().findText("2,200"), nullptr);
  const int prize = winTreasure();
  game().tap(kBackToGame);
  EXPECT_EQ(savedPlayer().gold, 10000 + kPackGold + prize);
}

// A battle form never writes the player record: a purchase told meanwhile is left, with its
// flag, to the battle machine.
TEST_F(BonusSceneRecordsTest, ABattleBonusGameLeavesThePurchaseToTheBattleMachine) {
  for (const app::SceneId id :
       {app::SceneId::MiniGameBattle, app::SceneId::MiniGameTreasureBattle}) {
    SCOPED_TRACE(app::sceneName(id));
    restart();
    writePlayer(playerRecord());
    writeBattle(battleRecord());
    ASSERT_TRUE(game().run(id));
    game().step();
    creditPack(true);
    const std::string credited = playerFileBytes();
    game().step(3);
    EXPECT_EQ(g_iInAppPurchasesDone.load(), 1);
    game().endSession();
    EXPECT_EQ(playerFileBytes(), credited);
  }
}

// Once a screen has handed back to its machine, the records are the next screen's: the end of
// the game, even during the fade, saves nothing over them.
TEST_F(BonusSceneRecordsTest, AScreenThatHasHandedBackSavesNothingMore) {
  for (const app::SceneId id :
       {app::SceneId::MiniGame, app::SceneId::MiniGameTreasure, app::SceneId::MiniGameBattle,
        app::SceneId::MiniGameTreasureBattle}) {
    SCOPED_TRACE(app::sceneName(id));
    restart();
    writePlayer(playerRecord());
    writeBattle(battleRecord());
    ASSERT_TRUE(game().run(id));
    game().step();
    bonus::BonusScene& s = *game().layer<bonus::BonusScene>();
    const bool card = id == app::SceneId::MiniGame || id == app::SceneId::MiniGameBattle;
    if (card) {
      game().tap(kCollect);
    } else {
      winTreasure();
    }
    game().tap(kBackToGame);
    game().step();
    ASSERT_TRUE(game().director().isFading());

    // The next screen saves its own records meanwhile.
    records::_filetag player = savedPlayer();
    player.gold += 1;
    writePlayer(player);
    records::_Battletag battle = savedBattle();
    battle.gold += 1;
    writeBattle(battle);
    const std::string playerBytes = playerFileBytes();

    s.applicationWillTerminate();
    EXPECT_EQ(playerFileBytes(), playerBytes);
    EXPECT_EQ(savedBattle().gold, battle.gold);
  }
}

}  // namespace
}  // namespace bonus_test

// The free-play bonus games keep the player's figures: their results are journaled where they are
// made, the end of the game settles and saves them, and an unreadable player file is never
// saved over.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "BonusSceneTest.h"
#include "app/testing/Books.h"
#include "bonus/MiniGame.h"
#include "bonus/MiniGameTreasure.h"
#include "bonus/logic/Cards.h"
#include "engine/Menu.h"
#include "records/FileOperation.h"

namespace bonus_test {
namespace {

using bonus::CardGameScene;
using bonus::GameStatus;
using bonus::Guess;
using engine::Vec2;

bonus::Suit hiddenSuit(const CardGameScene& scene) {
  return bonus::suitOf(scene.cardDeck()[static_cast<std::size_t>(scene.drawCount())]);
}

// The centre of the black (menu item 0) or red (item 1) button.
Vec2 colourButton(CardGameScene& scene, bool red) {
  const engine::Node& item = *scene.guessMenu->children().at(red ? 1 : 0);
  return {item.position().x + item.contentSize().width / 2,
          item.position().y + item.contentSize().height / 2};
}

class BonusMoneyTest : public BonusSceneTest {
 protected:
  MiniGame& cardGame(const records::_filetag& record) {
    writePlayer(record);
    return enter<MiniGame>(app::SceneId::MiniGame);
  }
  // Guesses the hidden card's colour, right or wrong, and lets the card reach the history
  // (a right guess then counts up for `countFrames` frames; -1: to the end).
  void guessColour(bool right, int countFrames = -1) {
    CardGameScene& s = screen<MiniGame>();
    const bool red = bonus::isRed(hiddenSuit(s));
    game().tap(colourButton(s, right ? red : !red));
    for (int i = 0; i < 200 && s.childByTag(CardGameScene::kFaceTag); ++i) {
      if (s.gameStatus() == GameStatus::CountingUp && countFrames >= 0) break;
      game().step();
    }
    for (int i = 0;
         s.gameStatus() == GameStatus::CountingUp && (countFrames < 0 || i < countFrames); ++i) {
      game().step();
    }
  }
  std::string playerPath() {
    return game().dataDir() + std::string(records::FileOperation::kPlayerFileName);
  }
};

// Wins, a loss bought back with coins, a collect: every move of the stake, the coins and the gold
// is in the ledger, and the file at the end is the start plus the ledger.
TEST_F(BonusMoneyTest, TheBooksOfACardGameBalance) {
  const records::_filetag start = playerRecord();
  MiniGame& s = cardGame(start);
  guessColour(true);
  ASSERT_EQ(s.MyInfo.WinGold, 1000);
  guessColour(false);
  ASSERT_EQ(s.gameStatus(), GameStatus::Lost);
  game().tap(kTryAgain);  // 100 coins for another try
  ASSERT_EQ(s.MyInfo.coin, 100);
  guessColour(true);
  ASSERT_EQ(s.MyInfo.WinGold, 2000);
  game().tap(kCollect);
  game().tap(kBackToGame);
  game().endSession();

  const records::_filetag end = savedPlayer();
  EXPECT_EQ(end.gold, 10000 + 2000 - 500);
  EXPECT_EQ(end.WinGold, 2000);
  EXPECT_EQ(app::testing::unbalancedBooks(start, end, game().ledger()), "");
}

// The game ending in the middle of the card game settles it as the player would have: a win kept
// (and counted in whole), a loss taken off; the books balance either way.
TEST_F(BonusMoneyTest, TheEndOfTheGameSettlesTheCardGameAndSavesIt) {
  struct Case {
    const char* what;
    bool win;
    int countFrames;  // of the count-up before the end
    std::int32_t gold, stake;
  };
  const Case cases[] = {
      {"before any guess", true, -2, 10000, 500},
      {"in the middle of a count-up", true, 2, 10000 + 500, 1000},
      {"after a win", true, -1, 10000 + 500, 1000},
      {"after a loss", false, -1, 10000 - 500, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    const records::_filetag start = playerRecord();
    MiniGame& s = cardGame(start);
    if (c.countFrames != -2) guessColour(c.win, c.countFrames);
    if (c.countFrames == 2) {
      ASSERT_EQ(s.gameStatus(), GameStatus::CountingUp);
    }
    game().endSession();
    const records::_filetag end = savedPlayer();
    EXPECT_EQ(end.gold, c.gold);
    EXPECT_EQ(end.WinGold, c.stake);
    EXPECT_EQ(app::testing::unbalancedBooks(start, end, game().ledger()), "");
  }
}

// The treasure game: the prize is journaled when it is paid, by the button or by the end of the
// game; a board still being picked ends without a change.
TEST_F(BonusMoneyTest, TheTreasurePrizeIsPaidOnceByTheButtonOrTheEndOfTheGame) {
  for (const bool button : {true, false}) {
    SCOPED_TRACE(button ? "the button" : "the end of the game");
    restart();
    const records::_filetag start = playerRecord();
    writePlayer(start);
    MiniGameTreasure& s = enter<MiniGameTreasure>(app::SceneId::MiniGameTreasure);
    for (int k = 0; k < 20 && s.gameStatus() != bonus::TreasureStatus::Won; ++k) {
      game().tap(boxCentre(k % 5, k / 5));
    }
    ASSERT_EQ(s.gameStatus(), bonus::TreasureStatus::Won);
    const int prize = s.treasureWin();
    if (button) game().tap(kBackToGame);
    game().endSession();
    const records::_filetag end = savedPlayer();
    EXPECT_EQ(end.gold, start.gold + prize);
    EXPECT_EQ(app::testing::unbalancedBooks(start, end, game().ledger()), "");
  }
}

// A player file that exists but cannot be read is never written over by a bonus game.
TEST_F(BonusMoneyTest, AnUnreadablePlayerFileIsNeverSavedOverByABonusGame) {
  for (const app::SceneId id : {app::SceneId::MiniGame, app::SceneId::MiniGameTreasure}) {
    restart();
    const std::string path = playerPath();
    ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
    ASSERT_TRUE(game().run(id));
    game().step();
    if (id == app::SceneId::MiniGame) {
      game().tap(kCollect);
      game().tap(kBackToGame);
    } else {
      for (int k = 0; k < 20; ++k) game().tap(boxCentre(k % 5, k / 5));
      game().tap(kBackToGame);
    }
    game().endSession();
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << app::sceneName(id);
  }
}

}  // namespace
}  // namespace bonus_test

/*
 * Plays the double-or-nothing card game from the player record it starts with to the record it
 * saves on leaving. The helpers look up the hidden card in the scene's own deck, so a test can win
 * or lose a round at will. A usual round is a guess, then settle(), which steps frames until the
 * turned card has joined the history and the win is counted in. Skipping settle() between two
 * rounds makes the next guess go unheard, because the menu does not react while a card is on its
 * way. Results are read from the scene, the drawn frame, the sounds and the saved file.
 */
#include "bonus/MiniGame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "BonusSceneTest.h"
#include "app/Globals.h"
#include "bonus/logic/Cards.h"
#include "engine/Menu.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "machine/CasinoSlot.h"
#include "records/FileOperation.h"

namespace bonus_test {
namespace {

using bonus::CardGameScene;
using bonus::GameStatus;
using bonus::Guess;
using engine::Vec2;

constexpr double kCreationTime = 1'700'000'000.0;  // the harness clock at creation

// The menu's items in the order they were built.
int menuIndex(Guess guess) {
  // With no default label, a compiler that warns about switches can point out a Guess value added
  // later. The return after the switch covers values outside the enumerators.
  switch (guess) {
    case Guess::Black:
      return 0;
    case Guess::Red:
      return 1;
    case Guess::Heart:
      return 2;
    case Guess::Club:
      return 3;
    case Guess::Diamond:
      return 4;
    case Guess::Spade:
      return 5;
  }
  return 0;
}

// Takes the item's position as its lower left corner and adds half its size. at() throws if the
// menu has fewer items than menuIndex() expects, instead of reading past the end.
Vec2 buttonCentre(CardGameScene& scene, Guess guess) {
  const engine::Node& item =
      *scene.guessMenu->children().at(static_cast<std::size_t>(menuIndex(guess)));
  return {item.position().x + item.contentSize().width / 2,
          item.position().y + item.contentSize().height / 2};
}

// drawCount() is the number of cards already in the history and so also the index of the next,
// hidden one: with cards 0 to 3 dealt it is 4. The answer changes once a turned card joins the
// history, so ask again for each round.
bonus::Suit hiddenSuit(const CardGameScene& scene) {
  return bonus::suitOf(scene.cardDeck()[static_cast<std::size_t>(scene.drawCount())]);
}

Guess rightColour(const CardGameScene& scene) {
  return bonus::isRed(hiddenSuit(scene)) ? Guess::Red : Guess::Black;
}

// Betting on the opposite colour is certain to lose, whatever the suit, so no test depends on the
// shuffle.
Guess wrongColour(const CardGameScene& scene) {
  return bonus::isRed(hiddenSuit(scene)) ? Guess::Black : Guess::Red;
}

// Points inside the popups' buttons.

class MiniGameTest : public BonusSceneTest {
 public:
  MiniGame& start(const records::_filetag& record = playerRecord()) {
    writePlayer(record);
    return enter<MiniGame>(app::SceneId::MiniGame);
  }
  MiniGame& scene() { return screen<MiniGame>(); }

  void guess(Guess g) { game().tap(buttonCentre(scene(), g)); }
  // Steps until the turned card is in the history and any count-up is over.
  void settle() {
    // The limit of 300 frames, five seconds at 60 a second, turns a round that hangs into a
    // failure instead of an endless loop.
    for (int i = 0; i < 300; ++i) {
      // Both conditions are needed, because the card and the count-up end at different times. With
      // a stake of 500 the count is over in six frames while the card is still turning.
      if (!scene().childByTag(CardGameScene::kFaceTag) &&
          scene().gameStatus() != GameStatus::CountingUp) {
        return;
      }
      game().step();
    }
    // This failure is not fatal: the calling test goes on and may report more errors after it.
    ADD_FAILURE() << "the round does not settle";
  }
  // A failed ASSERT here leaves lose() alone and not the test that called it. The turned card is
  // still moving on return, so a further guess needs settle() first.
  void lose() {
    guess(wrongColour(scene()));
    ASSERT_EQ(scene().gameStatus(), GameStatus::Lost);
  }
};

TEST_F(MiniGameTest, CreationShufflesWithTheClockThenPicksTheSeaAndBuildsTheTable) {
  records::_filetag record = playerRecord();
  record.musicOn = 1;
  MiniGame& s = start(record);

  // The scene has already drawn from this process-wide generator, so it is seeded again to replay
  // the shuffle and then the sea, in that order.
  srand48(static_cast<long>(kCreationTime));
  const bonus::Deck expected = bonus::MixCard(machine::drawLrand48);
  const int expectedSea = static_cast<int>(lrand48() % 215);
  EXPECT_EQ(s.cardDeck(), expected);
  EXPECT_EQ(s.seaFrame, expectedSea) << "the sea is drawn after the shuffle";

  EXPECT_EQ(s.drawCount(), 4);
  EXPECT_EQ(s.gameStatus(), GameStatus::Choosing);
  // The stake comes from the WinGold of the record, and startWin() keeps it as the amount that a
  // later loss costs.
  EXPECT_EQ(s.startWin(), 500);
  EXPECT_EQ(s.pendingWin(), 0);
  EXPECT_FLOAT_EQ(s.collectScale, 0.8f);
  EXPECT_TRUE(musicStarted("minigame.mp3"));

  // The atlas: 40 faces composed off screen, kept hidden.
  ASSERT_TRUE(s.cardAtlas);
  EXPECT_FALSE(s.cardAtlas->isVisible());
  // Ten faces of 177 across make 1770, and four of 270 down make 1080, which is room for the 40
  // cards.
  EXPECT_EQ(s.cardAtlas->texture()->width(), 1770);
  EXPECT_EQ(s.cardAtlas->texture()->height(), 1080);
  int faces = 0;
  for (const engine::DrawRecord& d : game().frame().draws) {
    if (d.offscreen && d.name == "minigame01_smallcard.png") ++faces;
  }
  EXPECT_EQ(faces, 40);

  // The guess menu above the table, its buttons at their places.
  ASSERT_TRUE(s.guessMenu);
  EXPECT_EQ(s.guessMenu->zOrder(), 3);
  // Listed in the order of menuIndex(), so black comes first at (35, 140) and spade last at (580,
  // 20).
  const Vec2 places[] = {{35, 140}, {35, 35}, {420, 20}, {500, 110}, {330, 110}, {580, 20}};
  ASSERT_EQ(s.guessMenu->children().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s.guessMenu->children()[i]->position(), places[i]);
  }
}

TEST_F(MiniGameTest, AFrameDrawsTheSeaTableHistoryAndLogoInOrder) {
  MiniGame& s = start();
  game().step();
  const std::vector<std::string> pictures = picturesInOrder();
  const std::string sea = "d" + std::to_string(s.seaFrame) + ".jpg";
  const std::vector<std::string> head(pictures.begin(), pictures.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{sea, "main_back.png", "minigame01_back.png",
                                            "minigame_bigcard01.png", "getwin_up.png"}));
  EXPECT_EQ(pictures.back(), "minigame01_spaceoff.png") << "the menu comes last, above the table";
  const engine::DrawRecord* logo = game().frame().findPicture("main_jelogo.png");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->position, (Vec2{360, 1240}));
  EXPECT_TRUE(game().frame().logged("game Status=1"));

  // The four history cards, cut from the atlas, at 0.7.
  int history = 0;
  for (const engine::DrawRecord& d : game().frame().draws) {
    // An on-screen draw with a source 177 wide is a face cut from the atlas. The off-screen draws
    // that composed the atlas have to be left out, or they would be counted as history.
    if (d.offscreen || !d.source || d.source->w != 177) continue;
    const bonus::PixelRect face = bonus::faceRect(s.cardDeck()[static_cast<std::size_t>(history)]);
    EXPECT_EQ(d.source->x, face.x);
    EXPECT_EQ(d.source->y, face.y);
    // The cards stand 45 apart, at x = 400, 445, 490 and 535, and must be drawn in deck order for
    // the index to match.
    EXPECT_EQ(d.position, (Vec2{400.f + 45.f * static_cast<float>(history), 450}));
    EXPECT_NEAR(d.scale.x, 0.7f, 1e-4);
    ++history;
  }
  EXPECT_EQ(history, 4);

  const engine::DrawRecord* stake = game().frame().findText("500");
  ASSERT_NE(stake, nullptr);
  EXPECT_EQ(stake->position, (Vec2{400, 685}));
  EXPECT_EQ(stake->name, "Arial");
  ASSERT_NE(game().frame().findText("200"), nullptr) << "coins";
  EXPECT_EQ(game().frame().findText("200")->position, (Vec2{250, 1245}));
  screenshot("minigame_deal");
}

TEST_F(MiniGameTest, ARightGuessTurnsTheCardIntoTheHistoryAndCountsTheWinIn) {
  MiniGame& s = start();
  const int hidden = s.cardDeck()[4];
  guess(rightColour(s));
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"btndouble.mp3"}));
  EXPECT_EQ(s.gameStatus(), GameStatus::CountingUp);

  // The back turns away over 0.2 s, then the face turns up over 0.2 s.
  const auto face =
      std::dynamic_pointer_cast<engine::Sprite>(s.childByTag(CardGameScene::kFaceTag));
  // Holding this shared pointer keeps the face alive after the scene has dropped it, so that its
  // parent can still be checked at the end.
  ASSERT_TRUE(face);
  ASSERT_TRUE(s.childByTag(CardGameScene::kBackTag));
  // Above the guess menu, which has z-order 3, so the turning card is not covered by the buttons.
  EXPECT_EQ(s.childByTag(CardGameScene::kBackTag)->zOrder(), 9);
  EXPECT_FALSE(face->isVisible());
  EXPECT_EQ(face->position(), (Vec2{180, 455}));
  const bonus::PixelRect cut = bonus::faceRect(hidden);
  EXPECT_EQ(face->textureRect(),
            (engine::Rect{static_cast<float>(cut.x), static_cast<float>(cut.y), 177, 270}));

  // 500 on a colour counts in 501: five frames of 100 (the first in the frame of the guess),
  // then one of 1.
  EXPECT_EQ(s.MyInfo.WinGold, 600);
  game().step(4);
  // Four more frames of 100 take 600 to 1000, but one unit of the 501 is still to come, so the
  // status stays CountingUp.
  EXPECT_EQ(s.MyInfo.WinGold, 1000);
  EXPECT_EQ(s.gameStatus(), GameStatus::CountingUp);
  game().step();
  EXPECT_EQ(s.gameStatus(), GameStatus::Choosing);
  // The last unit ends the count without being added, so the stake is doubled exactly.
  EXPECT_EQ(s.MyInfo.WinGold, 1000);
  EXPECT_TRUE(game().frame().logged("windgold=0"));

  // Together with the frame of the guess and the five steps above, this makes 16 frames, about
  // 0.27 s: past the 0.2 s in which the back turns away and short of the 0.4 s at which the face
  // is fully up.
  game().step(10);
  EXPECT_TRUE(face->isVisible());
  EXPECT_FALSE(s.childByTag(CardGameScene::kBackTag)) << "the turned-away back is gone";
  EXPECT_EQ(s.drawCount(), 4) << "the hidden card waits for the turned one";
  // The status is already Choosing here, so it does not tell by itself whether a guess is
  // accepted; the card still on its way has to block it.
  guess(Guess::Red);
  EXPECT_TRUE(effectsPlayed().empty()) << "no guess while the card is on its way";
  EXPECT_EQ(s.gameStatus(), GameStatus::Choosing);

  settle();
  EXPECT_EQ(s.drawCount(), 5);
  EXPECT_EQ(face->parent(), nullptr);
  // One more frame is needed to see the fifth card drawn in the history.
  game().step();
  int history = 0;
  for (const engine::DrawRecord& d : game().frame().draws) {
    if (!d.offscreen && d.source && d.source->w == 177) ++history;
  }
  EXPECT_EQ(history, 5);
  // The stake on the table is written with a thousands separator, unlike the $1000 in the win
  // popup.
  const engine::DrawRecord* stake = game().frame().findText("1,000");
  ASSERT_NE(stake, nullptr);
  EXPECT_EQ(stake->position, (Vec2{400, 685}));
}

TEST_F(MiniGameTest, AWrongGuessShowsTheBadLuckPopupAndARetryPaysATenthInCoins) {
  MiniGame& s = start();
  lose();
  game().step();
  for (const char* text : {"You have made a bad choice...", "You lost all your corrent Win.",
                           "Invest 50 Coins to try Double Chance again"}) {
    EXPECT_NE(game().frame().findText(text), nullptr) << text;
  }
  for (const char* picture : {"minigame01_pop.png", "minigame01_badluck.png",
                              "minigame01_tryagainup.png", "minigame01_ntimeup.png"}) {
    EXPECT_NE(game().frame().findPicture(picture), nullptr) << picture;
  }
  EXPECT_EQ(game().frame().findPicture("minigame01_ntimeup.png")->position, (Vec2{375, 790}));
  game().step(30);  // the lost card face up, on its way into the history
  screenshot("minigame_badluck");

  game().tap(kTryAgain);
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"btnone.mp3"}));
  EXPECT_EQ(s.gameStatus(), GameStatus::Choosing);
  // A retry costs a tenth of the stake: 500 / 10 = 50, which leaves 200 - 50 = 150 coins.
  EXPECT_EQ(s.MyInfo.coin, 150);
  EXPECT_EQ(s.MyInfo.WinGold, 500) << "the same stake is gambled again";
  EXPECT_EQ(savedPlayer().coin, 200) << "the coins reach the file with the next save";
}

TEST_F(MiniGameTest, CollectingShrinksTheButtonAndShowsTheWin) {
  MiniGame& s = start();
  guess(rightColour(s));
  settle();
  game().tap(kCollect);
  EXPECT_EQ(s.gameStatus(), GameStatus::Collected);
  EXPECT_TRUE(s.collectPressed);
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"btndouble.mp3"}));
  // Enough frames for the button to shrink from its scale of 0.8 to 0, after which collectPressed
  // is cleared.
  game().step(8);
  EXPECT_FALSE(s.collectPressed);
  EXPECT_FLOAT_EQ(s.collectScale, 0.f);
  const engine::DrawRecord* amount = game().frame().findText("$1000");
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->position, (Vec2{400, 995}));
  EXPECT_NE(game().frame().findPicture("minigame01_congratulations.png"), nullptr);
  screenshot("minigame_win");
}

// Each way out: the gold correction and the saves, the sound and the fade back to the machine.
TEST_F(MiniGameTest, EveryWayOutCorrectsGoldSavesAndFadesBackToTheMachine) {
  // play drives a fresh scene up to and including the tap that leaves it; the other members are
  // the record to start from and the results expected. Gold starts at 10000 and changes by the
  // difference to the starting stake of 500: a collected 1000 gives 10500, while a loss gives 9500
  // however high the stake had climbed.
  struct Case {
    const char* what;
    std::uint8_t treasureVisited;
    int coin;
    std::function<void(MiniGameTest&)> play;
    int gold;
    int winGold;
    int coinSaved;
    const char* sound;
    // In seconds. After a plain loss, next time fades for 0.3 if treasureVisited is 0 and for 0.5
    // if it is 1.
    float fade;
    bool musicStops;
  };
  const Case kCases[] = {
      {"collect after a win", 0, 200,
       [](MiniGameTest& t) {
         t.guess(rightColour(t.scene()));
         t.settle();
         t.game().tap(kCollect);
         t.game().step();
         t.game().tap(kBackToGame);
       },
       10500, 1000, 200, "btnone.mp3", 0.8f, false},
      {"next time after a loss", 0, 200,
       [](MiniGameTest& t) {
         t.lose();
         t.game().tap(kNextTime);
       },
       9500, 500, 200, "btndouble.mp3", 0.3f, false},
      {"next time after a loss, treasure visited", 1, 200,
       [](MiniGameTest& t) {
         t.lose();
         t.game().tap(kNextTime);
       },
       9500, 500, 200, "btndouble.mp3", 0.5f, false},
      {"try again without enough coins", 1, 50,
       [](MiniGameTest& t) {
         // Holding exactly the price of 50 does not buy a retry. The tap leaves the game instead,
         // with the coins untouched, and this is the one exit in the table that stops the music.
         t.lose();
         t.game().tap(kTryAgain);
       },
       9500, 500, 50, "btnone.mp3", 0.3f, true},
      {"a win, then a loss: the starting stake is lost", 0, 200,
       [](MiniGameTest& t) {
         t.guess(rightColour(t.scene()));
         t.settle();
         t.lose();
         t.game().tap(kNextTime);
       },
       9500, 1000, 200, "btndouble.mp3", 0.3f, false},
      {"a paid retry, then next time", 0, 200,
       [](MiniGameTest& t) {
         t.lose();
         t.game().tap(kTryAgain);
         // The lost card may still be on its way after the retry is paid, and the next guess would
         // be ignored until it has arrived.
         t.settle();
         t.lose();
         t.game().tap(kNextTime);
       },
       9500, 500, 150, "btndouble.mp3", 0.3f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    restart();
    records::_filetag record = playerRecord();
    record.treasureVisited = c.treasureVisited;
    record.coin = c.coin;
    start(record);
    c.play(*this);
    EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{c.sound}));
    EXPECT_EQ(musicStopped(), c.musicStops);

    // Read straight after the tap that leaves, so the save has to be done before the fade and not
    // at its end.
    const records::_filetag saved = savedPlayer();
    EXPECT_EQ(saved.gold, c.gold);
    EXPECT_EQ(saved.WinGold, c.winGold);
    EXPECT_EQ(saved.coin, c.coinSaved);
    // The card game has no part in the spin count and the symbol type, so its save must carry them
    // through unchanged.
    EXPECT_EQ(saved.spinCount, 7);
    EXPECT_EQ(saved.SymbolType, 2);
    // One frame of tolerance allows for rounding: 0.8 s should give 48 frames, 0.5 s 30 and 0.3 s
    // 18.
    EXPECT_NEAR(framesOfFade(), c.fade * 60, 1);
    EXPECT_NE(game().layer<CasinoSlot>(), nullptr);
    EXPECT_EQ(g_Index, 0) << "the machine comes back as the record keeps it";
  }
}

TEST_F(MiniGameTest, TouchAreasAreOpenIntervals) {
  // The state to reach before the tap, since a button works only in the state that shows it.
  enum class Setup { Choosing, Collected, Lost };
  struct Case {
    Setup setup;
    Vec2 point;
    bool hits;
  };
  const Case kCases[] = {
      // collect: 500..708 x 550..642
      {Setup::Choosing, {500, 600}, false},
      {Setup::Choosing, {500.5f, 600}, true},
      {Setup::Choosing, {707.5f, 641.5f}, true},
      {Setup::Choosing, {708, 600}, false},
      {Setup::Choosing, {600, 550}, false},
      {Setup::Choosing, {600, 642}, false},
      // back to game: 230..480 x 810..885
      {Setup::Collected, {230, 850}, false},
      {Setup::Collected, {230.5f, 810.5f}, true},
      {Setup::Collected, {479.5f, 884.5f}, true},
      {Setup::Collected, {480, 850}, false},
      {Setup::Collected, {350, 885}, false},
      // next time: 385..640 x 797..875; try again: 100..353 x 790..875
      {Setup::Lost, {385.5f, 797.5f}, true},
      {Setup::Lost, {639.5f, 874.5f}, true},
      {Setup::Lost, {640, 830}, false},
      {Setup::Lost, {500, 797}, false},
      {Setup::Lost, {100.5f, 790.5f}, true},
      {Setup::Lost, {352.5f, 874.5f}, true},
      {Setup::Lost, {353, 830}, false},
      {Setup::Lost, {200, 790}, false},
      {Setup::Lost, {200, 875}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    restart();
    MiniGame& s = start();
    // Collecting is allowed before a first guess, so this reaches Collected without playing a
    // round.
    if (c.setup == Setup::Collected) {
      game().tap(kCollect);
      ASSERT_EQ(s.gameStatus(), GameStatus::Collected);
    }
    if (c.setup == Setup::Lost) lose();
    // Taken after the setup, so that a miss is compared with the state the tap found.
    const GameStatus before = s.gameStatus();

    game().tap(c.point);
    // Every button of the table plays its sound when it works.
    EXPECT_EQ(!effectsPlayed().empty(), c.hits);
    if (!c.hits) {
      EXPECT_EQ(s.gameStatus(), before);
    }
  }
}

TEST_F(MiniGameTest, APurchaseCreditedDuringTheGameIsKeptByItsSave) {
  MiniGame& s = start();
  // The store's thread credits a pack to the file while the card game runs.
  records::FileOperation(game().dataDir()).updateFile([](records::_filetag& file) {
    // The file now holds 30000 gold and 2200 coins, while the running scene was created from 10000
    // and 200.
    file.gold += 20000;
    file.coin += 2000;
  });
  g_iInAppPurchasesDone = 1;

  guess(rightColour(s));
  settle();
  game().tap(kCollect);
  game().step();
  game().tap(kBackToGame);
  const records::_filetag saved = savedPlayer();
  // Saving the scene's own copy would write 10500 and lose the pack. The save has to apply the win
  // of 500 to what the file holds, which gives 30500.
  EXPECT_EQ(saved.gold, 10000 + 20000 + 500);
  EXPECT_EQ(saved.coin, 2200);

  framesOfFade();
  game().step();
  CasinoSlot* machine = game().layer<CasinoSlot>();
  ASSERT_NE(machine, nullptr);
  // The machine has had the fade and a further frame in which to react to the purchase flag.
  // Adding the pack again would give 50500.
  EXPECT_EQ(machine->MyInfo.gold, 30500) << "the machine does not count the pack twice";
}

TEST_F(MiniGameTest, DamagedStakesPlaySafely) {
  records::_filetag record = playerRecord();
  record.WinGold = -40;
  MiniGame& s = start(record);
  // A negative stake is raised to 0 at creation, so that a loss cannot turn into a gain.
  EXPECT_EQ(s.MyInfo.WinGold, 0);
  EXPECT_NE(game().frame().findText("0"), nullptr);
  lose();
  game().tap(kNextTime);
  EXPECT_EQ(savedPlayer().gold, 10000) << "a stake of nothing costs nothing";

  restart();
  record = playerRecord();
  record.WinGold = 1'500'000'000;
  // With gold five below the top, a win of more than 5 would pass INT_MAX. Doubling 1,500,000,000
  // would also go beyond the 2,147,483,647 that an int can hold, so the stake is tested at its
  // limit along with the gold.
  record.gold = INT_MAX - 5;
  MiniGame& rich = start(record);
  guess(rightColour(rich));
  game().step(3);
  game().tap(kCollect);
  game().step();
  game().tap(kBackToGame);
  EXPECT_EQ(savedPlayer().gold, INT_MAX) << "gold stops at the top instead of wrapping";
}

}  // namespace
}  // namespace bonus_test

/*
 * Plays the battle form of the card game headless and checks that it settles on the battle record
 * alone. The fixture writes a player record and a battle record with different figures, and the
 * tests guess the hidden card, leave by a button and read the battle record back. A win adds the
 * gain to the battle score and a loss takes the starting stake off it, while the player file must
 * keep its bytes. Leaving hands over through the record's Battle field, which SlotBattle has set
 * back to 0 once the fade is over.
 */
#include "bonus/MiniGameBattle.h"

#include <gtest/gtest.h>

#include <string>

#include "BonusSceneTest.h"
#include "battle/SlotBattle.h"
#include "bonus/logic/Cards.h"
#include "engine/Menu.h"
#include "records/Ledger.h"

namespace bonus_test {
namespace {

using bonus::CardGameScene;
using bonus::GameStatus;
using bonus::Guess;
using engine::Vec2;

// Black and red, the first two buttons of the menu.
Vec2 colourButton(CardGameScene& scene, bool red) {
  // The item's position is its corner, so half its size is added to reach the centre.
  const engine::Node& item = *scene.guessMenu->children().at(red ? 1 : 0);
  return {item.position().x + item.contentSize().width / 2,
          item.position().y + item.contentSize().height / 2};
}

bool hiddenIsRed(const CardGameScene& scene) {
  // drawCount() is the index of the card still face down, so the colour has to be asked for before
  // the guess is made.
  return bonus::isRed(bonus::suitOf(scene.cardDeck()[static_cast<std::size_t>(scene.drawCount())]));
}

// The net change the journal holds for `account`, and whether every line of it has `cause`.
struct Journaled {
  std::int64_t total = 0;
  bool allOfCause = true;
};
Journaled journaled(app::testing::GameHarness& game, records::Account account,
                    records::Cause cause) {
  Journaled j;
  for (const auto& e : records::readLedger(game.ledger().path())) {
    // Lines of other accounts are skipped before their cause is looked at, so they cannot clear
    // allOfCause. With no matching line the result is 0 and true, so the flag says something only
    // beside a total that is not 0.
    if (e.account != account) continue;
    j.total += e.after - e.before;
    j.allOfCause = j.allOfCause && e.cause == cause;
  }
  return j;
}

constexpr Vec2 kBattleNextTime{400, 830};
// A retry button answers here in free play. In the battle form x = 200 lies left of the next-time
// button, whose area starts at 255, so a touch must do nothing.
constexpr Vec2 kFreePlayTryAgain{200, 830};

class MiniGameBattleTest : public BonusSceneTest {
 public:
  // A player record whose figures differ from the battle's, to tell which one is used.
  static records::_filetag player() {
    // A scene that took its stake from this record would start at 999 instead of the battle's 200.
    records::_filetag p = playerRecord();
    p.WinGold = 999;
    p.gold = 777;
    p.SymbolType = 1;
    return p;
  }

  MiniGameBattle& start(const records::_Battletag& battle = battleRecord()) {
    writePlayer(player());
    writeBattle(battle);
    // Taken after the write and before the scene runs, so a change the scene makes to the player
    // file shows up as a difference.
    playerBytes = playerFileBytes();
    return enter<MiniGameBattle>(app::SceneId::MiniGameBattle);
  }
  MiniGameBattle& scene() { return screen<MiniGameBattle>(); }

  // The colour is worked out as an argument, before the tap itself, while the card is still
  // hidden.
  void guessRight() { game().tap(colourButton(scene(), hiddenIsRed(scene()))); }
  void guessWrong() { game().tap(colourButton(scene(), !hiddenIsRed(scene()))); }

  std::string playerBytes;
};

TEST_F(MiniGameBattleTest, PlaysOnTheBattleRecordAndShowsItsCounters) {
  MiniGameBattle& s = start();
  // Both figures must come from the battle record: startWin() keeps the stake the game began with,
  // which a later settlement is measured against, and battleWinGold is the stake that moves.
  EXPECT_EQ(s.startWin(), 200);
  EXPECT_EQ(s.BattleInfo.battleWinGold, 200);
  game().step();
  const engine::DrawRecord* spins = game().frame().findText("12");
  const engine::DrawRecord* coins = game().frame().findText("30");
  ASSERT_NE(spins, nullptr);
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(spins->position, (Vec2{680, 1245}));
  EXPECT_FLOAT_EQ(spins->scale.x, 1.f);
  EXPECT_EQ(coins->position, (Vec2{250, 1245}));
  EXPECT_NE(game().frame().findPicture("main_rologo.png"), nullptr);
  EXPECT_EQ(game().frame().findPicture("main_jelogo.png"), nullptr);

  const engine::DrawRecord* stake = game().frame().findText("200");
  ASSERT_NE(stake, nullptr);
  EXPECT_EQ(stake->name, "arial.fnt");
  EXPECT_EQ(stake->position, (Vec2{410, 685}));
  EXPECT_FALSE(game().frame().logged("game Status=1"));
}

TEST_F(MiniGameBattleTest, AColourWinCountsInTensAndCollectingSettlesTheBattleScoreOnly) {
  MiniGameBattle& s = start();
  guessRight();
  // 201 to count: eleven frames of 10, then ninety-one of 1; the first in the frame of the guess.
  int frames = 1;
  // The cap of 500 ends the loop if the count-up never finishes; the frame check below then fails
  // instead of the test hanging.
  while (s.gameStatus() == GameStatus::CountingUp && frames < 500) {
    game().step();
    ++frames;
  }
  EXPECT_EQ(frames, 102);
  EXPECT_EQ(s.BattleInfo.battleWinGold, 400);
  EXPECT_FALSE(game().frame().logged("windgold=0"));

  game().tap(kCollect);
  game().step();
  EXPECT_NE(game().frame().findText("$400"), nullptr);
  EXPECT_EQ(game().frame().findText("$400")->position, (Vec2{380, 995}));
  game().tap(kBackToGame);
  // effectsPlayed() covers the last frame only, so it has to be read before the next step or tap.
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"btnone.mp3"}));
  EXPECT_TRUE(game().frame().logged("Minigame:BattleInfo.Battle=1"));
  // The battle machine is built at once: it resumes from the record.

  records::_Battletag saved = savedBattle();
  // The score grows by the gain, not by the whole stake: 5000 + (400 - 200) = 5200.
  EXPECT_EQ(saved.gold, 5200);
  EXPECT_EQ(saved.battleWinGold, 400);
  EXPECT_EQ(saved.status, 2);
  EXPECT_EQ(saved.battleCoin, 30);
  EXPECT_EQ(playerFileBytes(), playerBytes) << "the player record is never written";
  // Every step of the count-up and the settlement are in the journal.
  const Journaled stake =
      journaled(game(), records::Account::BattleWinGold, records::Cause::DoubleUp);
  EXPECT_EQ(stake.total, 400 - 200);
  EXPECT_TRUE(stake.allOfCause);
  const Journaled score =
      journaled(game(), records::Account::BattleScore, records::Cause::DoubleUp);
  EXPECT_EQ(score.total, 5200 - 5000);
  EXPECT_TRUE(score.allOfCause);
  // The same cause on the player's own gold must come to nothing, as the win belongs to the battle
  // score.
  EXPECT_EQ(journaled(game(), records::Account::Gold, records::Cause::DoubleUp).total, 0);

  // A second touch during the fade pays nothing twice; the machine resumes on the score.
  game().tap(kBackToGame);
  EXPECT_EQ(savedBattle().gold, 5200);
  game().step(60);
  const SlotBattle* machine = game().layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->BattleInfo.Battle, 0) << "the battle machine has taken the hand-back";
  EXPECT_EQ(machine->battleGold, 5200);
}

TEST_F(MiniGameBattleTest, ALossTakesTheStartingStakeOffTheScoreAndOffersNoRetry) {
  MiniGameBattle& s = start();
  guessWrong();
  ASSERT_EQ(s.gameStatus(), GameStatus::Lost);
  game().step();
  EXPECT_EQ(game().frame().findPicture("minigame01_tryagainup.png"), nullptr);
  const engine::DrawRecord* nextTime = game().frame().findPicture("minigame01_ntimeup.png");
  ASSERT_NE(nextTime, nullptr);
  EXPECT_EQ(nextTime->position, (Vec2{250, 790}));
  const engine::DrawRecord* advice =
      game().frame().findText("Please get more Gold at the next opportunity.");
  ASSERT_NE(advice, nullptr);
  EXPECT_EQ(advice->position, (Vec2{365, 940}));

  // No sound and an unchanged status together show that the touch was ignored, not taken as a
  // retry.
  game().tap(kFreePlayTryAgain);
  EXPECT_TRUE(effectsPlayed().empty());
  EXPECT_EQ(s.gameStatus(), GameStatus::Lost);

  game().tap(kBattleNextTime);
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"btnone.mp3"}));
  EXPECT_FALSE(musicStopped());
  // Read before the fade is stepped through, so that the machine's score below is compared with
  // what the bonus game left behind.
  const records::_Battletag saved = savedBattle();
  // The loss costs the stake the game began with: 5000 - 200 = 4800, which the journal must show
  // as one net change of -200.
  EXPECT_EQ(saved.gold, 4800);
  EXPECT_EQ(journaled(game(), records::Account::BattleScore, records::Cause::DoubleUp).total, -200);
  EXPECT_EQ(playerFileBytes(), playerBytes);
  game().step(60);  // past the fade: the battle machine is on screen
  const SlotBattle* machine = game().layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->BattleInfo.Battle, 0) << "the battle machine has taken the hand-back";
  EXPECT_EQ(machine->battleGold, saved.gold);
}

// The area runs from 255 to 518 across and from 790 to 875 up, and its edges do not belong to it:
// x = 255 misses and 255.5 hits, 517.5 hits and 518 misses. The button's sound tells a hit from a
// miss.
TEST_F(MiniGameBattleTest, TheNextTimeButtonsAreaIsOpen) {
  struct Case {
    Vec2 point;
    bool hits;
  };
  constexpr Case kCases[] = {
      {{255, 830}, false}, {{255.5f, 790.5f}, true}, {{517.5f, 874.5f}, true},
      {{518, 830}, false}, {{400, 790}, false},      {{400, 875}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    // A hit leaves the screen, so each point needs a fresh harness and a newly lost game.
    restart();
    start();
    guessWrong();
    game().tap(c.point);
    EXPECT_EQ(!effectsPlayed().empty(), c.hits);
  }
}

TEST_F(MiniGameBattleTest, AMissingBattleRecordPlaysForNothing) {
  // start() is not used because it would write a battle record. Without one the stake is 0, so the
  // loss takes nothing off and the score stays at 0.
  writePlayer(player());
  MiniGameBattle& s = enter<MiniGameBattle>(app::SceneId::MiniGameBattle);
  EXPECT_EQ(s.startWin(), 0);
  guessWrong();
  game().tap(kBattleNextTime);
  const records::_Battletag saved = savedBattle();
  EXPECT_EQ(saved.gold, 0);
  game().step(60);  // past the fade: the battle machine is on screen
  const SlotBattle* machine = game().layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->BattleInfo.Battle, 0) << "the battle machine has taken the hand-back";
  EXPECT_EQ(machine->battleGold, saved.gold);
}

}  // namespace
}  // namespace bonus_test

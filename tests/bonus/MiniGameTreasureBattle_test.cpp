/*
 * Plays the treasure board in its battle form, where the grade comes from the battle record and
 * the prize goes to the battle score instead of the player's gold. A test writes both records,
 * enters the scene, taps boxes until three match, then compares logs, drawn text, saved records
 * and the ledger with what it expects. The records have to be on disk before the scene is entered,
 * because it takes its grade from them at creation.
 */
#include "bonus/MiniGameTreasureBattle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BonusSceneTest.h"
#include "battle/SlotBattle.h"
#include "bonus/logic/TreasureBoard.h"
#include "records/Ledger.h"

namespace bonus_test {
namespace {

using bonus::TreasureStatus;
using engine::Vec2;

class MiniGameTreasureBattleTest : public BonusSceneTest {
 public:
  // playerBytes is taken after writePlayer and before the scene starts, so a later difference in
  // the file comes from the game. The battle record carries grade 4 and the player's bet index is
  // 0, so a scene that read the wrong record would show betLevel 0.
  MiniGameTreasureBattle& start(const records::_Battletag& battle = battleRecord()) {
    records::_filetag player = playerRecord();
    player.betIndex = 0;  // the battle's grade must win over it
    writePlayer(player);
    writeBattle(battle);
    playerBytes = playerFileBytes();
    return enter<MiniGameTreasureBattle>(app::SceneId::MiniGameTreasureBattle);
  }
  MiniGameTreasureBattle& scene() { return screen<MiniGameTreasureBattle>(); }

  // Box k sits at column k % 5, row k / 5, so k = 7 is column 2, row 1. The return type is void
  // because ASSERT_EQ needs it.
  void openUntilWon() {
    for (int k = 0; k < bonus::kBoxes && scene().gameStatus() == TreasureStatus::Picking; ++k) {
      game().tap(boxCentre(k % 5, k / 5));
    }
    ASSERT_EQ(scene().gameStatus(), TreasureStatus::Won);
  }

  std::string playerBytes;
};

TEST_F(MiniGameTreasureBattleTest, CreationLogsItsPrizeTableGradeAndBoard) {
  MiniGameTreasureBattle& s = start();
  const engine::FrameRecord& first = game().frame();
  EXPECT_TRUE(first.logged("WinGolds[0][0]=1"));
  EXPECT_TRUE(first.logged("WinGolds[9][4]=5000"));
  EXPECT_TRUE(first.logged("gradeBet=BattleInfo.Bet=4"));
  EXPECT_EQ(s.betLevel, 4);
  EXPECT_EQ(s.seaFrame, 0);
  for (int r = 0; r < bonus::kBoxRows; ++r) {
    for (int c = 0; c < bonus::kBoxesPerRow; ++c) {
      const int value = s.board()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].value;
      EXPECT_TRUE(first.logged("Treasur[" + std::to_string(r) + "][" + std::to_string(c) +
                               "]=" + std::to_string(value)));
      EXPECT_TRUE(value == 0 || (value >= 30 && value <= 150)) << "row 4 of the prizes";
    }
  }
}

TEST_F(MiniGameTreasureBattleTest, TheTopBarIsPlainAndOpenBoxesShowTheirValueFromTheCorner) {
  records::_Battletag battle = battleRecord();
  battle.battleSpins = 12345;
  battle.battleCoin = 4321;
  MiniGameTreasureBattle& s = start(battle);
  game().tap(boxCentre(1, 2));
  // A grouped number would read 12,345, so finding the bare digits proves the plain form.
  const engine::DrawRecord* spins = game().frame().findText("12345");
  ASSERT_NE(spins, nullptr);
  EXPECT_EQ(spins->position, (Vec2{680, 1245}));
  EXPECT_NE(game().frame().findText("4321"), nullptr);
  EXPECT_NE(game().frame().findPicture("main_rologo.png"), nullptr);

  const int value = s.board()[2][1].value;
  const engine::DrawRecord* shown = game().frame().findText(std::to_string(value));
  ASSERT_NE(shown, nullptr);
  // From the board's corner at (40, 100), 127 leads to column 1 and 2 * 115 = 230 to row 2; the
  // label then sits 30 and 40 inside the box, at (197, 370).
  EXPECT_EQ(shown->position, (Vec2{40 + 127 + 30, 100 + 230 + 40}));
  EXPECT_EQ(shown->anchor, (Vec2{0, 0}));
  EXPECT_EQ(shown->color, (engine::Color3B{255, 0, 0}));
}

TEST_F(MiniGameTreasureBattleTest, ThePrizeGoesIntoTheBattleScoreOnlyAndOnlyOnce) {
  MiniGameTreasureBattle& s = start();
  openUntilWon();
  const int prize = s.treasureWin();
  game().tap(kBackToGame);
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"btndouble.mp3"}));
  // The battle machine is built at once: it resumes from the record.
  records::_Battletag saved = savedBattle();
  EXPECT_EQ(saved.gold, 5000 + prize);
  EXPECT_EQ(saved.Bet, 4);
  EXPECT_EQ(playerFileBytes(), playerBytes) << "the player's gold never sees the prize";

  // The second tap comes before the fade has run and must not pay again.
  game().tap(kBackToGame);
  EXPECT_EQ(savedBattle().gold, 5000 + prize);
  // Journaled once, as the treasure, on the battle score alone.
  int lines = 0;
  for (const auto& e : records::readLedger(game().ledger().path())) {
    EXPECT_EQ(e.account, records::Account::BattleScore);
    EXPECT_EQ(e.cause, records::Cause::Treasure);
    EXPECT_EQ(e.after - e.before, prize);
    ++lines;
  }
  // The checks inside the loop would also pass on an empty ledger, so the count proves that the
  // entry exists.
  EXPECT_EQ(lines, 1);
  game().step(60);  // past the fade: the battle machine is on screen
  const SlotBattle* machine = game().layer<SlotBattle>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->BattleInfo.Battle, 0) << "the battle machine has taken the hand-back";
  EXPECT_EQ(machine->battleGold, saved.gold);
}

TEST_F(MiniGameTreasureBattleTest, ADamagedGradeUsesTheNearestRowAndLogsIt) {
  records::_Battletag battle = battleRecord();
  battle.Bet = 12;
  MiniGameTreasureBattle& s = start(battle);
  EXPECT_EQ(s.betLevel, 9);
  EXPECT_TRUE(game().frame().logged("treasure game: bet level 12 out of range, using 9"));
  // The log keeps the 12 from the record, while betLevel holds the clamped 9.
  EXPECT_TRUE(game().frame().logged("gradeBet=BattleInfo.Bet=12"));
}

}  // namespace
}  // namespace bonus_test

/*
 * Plays the treasure board in its free form: the player's bet level selects a row of prizes,
 * seeded random draws fill the boxes, and the prize shown by three open boxes is paid into the
 * player's gold by the popup's button. Tests write a player record, enter the scene, tap boxes,
 * and read the result from the scene, the drawn frame and the saved file. The random draws come
 * from a generator seeded with the harness clock, which lets a test work out the same board by
 * itself.
 */
#include "bonus/MiniGameTreasure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BonusSceneTest.h"
#include "bonus/logic/TreasureBoard.h"
#include "machine/CasinoSlot.h"

namespace bonus_test {
namespace {

using bonus::Board;
using bonus::TreasureStatus;
using engine::Vec2;

// Seed for replaying the scene's random draws. It has to equal the harness clock at creation, or
// the expected board and sea no longer match.
constexpr double kCreationTime = 1'700'000'000.0;

class MiniGameTreasureTest : public BonusSceneTest {
 public:
  MiniGameTreasure& start(const records::_filetag& record = playerRecord()) {
    writePlayer(record);
    return enter<MiniGameTreasure>(app::SceneId::MiniGameTreasure);
  }
  MiniGameTreasure& scene() { return screen<MiniGameTreasure>(); }

  // Opens boxes left to right, bottom up, until the game is won; returns how many were opened.
  int openUntilWon() {
    int opened = 0;
    for (int k = 0; k < bonus::kBoxes && scene().gameStatus() == TreasureStatus::Picking; ++k) {
      game().tap(boxCentre(k % 5, k / 5));
      ++opened;
    }
    // EXPECT rather than ASSERT, which does not compile in a function that returns a value.
    EXPECT_EQ(scene().gameStatus(), TreasureStatus::Won);
    return opened;
  }
};

TEST_F(MiniGameTreasureTest, CreationFillsTheBoardFromTheBetLevelsRowThenPicksTheSea) {
  records::_filetag record = playerRecord();
  record.musicOn = 1;
  // Differs from the 9 of the default record, so the test also shows that the level is read from
  // the file.
  record.betIndex = 6;
  MiniGameTreasure& s = start(record);

  // The generator's state is shared by the whole process, so seeding it again after start()
  // replays what the scene drew. The board must be drawn before the sea, since swapping the two
  // would change both results.
  srand48(static_cast<long>(kCreationTime));
  const Board expected = bonus::boardInit(bonus::WinGolds[6], machine::drawLrand48);
  const int expectedSea = static_cast<int>(lrand48() % 215);
  EXPECT_EQ(s.board(), expected);
  EXPECT_EQ(s.seaFrame, expectedSea);
  EXPECT_EQ(s.betLevel, 6);
  EXPECT_EQ(s.gameStatus(), TreasureStatus::Picking);
  EXPECT_TRUE(musicStarted("treasure.mp3"));

  game().step();
  EXPECT_EQ(game().frame().countPicture("minigame02_boxclose.png"), 20);
  const engine::DrawRecord* three = game().frame().findText("3");
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->position, (Vec2{435, 688}));
  const engine::DrawRecord* coins = game().frame().findText("200");
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->position, (Vec2{250, 1245}));
  EXPECT_NE(game().frame().findPicture("main_jelogo.png"), nullptr);
}

TEST_F(MiniGameTreasureTest, OpeningBoxesUntilThreeMatchShowsThePrizeAndPaysItOnTheButton) {
  MiniGameTreasure& s = start();
  game().tap(boxCentre(2, 1));
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"treasureopen.mp3"}));
  // The board is indexed row first but boxCentre takes the column first, so the tap at (2, 1)
  // opens board()[1][2].
  EXPECT_TRUE(s.board()[1][2].opened);
  EXPECT_EQ(s.pickColumn, 2);
  EXPECT_EQ(s.pickRow, 1);
  EXPECT_TRUE(s.exploding);
  // The explosion at the opened box; its frame counter is shared by every visit.
  bool exploded = false;
  for (const std::string& name : game().frame().pictures()) {
    if (name.starts_with("subexplosion0")) {
      exploded = true;
      EXPECT_EQ(game().frame().findPicture(name)->position, (Vec2{127 * 2 + 105, 115 + 158}));
    }
  }
  EXPECT_TRUE(exploded);
  const int value = s.board()[1][2].value;
  const engine::DrawRecord* shown = game().frame().findText(std::to_string(value));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->name, "number.fnt");
  // This gives 40 + 254 + 55 = 349 and 100 + 115 + 60 = 275. The offset inside the box is 55 and
  // 60 here, against 30 and 40 in the battle form.
  EXPECT_EQ(shown->position, (Vec2{40 + 127 * 2 + 55, 100 + 115 + 60}));
  screenshot("treasure_open");
  game().step(8);
  EXPECT_FALSE(s.exploding);
  screenshot("treasure_board");

  openUntilWon();
  const int prize = s.treasureWin();
  int showingPrize = 0;
  for (const auto& row : s.board()) {
    for (const bonus::Box& box : row) showingPrize += box.opened && box.value == prize ? 1 : 0;
  }
  EXPECT_EQ(showingPrize, 3) << "the prize is the one three open boxes show";
  EXPECT_TRUE(game().frame().logged(
      "value=" + std::to_string(bonus::EstimateTreasure(s.board(), bonus::WinGolds[9])) +
      " wingold=" + std::to_string(prize)));
  game().step();
  const engine::DrawRecord* amount = game().frame().findText("$" + std::to_string(prize));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->position, (Vec2{365, 995}));
  screenshot("treasure_prize");
  EXPECT_EQ(savedPlayer().gold, 10000) << "nothing is paid before the button";

  // The board no longer opens. A closed box is always left: no board needs more than 15 openings
  // to show three of a prize, and the game ends at the first.
  const auto boxOf = [&](int k) -> const bonus::Box& {
    return s.board()[static_cast<std::size_t>(k / 5)][static_cast<std::size_t>(k % 5)];
  };
  int closed = 0;
  while (closed < bonus::kBoxes && boxOf(closed).opened) ++closed;
  ASSERT_LT(closed, bonus::kBoxes);
  game().tap(boxCentre(closed % 5, closed / 5));
  EXPECT_FALSE(boxOf(closed).opened);
  // effectsPlayed() covers the latest tap or step, so the sounds of the earlier openings do not
  // count here.
  EXPECT_TRUE(effectsPlayed().empty());

  game().tap(kBackToGame);
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"btndouble.mp3"}));
  EXPECT_TRUE(game().frame().logged(" WinGold=" + std::to_string(prize)));
  EXPECT_FALSE(musicStopped());
  // Read before the fade runs: the prize has to be in the file as soon as the button is tapped.
  // Coins and bet index must come through the save unchanged.
  const records::_filetag saved = savedPlayer();
  EXPECT_EQ(saved.gold, 10000 + prize);
  EXPECT_EQ(saved.treasureVisited, 1);
  EXPECT_EQ(saved.coin, 200);
  EXPECT_EQ(saved.betIndex, 9);
  // At 60 frames a second, 48 frames are a fade of 0.8 s.
  EXPECT_NEAR(framesOfFade(), 48, 1);
  EXPECT_NE(game().layer<CasinoSlot>(), nullptr);
}

TEST_F(MiniGameTreasureTest, TouchAreasAreOpenIntervals) {
  struct Case {
    Vec2 point;
    int column, row;  // the box opened, or -1
  };
  // Five columns of 127 and four rows of 115 from (40, 100) reach (675, 560). For (674.9, 559.9)
  // that is 634.9 / 127 = 4.99 and 459.9 / 115 = 3.99, so column 4, row 3. A point exactly on an
  // edge, such as x = 40 or x = 675, opens nothing.
  constexpr Case kCases[] = {
      {{674.9f, 559.9f}, 4, 3}, {{40.1f, 100.1f}, 0, 0}, {{675, 300}, -1, -1},
      {{40, 300}, -1, -1},      {{300, 560}, -1, -1},    {{300, 100}, -1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    restart();
    MiniGameTreasure& s = start();
    game().tap(c.point);
    int opened = 0;
    for (const auto& row : s.board()) {
      for (const bonus::Box& box : row) opened += box.opened ? 1 : 0;
    }
    // Counting over the whole board also catches a tap that opens more than one box.
    EXPECT_EQ(opened, c.column < 0 ? 0 : 1);
    if (c.column >= 0) {
      EXPECT_TRUE(
          s.board()[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.column)].opened);
    }
  }

  // The popup's button: 230..485 x 810..890, only once won.
  struct Button {
    Vec2 point;
    bool leaves;
  };
  // The four misses lie exactly on the four edges, and the two hits lie half a unit inside
  // opposite corners.
  constexpr Button kButton[] = {
      {{230, 850}, false}, {{230.5f, 810.5f}, true}, {{484.5f, 889.5f}, true},
      {{485, 850}, false}, {{350, 810}, false},      {{350, 890}, false},
  };
  for (const Button& b : kButton) {
    SCOPED_TRACE(testing::Message() << b.point.x << "," << b.point.y);
    restart();
    start();
    // These points are above the board, which ends at y = 560, so the tap opens no box and a sound
    // could come only from the button.
    game().tap(b.point);
    EXPECT_TRUE(effectsPlayed().empty()) << "the button works only once won";
    openUntilWon();
    game().tap(b.point);
    EXPECT_EQ(!effectsPlayed().empty(), b.leaves);
  }
}

TEST_F(MiniGameTreasureTest, ABetLevelOutOfRangeUsesTheNearestRow) {
  struct Case {
    int betIndex;
    int row;
  };
  // -3 lies below the table and is held to row 0, 99 lies above it and is held to row 9, and 0 is
  // in range and stays.
  constexpr Case kCases[] = {{-3, 0}, {99, 9}, {0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.betIndex);
    restart();
    records::_filetag record = playerRecord();
    record.betIndex = c.betIndex;
    MiniGameTreasure& s = start(record);
    EXPECT_EQ(s.betLevel, c.row);
    for (const auto& row : s.board()) {
      for (const bonus::Box& box : row) {
        // A box may hold 0 even where the row has no such prize, so 0 is accepted beside the row's
        // values.
        EXPECT_TRUE(box.value == 0 ||
                    std::find(bonus::WinGolds[static_cast<std::size_t>(c.row)].begin(),
                              bonus::WinGolds[static_cast<std::size_t>(c.row)].end(),
                              box.value) != bonus::WinGolds[static_cast<std::size_t>(c.row)].end());
      }
    }
  }
}

}  // namespace
}  // namespace bonus_test

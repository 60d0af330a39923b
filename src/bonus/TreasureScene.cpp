/*
 * Runs the treasure box screen. createGame picks a prize row by bet level and has the game fill
 * the board from it; touches then open boxes until the game reports a win, and the popup's button
 * pays the prize and hands back to the machine. Each frame is drawn from the board and the status.
 * The explosion alone has drawing state of its own: a flag and a box position in the screen, and a
 * frame counter that outlives it.
 */
#include "bonus/TreasureScene.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bonus/logic/Settlement.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/RenderTexture.h"
#include "engine/Touch.h"
#include "engine/io/Log.h"
#include "records/Amounts.h"
#include "records/Bounds.h"

namespace bonus {
namespace {

using engine::Rect;
using engine::Vec2;

constexpr Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr engine::Color3B kGold{255, 200, 0};
constexpr engine::Color3B kRed{255, 0, 0};

constexpr float kLeaveFade = 0.8f;
constexpr CoinPacing kCoinPacing{.after = 0.04f, .restarts = true};
constexpr int kExplosionFrames = 8;

// The explosion counters, one per screen class for the life of the process: an explosion left
// unfinished goes on from its frame on the next visit.
int freePlayExplosionFrame = 0;
int battleExplosionFrame = 0;

constexpr Rect kBackToGameArea{230, 810, 255, 80};  // 230..485 x 810..890

// Lower left corner of a box: row 1, column 2 gives (40 + 254, 100 + 115) = (294, 215).
// drawExplosion repeats this grid in its own numbers, shifted by (65, 58), and boxAt finds touched
// boxes without this function, so a new layout must change all three.
Vec2 boxCorner(int row, int column) {
  return {40.f + 127.f * static_cast<float>(column), 100.f + 115.f * static_cast<float>(row)};
}

}  // namespace

const TreasureForm FreePlayTreasureForm{
    .logsBoard = false,
    .randomSeaStart = true,
    .centredBoxValues = true,
    .separatedTopBar = true,
};

const TreasureForm BattleTreasureForm{
    .logsBoard = true,
    .randomSeaStart = false,
    .centredBoxValues = false,
    .separatedTopBar = false,
};

// ---- Creation -------------------------------------------------------------------------------

TreasureScene::TreasureScene()
    : BonusScene("treasure game", kCoinPacing, nullptr), form_(FreePlayTreasureForm) {}

TreasureScene::TreasureScene(records::_Battletag* battle)
    : BonusScene("treasure game", kCoinPacing, battle), form_(BattleTreasureForm) {}

bool TreasureScene::createGame() {
  prizeTable = WinGolds;
  if (form_.logsBoard) {
    for (int row = 0; row < kBetLevels; ++row) {
      for (int i = 0; i < kPrizes; ++i) {
        engine::logTrace("WinGolds[%d][%d]=%d", row, i,
                         prizeTable[static_cast<std::size_t>(row)][static_cast<std::size_t>(i)]);
      }
    }
  }
  // Comes before boardInit, where the game draws the board's random numbers through drawLrand48.
  srand48(static_cast<long>(engine::Director::current()->clock().now()));

  readRecords(ReadOrder::PlayerFirst);
  const int grade = accounts().betGrade;
  // The grade comes from a record and ends up as an index into prizeTable, so it is bounded first;
  // the warning still names the number that was read.
  const records::Bounded level = records::boundBetIndex(grade);
  if (level.changed)
    engine::logWarning("treasure game: bet level %d out of range, using %d", grade, level.value);
  betLevel = level.value;
  if (form_.logsBoard) engine::log("gradeBet=BattleInfo.Bet=%d", grade);

  boardInit(betLevel);
  startCoinBox();
  startSea(form_.randomSeaStart);
  startMusic("treasure.mp3");
  return true;
}

void TreasureScene::boardInit(int level) {
  const int row = records::boundBetIndex(level).value;
  game.start(prizeTable[static_cast<std::size_t>(row)], machine::drawLrand48);
  if (!form_.logsBoard) return;
  for (int r = 0; r < kBoxRows; ++r) {
    for (int c = 0; c < kBoxesPerRow; ++c) {
      engine::logTrace("Treasur[%d][%d]=%d", r, c,
                       board()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].value);
    }
  }
}

// Hands out a reference, so the steps made in drawExplosion stay in the counter after the screen
// is gone.
int& TreasureScene::explosionFrame() {
  return battleRecord() ? battleExplosionFrame : freePlayExplosionFrame;
}

// ---- Touches --------------------------------------------------------------------------------

void TreasureScene::touchEndedAt(Vec2 p) {
  // A touch on a box ends here even after the win; the popup's button is tested only for points
  // that lie on no box.
  if (const std::optional<BoxPick> pick = boxAt(p.x, p.y)) {
    if (gameStatus() != TreasureStatus::Won) openBox(*pick);
    return;
  }
  if (gameStatus() == TreasureStatus::Won && kBackToGameArea.containsStrict(p)) collect();
}

void TreasureScene::openBox(BoxPick pick) {
  pickColumn = pick.column;
  pickRow = pick.row;
  // Set for each pick, whatever the game makes of it. There is one position and the counter is not
  // reset, so a pick during an explosion takes over its remaining pictures: at counter 3 the new
  // box begins with picture 4.
  exploding = true;
  // Read before the box is opened, so the first log line shows the win as it stood before this
  // pick.
  const int winBefore = treasureWin();
  const OpenOutcome outcome = game.open(pick);
  engine::log("value=%d wingold=%d", outcome.judged, winBefore);
  if (outcome.decided) engine::log("value=%d wingold=%d", outcome.judged, outcome.prize);
  playEffect("treasureopen.mp3");
}

void TreasureScene::payPrize() {
  settle(treasureWin(), records::Cause::Treasure, {}, &MyInfo.treasureVisited);
}

void TreasureScene::settleAtEnd() {
  if (gameStatus() == TreasureStatus::Won) payPrize();
}

void TreasureScene::collect() {
  payPrize();
  engine::log(" WinGold=%d", treasureWin());
  handBack(kLeaveFade, "btndouble.mp3");
}

// ---- Drawing --------------------------------------------------------------------------------

void TreasureScene::drawGame(engine::Canvas& canvas) {
  drawMiniGame(canvas);
  drawCoinBox(canvas);
  if (gameStatus() == TreasureStatus::Won) drawGetWin(canvas);

  drawLogo(canvas);
  const Accounts shown = accounts();
  if (form_.separatedTopBar) {
    drawTopBar(canvas, records::CommaPrint(static_cast<std::uint32_t>(shown.spins)),
               records::CommaPrint(static_cast<std::uint32_t>(shown.coins)), 1.f);
  } else {
    drawTopBar(canvas, std::to_string(shown.spins), std::to_string(shown.coins), 1.f);
  }
}

void TreasureScene::drawMiniGame(engine::Canvas& canvas) {
  canvas.sprite("main_back.png", {0, 0}, kLowerLeft);
  canvas.sprite("minigame02_back.png", {0, 0}, kLowerLeft);
  canvas.label("Arial", 60, "3", {435, 688}, engine::kAnchorCenter, kGold);

  for (int r = 0; r < kBoxRows; ++r) {
    for (int c = 0; c < kBoxesPerRow; ++c) {
      const Box& b = board()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const Vec2 corner = boxCorner(r, c);
      if (!b.opened) {
        canvas.sprite("minigame02_boxclose.png", corner, kLowerLeft);
        continue;
      }
      canvas.sprite("minigame02_boxopen.png", corner, kLowerLeft);
      const std::string value = std::to_string(b.value);
      // A centred value stays in the middle of the box whatever its number of digits; the other
      // form fixes the left edge, and longer values grow to the right.
      if (form_.centredBoxValues) {
        canvas.bmLabel("number.fnt", value, corner + Vec2{55, 60}, engine::kAnchorCenter, kRed);
      } else {
        canvas.bmLabel("number.fnt", value, corner + Vec2{30, 40}, kLowerLeft, kRed);
      }
    }
  }
  if (exploding) drawExplosion(canvas);
}

void TreasureScene::drawExplosion(engine::Canvas& canvas) {
  int& counter = explosionFrame();
  // Brings the kept counter into 0 to 7, so the picture number is 1 to 8 and fits the single digit
  // after the 0 in the file name.
  if (counter < 0 || counter >= kExplosionFrames) counter = 0;
  char picture[32];
  std::snprintf(picture, sizeof picture, "subexplosion0%d.png", counter + 1);
  canvas.sprite(picture, {127.f * static_cast<float>(pickColumn) + 105.f,
                          115.f * static_cast<float>(pickRow) + 158.f});
  // Each drawn frame shows one picture. After the eighth the counter returns to 0 for the next
  // explosion, and clearing the flag stops the drawing.
  if (++counter >= kExplosionFrames) {
    counter = 0;
    exploding = false;
  }
}

void TreasureScene::drawGetWin(engine::Canvas& canvas) {
  drawGetWinPopup(canvas, treasureWin(), 365);
}

}  // namespace bonus

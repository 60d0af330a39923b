/*
 * Runs a pick-a-box game from creation to payout. Creation seeds the generator, reads the records
 * and has TreasureGame fill the board from one prize row; touches then go through openBox until
 * the status is Won, after which the popup's button leads to collect. The prize is paid in memory
 * by payPrize, guarded by settled, and saving is a separate step. The timer paces the coin box and
 * the sea, while the explosion moves on with each drawn frame.
 */
#include "bonus/TreasureScene.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bonus/BonusViews.h"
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
constexpr float kCoinStep = 0.04f;
constexpr float kSeaStep = 0.25f;
constexpr int kExplosionFrames = 8;

constexpr Rect kBackToGameArea{230, 810, 255, 80};  // 230..485 x 810..890

// Lower left corner of a box, with y growing by row: row 1, column 2 gives (294, 215).
Vec2 boxCorner(int row, int column) {
  return {40.f + 127.f * static_cast<float>(column), 100.f + 115.f * static_cast<float>(row)};
}

void logPoint(Vec2 p) {
  engine::log("%f,%f", static_cast<double>(p.x), static_cast<double>(p.y));
}

}  // namespace

const TreasureForm FreePlayTreasureForm{
    .returnScene = app::SceneId::CasinoSlot,
    .logsBoard = false,
    .randomSeaStart = true,
    .centredBoxValues = true,
    .separatedTopBar = true,
    .balanceAccount = records::Account::Gold,
};

const TreasureForm BattleTreasureForm{
    .returnScene = app::SceneId::SlotBattle,
    .logsBoard = true,
    .randomSeaStart = false,
    .centredBoxValues = false,
    .separatedTopBar = false,
    .balanceAccount = records::Account::BattleScore,
};

// ---- Creation -------------------------------------------------------------------------------

bool TreasureScene::init() {
  engine::Director* director = engine::Director::current();
  if (!director) {
    engine::log("treasure game: no director");
    return false;
  }
  prizeTable = WinGolds;
  if (form().logsBoard) {
    for (int row = 0; row < kBetLevels; ++row) {
      for (int i = 0; i < kPrizes; ++i) {
        engine::log("WinGolds[%d][%d]=%d", row, i,
                    prizeTable[static_cast<std::size_t>(row)][static_cast<std::size_t>(i)]);
      }
    }
  }
  // Must come before boardInit and the sea's random start, since both draw from this generator.
  srand48(static_cast<long>(director->clock().now()));
  setTouchEnabled(true);
  schedule([this](float dt) { OnTimer(dt); });

  readRecords();
  // Valid only after readRecords: accounts() refers to the record's fields. The raw grade is kept
  // for the logs, and only the bounded level picks a prize row.
  const int grade = accounts().betGrade;
  const records::Bounded level = records::boundBetIndex(grade);
  if (level.changed)
    engine::log("treasure game: bet level %d out of range, using %d", grade, level.value);
  betLevel = level.value;
  if (form().logsBoard) engine::log("gradeBet=BattleInfo.Bet=%d", grade);

  boardInit(betLevel);
  box.Init();
  BonusSymbolInit();
  // A form with a fixed start takes no random number here.
  seaFrame = form().randomSeaStart ? static_cast<int>(lrand48() % kSeaStartChoices) : 0;
  startMusic(MyInfo, "treasure.mp3");
  return true;
}

void TreasureScene::boardInit(int level) {
  // Bounded again because this method is public and the value indexes prizeTable directly.
  const int row = records::boundBetIndex(level).value;
  game.start(prizeTable[static_cast<std::size_t>(row)], machine::drawLrand48);
  if (!form().logsBoard) return;
  for (int r = 0; r < kBoxRows; ++r) {
    for (int c = 0; c < kBoxesPerRow; ++c) {
      engine::log("Treasur[%d][%d]=%d", r, c,
                  board()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].value);
    }
  }
}

void TreasureScene::BonusSymbolInit() {
  if (multiplierStrip.init()) addChild(multiplierStrip.node());
}

// ---- Timer ----------------------------------------------------------------------------------

void TreasureScene::OnTimer(float dt) {
  coinTick += dt;
  // The tick restarts from zero and drops the excess, so the real interval is a whole number of
  // frames: at 1/60 s a frame, the coin box moves on every third one (0.05 s).
  if (coinTick > kCoinStep) {
    coinTick = 0.f;
    box.CoinTimer();
  }
  seaTick += dt;
  if (seaTick > kSeaStep) {
    seaTick = 0.f;
    // Only raises a flag here; drawSea passes it on with the next drawn frame.
    seaAdvance = true;
  }
}

// ---- Touches --------------------------------------------------------------------------------

void TreasureScene::onTouchBegan(const engine::Touch& touch) {
  logPoint(touch.location);
}

void TreasureScene::onTouchMoved(const engine::Touch& touch) {
  logPoint(touch.location);
}

void TreasureScene::onTouchEnded(const engine::Touch& touch) {
  const Vec2 p = touch.location;
  logPoint(p);
  // A touch on a box ends here even after the win, so it never reaches the button test below.
  if (const std::optional<BoxPick> pick = boxAt(p.x, p.y)) {
    if (gameStatus() != TreasureStatus::Won) openBox(*pick);
    return;
  }
  if (gameStatus() == TreasureStatus::Won && kBackToGameArea.containsStrict(p)) collect();
}

void TreasureScene::openBox(BoxPick pick) {
  // The pick is remembered because drawExplosion places its pictures by it in later frames.
  pickColumn = pick.column;
  pickRow = pick.row;
  exploding = true;
  // Taken before open(), which can change the win, so the first log line shows the amount before
  // this pick.
  const int winBefore = treasureWin();
  const OpenOutcome outcome = game.open(pick);
  engine::log("value=%d wingold=%d", outcome.judged, winBefore);
  if (outcome.decided) engine::log("value=%d wingold=%d", outcome.judged, outcome.prize);
  playEffect(MyInfo, "treasureopen.mp3");
}

void TreasureScene::payPrize() {
  // collect() can run again when the scene change fails, and the program can end after collect()
  // has paid; without this guard the prize would be added twice.
  if (settled) return;
  // The struct holds references, so the changes below land in the record itself although the local
  // is const.
  const Accounts accounts = this->accounts();
  records::ledger::change(accounts.balance, form().balanceAccount, treasureWin(),
                          records::Cause::Treasure);
  accounts.leftBonus = 1;
  settled = true;
}

void TreasureScene::applicationWillTerminate() {
  if (gameStatus() == TreasureStatus::Won) payPrize();
  // Tests settled rather than the status, so a prize paid by collect() just before the end is
  // saved here too.
  if (settled) saveRecords();
}

void TreasureScene::collect() {
  payPrize();
  engine::log(" WinGold=%d", treasureWin());
  // The save is handed over as a callback, so the payment must already be in the record by now.
  // The popup stays usable if the change fails, because the status remains Won.
  app::changeScene({form().returnScene, kLeaveFade, "btndouble.mp3", MyInfo.effectOn != 0,
                    [this] { saveRecords(); }});
}

// ---- Drawing --------------------------------------------------------------------------------

void TreasureScene::draw(engine::Canvas& canvas) {
  // Later calls paint over earlier ones: the popup covers the board and the coin box, and the logo
  // and top bar come last.
  drawSea(canvas);
  drawMiniGame(canvas);
  drawCoinBox(canvas);
  if (gameStatus() == TreasureStatus::Won) drawGetWin(canvas);

  const Accounts shown = accounts();
  drawLogo(canvas, shown.symbolType);
  if (form().separatedTopBar) {
    drawTopBar(canvas, records::CommaPrint(static_cast<std::uint32_t>(shown.spins)),
               records::CommaPrint(static_cast<std::uint32_t>(shown.coins)), 1.f);
  } else {
    drawTopBar(canvas, std::to_string(shown.spins), std::to_string(shown.coins), 1.f);
  }
}

void TreasureScene::drawSea(engine::Canvas& canvas) {
  bonus::drawSea(canvas, seaFrame, seaAdvance);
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
      // Both offsets count from the box's lower left corner; the anchor decides whether a longer
      // number grows to both sides or only to the right.
      if (form().centredBoxValues) {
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
  // The counter outlives the screen, so it is checked before use. This also keeps the picture
  // number within 1..8, the single digit that the name has room for.
  if (counter < 0 || counter >= kExplosionFrames) counter = 0;
  char picture[32];
  std::snprintf(picture, sizeof picture, "subexplosion0%d.png", counter + 1);
  // This is the box corner plus (65, 58): for row 1, column 2, corner (294, 215) gives (359, 273).
  // A change to the spacing in boxCorner must be repeated here.
  canvas.sprite(picture, {127.f * static_cast<float>(pickColumn) + 105.f,
                          115.f * static_cast<float>(pickRow) + 158.f});
  // One picture per drawn frame, so a full run takes eight frames. A run left with the counter at
  // 3 makes the next explosion show only the last five.
  if (++counter >= kExplosionFrames) {
    counter = 0;
    exploding = false;
  }
}

void TreasureScene::drawCoinBox(engine::Canvas& canvas) {
  machine::drawCoinBox(canvas, box, multiplierStrip);
}

void TreasureScene::drawGetWin(engine::Canvas& canvas) {
  drawWinPopupFrame(canvas);
  // Room for the sign, any 32-bit int and the terminator.
  char amount[24];
  std::snprintf(amount, sizeof amount, "$%d", treasureWin());
  canvas.label("Arial", 50, amount, {365, 995}, engine::kAnchorCenter, kGold);
}

}  // namespace bonus

/*
 * Runs the shared frame work of a bonus screen on either the player record or a battle record,
 * chosen by whether battle_ is set. The timer steps the coin box and the sea and keeps the record
 * on file, while drawing first takes in a purchase and then paints the sea and the game. A game
 * pays its result through settle() and leaves through handBack(). The flags settled_ and
 * handedBack_ guard these steps: the first allows one payment, the second stops coin steps, saves
 * and purchases once the scene change has been accepted.
 */
#include "bonus/BonusScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Globals.h"
#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/RenderTexture.h"
#include "engine/Touch.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"
#include "machine/Sea.h"
#include "machine/logic/SlotTables.h"
#include "records/FileOperation.h"

namespace bonus {
namespace {

constexpr engine::Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr engine::Vec2 kRightMiddle{1.f, 0.5f};
constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Color3B kGold{255, 200, 0};

constexpr float kSeaStep = 0.25f;
// The bonus screens' sea runs through pictures 0..215; a random start is lrand48() % 215.
constexpr int kSeaLastPicture = 215;
constexpr int kSeaStartChoices = 215;

records::FileOperation recordFiles() {
  engine::Director* director = engine::Director::current();
  return records::FileOperation(director ? director->writablePath() : std::string());
}

void logPoint(engine::Vec2 p) {
  engine::logTrace("%f,%f", static_cast<double>(p.x), static_cast<double>(p.y));
}

}  // namespace

// Only stores the pointer: the record belongs to the derived scene, whose members are not
// constructed yet while this runs, so it must not be read here.
BonusScene::BonusScene(const char* game, CoinPacing pacing, records::_Battletag* battle)
    : game_(game), pacing_(pacing), battle_(battle) {}

// ---- Creation -------------------------------------------------------------------------------

bool BonusScene::init() {
  if (!engine::Director::current()) {
    engine::logError("%s: no director", game_);
    return false;
  }
  schedule([this](float dt) { OnTimer(dt); });
  setTouchEnabled(true);
  return createGame();
}

void BonusScene::readRecords(ReadOrder order) {
  const records::FileOperation files = recordFiles();
  if (!battle_) {
    recordSync_.readAtCreation(files, MyInfo);
    return;
  }
  // Reads that fail are logged by the file operation and leave the record zeroed.
  if (order == ReadOrder::BattleFirst) files.readBattleFile(*battle_);
  files.readFile(MyInfo);
  if (order == ReadOrder::PlayerFirst) files.readBattleFile(*battle_);
  // The baseline for keepOnFile(): without it the first check would see a difference and write a
  // record that play has not touched.
  keptBattle_ = *battle_;
}

void BonusScene::startCoinBox() {
  box.Init();
  BonusSymbolInit();
}

void BonusScene::BonusSymbolInit() {
  if (multiplierStrip.init()) addChild(multiplierStrip.node());
}

void BonusScene::startSea(bool random) {
  // The remainder gives a start picture of 0 to 214.
  seaFrame = random ? static_cast<int>(lrand48() % kSeaStartChoices) : 0;
}

void BonusScene::startMusic(const char* file) {
  // The switch comes from MyInfo, so the records must be read before this is called.
  if (MyInfo.musicOn && app::hasServices()) app::services().audio.playMusic(file, true);
}

// ---- Records --------------------------------------------------------------------------------

BonusScene::Accounts BonusScene::accounts() {
  // The result holds references into the live record, so a write to the stake or balance changes
  // the record itself, and the next save carries it.
  if (battle_) {
    records::_Battletag& b = *battle_;
    return {b.battleWinGold, b.gold, b.battleCoin, b.battleSpins, b.SymbolType, b.Bet};
  }
  return {MyInfo.WinGold,   MyInfo.gold,       MyInfo.coin,
          MyInfo.spinCount, MyInfo.SymbolType, MyInfo.betIndex};
}

void BonusScene::saveRecords() {
  if (battle_) {
    recordFiles().saveBattleFile(*battle_);
  } else {
    recordSync_.save(recordFiles(), MyInfo);
  }
}

void BonusScene::keepOnFile() {
  if (!battle_) {
    recordSync_.save(recordFiles(), MyInfo);  // writes nothing when nothing changed
    return;
  }
  // Compares whole records byte by byte, so a change to any field counts. The baseline moves only
  // after a successful save; a failed one is therefore tried again at the next check.
  if (std::memcmp(&keptBattle_, battle_, sizeof keptBattle_) == 0) return;
  if (recordFiles().saveBattleFile(*battle_)) keptBattle_ = *battle_;
}

void BonusScene::readBackPurchase() {
  // A battle form never writes the player record: the battle machine takes the purchase in.
  // A screen on a blank record (its file unreadable at creation) plays its game on that record
  // to the end; the machine takes the file in.
  if (battle_ || handedBack_ || !recordSync_.mayWrite()) return;
  // Reads and clears the counter in one atomic step, so a purchase signalled just afterwards is
  // still seen in the next frame. The guards above come first because a screen that cannot take
  // the purchase in must leave the counter standing for the machine.
  if (g_iInAppPurchasesDone.exchange(0) == 0) return;
  recordSync_.readBack(recordFiles(), MyInfo);
}

// ---- Play -----------------------------------------------------------------------------------

void BonusScene::playEffect(const char* file) {
  app::playEffect(MyInfo.effectOn != 0, file);
}

void BonusScene::stopMusic() {
  if (app::hasServices()) app::services().audio.stopMusic();
}

void BonusScene::settle(std::int64_t amount, records::Cause cause, std::string_view detail,
                        std::uint8_t* freePlayFlag) {
  // A second call, for example when the program ends after the player has finished but before the
  // hand-back, must not pay again.
  if (settled_) return;
  records::ledger::change(accounts().balance, play().balanceAccount, amount, cause, detail);
  if (battle_) {
    // Set together with the payment, so one save carries both the new balance and the flag.
    battle_->Battle = 1;
  } else if (freePlayFlag) {
    *freePlayFlag = 1;
  }
  settled_ = true;
}

void BonusScene::handBack(float fadeSeconds, const char* sound) {
  // The save travels with the request as a callback. handedBack_ is set only when the change is
  // accepted; after a refusal the timer goes on keeping the record and handBack() can be called
  // again.
  if (app::changeScene({play().returnScene, fadeSeconds, sound, MyInfo.effectOn != 0,
                        [this] { saveRecords(); }})) {
    handedBack_ = true;
  }
}

void BonusScene::applicationWillTerminate() {
  if (handedBack_) return;
  // Runs even if the result is already settled, since settle() then does nothing; the save below
  // still writes that earlier result. A game that chooses not to settle leaves the file as it was
  // last kept.
  settleAtEnd();
  if (settled_) saveRecords();
}

// ---- Timer and touches ----------------------------------------------------------------------

void BonusScene::OnTimer(float dt) {
  if (!handedBack_) {
    coinTick += dt;
    if (coinTick > pacing_.after) {
      // Restarting drops the overshoot. With `after` at 0.1 and frames of 0.04, the sum passes the
      // limit on the third frame at 0.12 and begins again from 0. Without a restart the sum stays
      // above the limit, so each later frame steps the box.
      if (pacing_.restarts) coinTick = 0.f;
      box.CoinTimer();
    }
    keepTimer_ -= dt;
    if (keepTimer_ <= 0.f) {
      // Reset before the check, so even a failed save waits the full two seconds before another
      // try.
      keepTimer_ = kKeepSeconds;
      keepOnFile();
    }
  }
  // Outside the guard above, so the sea keeps moving during the fade; it touches no record.
  seaTick += dt;
  if (seaTick > kSeaStep) {
    seaTick = 0.f;
    seaAdvance = true;
  }
}

void BonusScene::onTouchBegan(const engine::Touch& touch) {
  logPoint(touch.location);
}

void BonusScene::onTouchMoved(const engine::Touch& touch) {
  logPoint(touch.location);
}

void BonusScene::onTouchEnded(const engine::Touch& touch) {
  logPoint(touch.location);
  touchEndedAt(touch.location);
}

// ---- Drawing --------------------------------------------------------------------------------

void BonusScene::draw(engine::Canvas& canvas) {
  // Comes before the drawing so that this frame already shows the credited amounts.
  readBackPurchase();
  drawSea(canvas);
  drawGame(canvas);
}

void BonusScene::drawSea(engine::Canvas& canvas) {
  // The screen's own picture counter: the machine's `seaCount` goes on where it was when the
  // player comes back.
  machine::drawSea(canvas, seaFrame, seaAdvance, kSeaLastPicture);
  // The request is used up by the frame that draws it; several timer steps between two frames move
  // the sea by one request only.
  seaAdvance = false;
}

void BonusScene::drawCoinBox(engine::Canvas& canvas) {
  machine::drawCoinBox(canvas, box, multiplierStrip);
}

void BonusScene::drawLogo(engine::Canvas& canvas) {
  const int symbolType = accounts().symbolType;
  const std::string_view logo = machine::machineInfo(symbolType).logo;
  // A symbol type that is no machine, as a damaged record may hold, draws no logo.
  if (machine::isMachine(symbolType) && !logo.empty()) canvas.sprite(logo, {360, 1240});
}

void BonusScene::drawTopBar(engine::Canvas& canvas, std::string_view spins, std::string_view coins,
                            float scale) {
  canvas.bmLabel("arial.fnt", spins, {680, 1245}, kRightMiddle, kYellow, scale);
  canvas.bmLabel("arial.fnt", coins, {250, 1245}, kRightMiddle, kYellow, scale);
}

void BonusScene::drawGetWinPopup(engine::Canvas& canvas, int amount, float amountX) {
  canvas.sprite("minigame01_pop.png", {50, 760}, kLowerLeft);
  canvas.sprite("minigame01_congratulations.png", {80, 905}, kLowerLeft);
  canvas.sprite("minigame01_backgamedup.png", {220, 805}, kLowerLeft);
  // The longest text, a dollar sign with the lowest int, takes 12 characters plus the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "$%d", amount);
  canvas.label("Arial", 50, text, {amountX, 995}, engine::kAnchorCenter, kGold);
}

}  // namespace bonus

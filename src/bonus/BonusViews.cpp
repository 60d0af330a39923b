/*
 * Gives the bonus screens their common drawing, sound and record calls. Nothing is kept here
 * between calls: a screen passes in its own sea counter, texts and player record. Music goes
 * through the app services only when those exist, and each record call builds a fresh file
 * operation on the current director's writable folder.
 */
#include "bonus/BonusViews.h"

#include "app/SceneFlow.h"
#include "app/Services.h"
#include "bonus/logic/Settlement.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/io/Audio.h"
#include "machine/Sea.h"
#include "machine/logic/SlotTables.h"
#include "records/FileOperation.h"

namespace bonus {
namespace {

constexpr engine::Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr engine::Vec2 kRightMiddle{1.f, 0.5f};
constexpr engine::Color3B kYellow{255, 255, 0};

std::string writableDir() {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

}  // namespace

void drawSea(engine::Canvas& canvas, int& seaFrame, bool& seaAdvance) {
  machine::drawSea(canvas, seaFrame, seaAdvance, kSeaLastPicture);
  // One request moves the sea by one picture at most, however many frames are drawn before the
  // flag is set again.
  seaAdvance = false;
}

void drawLogo(engine::Canvas& canvas, int symbolType) {
  const std::string_view logo = machine::machineInfo(symbolType).logo;
  if (machine::isMachine(symbolType) && !logo.empty()) canvas.sprite(logo, {360, 1240});
}

void drawTopBar(engine::Canvas& canvas, std::string_view spins, std::string_view coins,
                float scale) {
  canvas.bmLabel("arial.fnt", spins, {680, 1245}, kRightMiddle, kYellow, scale);
  canvas.bmLabel("arial.fnt", coins, {250, 1245}, kRightMiddle, kYellow, scale);
}

void drawWinPopupFrame(engine::Canvas& canvas) {
  canvas.sprite("minigame01_pop.png", {50, 760}, kLowerLeft);
  canvas.sprite("minigame01_congratulations.png", {80, 905}, kLowerLeft);
  // The card and treasure screens test touches on this button with rectangles of their own, both
  // starting at (230, 810), so moving the picture means moving those too.
  canvas.sprite("minigame01_backgamedup.png", {220, 805}, kLowerLeft);
}

void playEffect(const records::_filetag& player, const char* file) {
  app::playEffect(player.effectOn != 0, file);
}

void startMusic(const records::_filetag& player, const char* file) {
  if (player.musicOn && app::hasServices()) app::services().audio.playMusic(file, true);
}

// Takes no player record: the music stops whatever the player's music switch says.
void stopMusic() {
  if (app::hasServices()) app::services().audio.stopMusic();
}

records::FileOperation recordFiles() {
  return records::FileOperation(writableDir());
}

bool readPlayerRecord(records::_filetag& player) {
  return records::FileOperation(writableDir()).readFile(player);
}

bool readBattleRecord(records::_Battletag& battle) {
  return records::FileOperation(writableDir()).readBattleFile(battle);
}

void saveBattleRecord(const records::_Battletag& battle) {
  records::FileOperation(writableDir()).saveBattleFile(battle);
}

}  // namespace bonus

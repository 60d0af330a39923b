/*
 * Runs bonus scenes in a harness and gives the tests their records, their saved files and a view
 * of what the last frame drew and played. A test writes its records first, then enters a scene,
 * which loads them, and reads the files back after the taps. The record helpers open the files
 * directly in the harness's data folder, so they see what was really saved and not what a scene
 * holds in memory. The sound and picture queries look at the latest frame alone, so they must be
 * asked before the next step.
 */
#include "BonusSceneTest.h"

#include <fstream>
#include <iterator>

#include "app/Globals.h"
#include "engine/Director.h"
#include "records/FileOperation.h"

namespace bonus_test {

records::_filetag playerRecord() {
  records::_filetag r{};
  r.gold = 10000;
  r.WinGold = 500;
  r.coin = 200;
  r.spinCount = 7;
  r.SymbolType = 2;
  r.betIndex = 9;
  r.lineCount = 9;
  r.effectOn = 1;
  return r;
}

records::_Battletag battleRecord() {
  records::_Battletag b{};
  b.battleWinGold = 200;
  b.gold = 5000;
  b.battleCoin = 30;
  b.battleSpins = 12;
  b.SymbolType = 3;
  b.Bet = 4;
  b.lineCount = 9;
  b.status = 2;
  return b;
}

// These globals outlive the harness, so values left by an earlier test would leak into this one.
void BonusSceneTest::SetUp() {
  harness_.emplace();
  seaCount = 0;
  g_Index = 0;
  g_iInAppPurchasesDone = 0;
}

void BonusSceneTest::TearDown() {
  harness_.reset();
  g_iInAppPurchasesDone = 0;
}

// The records lie in the harness's data folder, so a case has to write them again after this call,
// and must not use a scene it got before it.
void BonusSceneTest::restart() {
  harness_.reset();
  harness_.emplace();
  seaCount = 0;
  g_iInAppPurchasesDone = 0;
}

void BonusSceneTest::writePlayer(const records::_filetag& record) {
  // ASSERT leaves only this helper; the test itself runs on with the failure recorded.
  ASSERT_TRUE(records::FileOperation(game().dataDir()).saveFile(record));
}

void BonusSceneTest::writeBattle(const records::_Battletag& record) {
  ASSERT_TRUE(records::FileOperation(game().dataDir()).saveBattleFile(record));
}

records::_filetag BonusSceneTest::savedPlayer() {
  records::_filetag record{};
  // ASSERT needs a function returning void, so a failed read is reported here and the caller still
  // gets a record.
  EXPECT_TRUE(records::FileOperation(game().dataDir()).readFile(record));
  return record;
}

records::_Battletag BonusSceneTest::savedBattle() {
  records::_Battletag record{};
  EXPECT_TRUE(records::FileOperation(game().dataDir()).readBattleFile(record));
  return record;
}

std::string BonusSceneTest::playerFileBytes() {
  std::ifstream in(game().dataDir() + "Tindarels.dat", std::ios::binary);
  // A file that cannot be opened makes both iterators equal at once, which gives the empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int BonusSceneTest::framesOfFade() {
  int frames = 0;
  game().step();  // the change asked for takes effect
  // The limit turns a fade that never ends into a wrong count, 601, instead of a hanging test.
  while (game().director().isFading() && frames < 600) {
    game().step();
    ++frames;
  }
  return frames + 1;
}

std::vector<std::string> BonusSceneTest::effectsPlayed() {
  std::vector<std::string> files;
  for (const engine::SoundEvent& e : game().frame().sounds) {
    if (e.action == engine::SoundAction::PlayEffect) files.push_back(e.file);
  }
  return files;
}

bool BonusSceneTest::musicStarted(const std::string& file) {
  for (const engine::SoundEvent& e : game().frame().sounds) {
    // Music played without looping does not count as started.
    if (e.action == engine::SoundAction::PlayMusic && e.file == file && e.loop) return true;
  }
  return false;
}

bool BonusSceneTest::musicStopped() {
  for (const engine::SoundEvent& e : game().frame().sounds) {
    if (e.action == engine::SoundAction::StopMusic) return true;
  }
  return false;
}

std::vector<std::string> BonusSceneTest::picturesInOrder() {
  std::vector<std::string> out;
  for (const std::string& name : game().frame().pictures()) {
    // Only neighbours are merged: a, a, b, a gives a, b, a, so the drawing order stays visible.
    if (out.empty() || out.back() != name) out.push_back(name);
  }
  return out;
}

void BonusSceneTest::screenshot(const char* name) {
  const char* dir = std::getenv("TINDARELS_SCREENSHOTS");
  // An empty variable counts as unset; without a folder the call does nothing, so tests may leave
  // it in place.
  if (!dir || !*dir) return;
  const std::string path = std::string(dir) + "/" + name + ".png";
  EXPECT_TRUE(game().engine().screenshot(path)) << path;
}

}  // namespace bonus_test

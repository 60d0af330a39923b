#include "bonus/MiniGameTreasure.h"

#include "bonus/BonusViews.h"

namespace {

// One explosion counter for every free-play treasure screen of the process: an explosion left
// unfinished goes on from its frame on the next visit.
int freePlayExplosionFrame = 0;

}  // namespace

std::shared_ptr<engine::Scene> MiniGameTreasure::scene() {
  return engine::createScene<MiniGameTreasure>();
}

std::shared_ptr<MiniGameTreasure> MiniGameTreasure::create() {
  return engine::create<MiniGameTreasure>();
}

void MiniGameTreasure::readRecords() {
  recordSync.readAtCreation(bonus::recordFiles(), MyInfo);
}

MiniGameTreasure::Accounts MiniGameTreasure::accounts() {
  return {MyInfo.gold,       MyInfo.coin,     MyInfo.spinCount,
          MyInfo.SymbolType, MyInfo.betIndex, MyInfo.treasureVisited};
}

void MiniGameTreasure::saveRecords() {
  recordSync.save(bonus::recordFiles(), MyInfo);
}

int& MiniGameTreasure::explosionFrame() {
  return freePlayExplosionFrame;
}

/*
 * Plugs the battle record into the shared treasure screen: readRecords fills it, the base pays
 * through the references that accounts returns, and saveRecords writes the same struct back.
 */
#include "bonus/MiniGameTreasureBattle.h"

#include "bonus/BonusViews.h"

namespace {

// The battle screens' own explosion counter, apart from the free-play one.
int battleExplosionFrame = 0;

}  // namespace

std::shared_ptr<engine::Scene> MiniGameTreasureBattle::scene() {
  return engine::createScene<MiniGameTreasureBattle>();
}

std::shared_ptr<MiniGameTreasureBattle> MiniGameTreasureBattle::create() {
  return engine::create<MiniGameTreasureBattle>();
}

void MiniGameTreasureBattle::readRecords() {
  bonus::readPlayerRecord(MyInfo);
  bonus::readBattleRecord(BattleInfo);
}

// These bind by position to references into BattleInfo: swapping two of the int fields would still
// compile, and pay or show the wrong one.
MiniGameTreasureBattle::Accounts MiniGameTreasureBattle::accounts() {
  return {BattleInfo.gold,       BattleInfo.battleCoin, BattleInfo.battleSpins,
          BattleInfo.SymbolType, BattleInfo.Bet,        BattleInfo.Battle};
}

void MiniGameTreasureBattle::saveRecords() {
  bonus::saveBattleRecord(BattleInfo);
}

int& MiniGameTreasureBattle::explosionFrame() {
  return battleExplosionFrame;
}

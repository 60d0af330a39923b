/*
 * Plugs the battle record into the shared card game screen: readRecords fills the record, accounts
 * hands its fields over, and saveRecords writes the same struct back.
 */
#include "bonus/MiniGameBattle.h"

#include "bonus/BonusViews.h"
#include "engine/io/Log.h"

std::shared_ptr<engine::Scene> MiniGameBattle::scene() {
  return engine::createScene<MiniGameBattle>();
}

std::shared_ptr<MiniGameBattle> MiniGameBattle::create() {
  return engine::create<MiniGameBattle>();
}

void MiniGameBattle::readRecords() {
  bonus::readBattleRecord(BattleInfo);
  bonus::readPlayerRecord(MyInfo);
}

// The fields are matched by position, so their order here is binding.
MiniGameBattle::Accounts MiniGameBattle::accounts() {
  return {BattleInfo.battleWinGold, BattleInfo.gold,       BattleInfo.battleCoin,
          BattleInfo.battleSpins,   BattleInfo.SymbolType, &BattleInfo.Battle};
}

void MiniGameBattle::saveRecords() {
  bonus::saveBattleRecord(BattleInfo);
}

void MiniGameBattle::logLeaving() {
  engine::log("Minigame:BattleInfo.Battle=%d", BattleInfo.Battle);
}

/*
 * Plays the card double-up on the player record alone: WinGold is the stake and gold the balance,
 * and recordSync both reads the record at creation and saves it.
 */
#include "bonus/MiniGame.h"

#include "bonus/BonusViews.h"

std::shared_ptr<engine::Scene> MiniGame::scene() {
  return engine::createScene<MiniGame>();
}

std::shared_ptr<MiniGame> MiniGame::create() {
  return engine::create<MiniGame>();
}

void MiniGame::readRecords() {
  recordSync.readAtCreation(bonus::recordFiles(), MyInfo);
}

MiniGame::Accounts MiniGame::accounts() {
  return {MyInfo.WinGold, MyInfo.gold, MyInfo.coin, MyInfo.spinCount, MyInfo.SymbolType, nullptr};
}

void MiniGame::saveRecords() {
  recordSync.save(bonus::recordFiles(), MyInfo);
}

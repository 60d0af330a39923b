#pragma once
// The card double-up game of the battle machine.
//
// The battle record carries the stake (`battleWinGold`) in and the result out, into the battle
// score `BattleInfo.gold`; `Battle` = 1 tells the battle machine to restore itself from the record.
// Only the battle record is saved. The player record is read for the sound switches alone. There
// is no paid retry, and every way out leads back to the battle machine.

#include "bonus/CardGameScene.h"
#include "records/Records.h"

class MiniGameBattle final : public bonus::SceneClass<MiniGameBattle, bonus::CardGameScene> {
 public:
  MiniGameBattle() : SceneClass(&BattleInfo) {}

  records::_Battletag BattleInfo{};
};

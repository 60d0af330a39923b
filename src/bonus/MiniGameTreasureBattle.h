#pragma once
// The treasure box game of the battle machine.
//
// The battle record carries the bet grade (`Bet`) in and the prize out, into the battle score
// `BattleInfo.gold`, with `Battle` = 1 so that the battle machine restores itself from the record.
// Only the battle record is saved; the player record is read for the sound switches alone and the
// prize never reaches the player's gold.

#include "bonus/TreasureScene.h"
#include "records/Records.h"

class MiniGameTreasureBattle final
    : public bonus::SceneClass<MiniGameTreasureBattle, bonus::TreasureScene> {
 public:
  MiniGameTreasureBattle() : SceneClass(&BattleInfo) {}

  records::_Battletag BattleInfo{};
};

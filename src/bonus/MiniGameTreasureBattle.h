#pragma once
// The treasure box game of the battle machine.
//
// The battle record carries the bet grade (`Bet`) in and the prize out, into the battle score
// `BattleInfo.gold`, with `Battle` = 1 so that the battle machine restores itself from the record.
// Only the battle record is saved; the player record is read for the sound switches alone and the
// prize never reaches the player's gold.

#include <memory>

#include "bonus/TreasureScene.h"
#include "records/Records.h"

class MiniGameTreasureBattle final : public bonus::TreasureScene {
 public:
  static std::shared_ptr<engine::Scene> scene();
  static std::shared_ptr<MiniGameTreasureBattle> create();

  records::_Battletag BattleInfo{};

 protected:
  const bonus::TreasureForm& form() const override { return bonus::BattleTreasureForm; }
  void readRecords() override;
  Accounts accounts() override;
  void saveRecords() override;
  int& explosionFrame() override;
};

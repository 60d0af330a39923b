#pragma once
// The card double-up game of the battle machine.
//
// The battle record carries the stake (`battleWinGold`) in and the result out, into the battle
// score `BattleInfo.gold`; `Battle` = 1 tells the battle machine to restore itself from the record.
// Only the battle record is saved. The player record is read for the sound switches alone. There
// is no paid retry, and every way out leads back to the battle machine.

#include <memory>

#include "bonus/CardGameScene.h"
#include "records/Records.h"

class MiniGameBattle final : public bonus::CardGameScene {
 public:
  static std::shared_ptr<engine::Scene> scene();
  static std::shared_ptr<MiniGameBattle> create();

  records::_Battletag BattleInfo{};

 protected:
  const bonus::CardForm& form() const override { return bonus::BattleCardForm; }
  void readRecords() override;
  Accounts accounts() override;
  void saveRecords() override;
  void logLeaving() override;
};

#pragma once
// The card double-up game of the free-play machine.
//
// The player record carries the stake (`WinGold`) in and the result out: leaving after a win adds
// the gain over the stake to `gold`, leaving after a loss takes the stake off it (the machine paid
// it in when the spin won), and the record is saved before the change back to the machine. A retry
// is paid from the record's `coin`.

#include <memory>

#include "bonus/CardGameScene.h"
#include "records/RecordSync.h"
#include "records/Records.h"

class MiniGame final : public bonus::CardGameScene {
 public:
  static std::shared_ptr<engine::Scene> scene();
  static std::shared_ptr<MiniGame> create();

 protected:
  const bonus::CardForm& form() const override { return bonus::FreePlayCardForm; }
  void readRecords() override;
  Accounts accounts() override;
  void saveRecords() override;

 private:
  // The record against the file: a purchase credited meanwhile is taken in before a save, and a
  // file that could not be read is never saved over.
  records::RecordSync recordSync;
};

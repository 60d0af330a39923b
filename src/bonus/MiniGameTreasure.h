#pragma once
// The treasure box game of the free-play machine.
//
// The player record carries the bet level (`betIndex`) in and the prize out: the popup's button
// adds the prize to `gold`, sets `treasureVisited` and saves the record before the change back
// to the machine. Until then `gold` is unchanged.

#include <memory>

#include "bonus/TreasureScene.h"
#include "records/RecordSync.h"
#include "records/Records.h"

class MiniGameTreasure final : public bonus::TreasureScene {
 public:
  static std::shared_ptr<engine::Scene> scene();
  static std::shared_ptr<MiniGameTreasure> create();

 protected:
  const bonus::TreasureForm& form() const override { return bonus::FreePlayTreasureForm; }
  void readRecords() override;
  Accounts accounts() override;
  void saveRecords() override;
  int& explosionFrame() override;

 private:
  // The record against the file: a purchase credited meanwhile is taken in before a save, and a
  // file that could not be read is never saved over.
  records::RecordSync recordSync;
};

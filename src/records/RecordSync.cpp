#include "records/RecordSync.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/io/Log.h"

namespace records {
namespace {

// The record is its file's bytes, without padding: comparing bytes compares what a save writes.
static_assert(sizeof(records::_filetag) == 104);

bool sameBytes(const records::_filetag& a, const records::_filetag& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::int32_t addSaturated(std::int32_t value, std::int64_t add) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{value} + add, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

records::ReadResult RecordSync::readAtCreation(const records::FileOperation& files,
                                               records::_filetag& mine) {
  const records::ReadResult result = files.read(mine);
  switch (result) {
    case records::ReadResult::Read:
      lastSynced_ = mine;
      mayWrite_ = true;
      break;
    case records::ReadResult::Missing:
      lastSynced_ = {};
      mayWrite_ = true;
      break;
    case records::ReadResult::Failed:
      mayWrite_ = false;
      engine::logWarning("the player record cannot be read; this screen saves nothing");
      break;
  }
  return result;
}

FileGain RecordSync::absorb(const records::_filetag& file, records::_filetag& mine) {
  const std::int64_t gold = std::int64_t{file.gold} - lastSynced_.gold;
  const std::int64_t coins = std::int64_t{file.coin} - lastSynced_.coin;
  lastSynced_ = file;
  // Only the store writes the file while this scene runs, and the store only adds. A file that
  // holds less (removed, or restored from elsewhere) takes nothing from the player.
  if (gold < 0 || coins < 0) {
    engine::logWarning("the record file lost gold %lld or coins %lld; this screen keeps its totals",
                       static_cast<long long>(-gold), static_cast<long long>(-coins));
  }
  const FileGain gain{std::max<std::int64_t>(gold, 0), std::max<std::int64_t>(coins, 0)};
  if (!gain.any()) return gain;
  engine::log("the record file gained gold %lld and coins %lld", static_cast<long long>(gain.gold),
              static_cast<long long>(gain.coins));
  mine.gold = addSaturated(mine.gold, gain.gold);
  mine.coin = addSaturated(mine.coin, gain.coins);
  return gain;
}

FileGain RecordSync::save(const records::FileOperation& files, records::_filetag& mine) {
  if (!mayWrite_) {
    engine::logWarning("not saving over a player record that could not be read");
    return {};
  }
  if (sameBytes(mine, lastSynced_)) return {};
  FileGain gain;
  const bool saved = files.updateFile([&](records::_filetag& file) {
    gain = absorb(file, mine);
    file = mine;
  });
  // The file went unreadable since creation: the record in memory is the latest there is.
  if (saved || files.saveFile(mine)) lastSynced_ = mine;
  return gain;
}

std::optional<FileGain> RecordSync::readBack(const records::FileOperation& files,
                                             records::_filetag& mine) {
  records::_filetag file{};
  if (files.read(file) != records::ReadResult::Read) {
    engine::logWarning("a purchase was reported but the player record cannot be read");
    return std::nullopt;
  }
  if (!mayWrite_) {
    // The file this scene could not read at creation is readable again: it is the player's.
    mine = file;
    lastSynced_ = file;
    mayWrite_ = true;
    return FileGain{};
  }
  return absorb(file, mine);
}

}  // namespace records

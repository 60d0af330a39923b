#pragma once
// A scene's own copy of the player record, kept in step with the file that the store's purchase
// completion credits from a thread of its own.
//
// A purchase goes to the file, not to the scene: the scene hears of it at its next frame
// (g_iInAppPurchasesDone). Until then a save of the scene must not write over the credit, and
// afterwards taking the file in must not drop what the scene has changed and not yet saved
// (gold of the timed bonus counted in, a stake paid). So the scene remembers the record as it
// last read or wrote it: the gold and coins the file has gained since then are a purchase, and
// are added to the scene's copy, which keeps everything else of its own.
//
// A file that exists but could not be read when the scene was created leaves the scene on a
// blank record; such a scene never saves, so the player's file stays for a later visit to read.

#include <cstdint>
#include <optional>

#include "records/FileOperation.h"
#include "records/Records.h"

namespace records {

// What the file gained since the scene last read or saved it.
struct FileGain {
  std::int64_t gold = 0;
  std::int64_t coins = 0;
  bool any() const { return gold != 0 || coins != 0; }
};

class RecordSync {
 public:
  // Reads the scene's record at its creation. `mine` is left as it was unless the file was read.
  records::ReadResult readAtCreation(const records::FileOperation& files, records::_filetag& mine);

  // Saves `mine` under the record lock, first adding to it what the file gained. Writes nothing
  // when the scene may not write (its record could not be read) or when `mine` holds nothing new
  // since the last read or save: a scene that asks for a save after handing over to the next one
  // then cannot undo what the next scene has saved meanwhile. Returns the gain taken in.
  FileGain save(const records::FileOperation& files, records::_filetag& mine);

  // The read-back after a purchase: adds the file's gain to `mine`. Nothing when the file cannot
  // be read (logged). A file unreadable at creation and readable now replaces `mine` whole, and
  // the scene may save from then on.
  std::optional<FileGain> readBack(const records::FileOperation& files, records::_filetag& mine);

  // False while the scene plays on a blank record because its file could not be read.
  bool mayWrite() const { return mayWrite_; }

  // The rule under save and readBack: adds the gold and coins the file holds above the last sync
  // to `mine` (each total held within int32; a file holding less takes nothing away) and takes
  // `file` as the new last sync.
  FileGain absorb(const records::_filetag& file, records::_filetag& mine);

 private:
  records::_filetag lastSynced_{};
  bool mayWrite_ = true;
};

}  // namespace records

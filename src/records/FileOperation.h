#pragma once
// Reads and saves the three record files in the writable directory.
//
// Every call reads or writes one whole record; failures are logged and reported, never thrown.
//
// Reading copies the file's bytes over the record: a shorter file fills only the record's first
// bytes and leaves the rest as it was, a longer one fills the record and the rest is ignored, and
// a file that cannot be opened leaves the record untouched. Nothing in the bytes is checked: use
// Bounds.h before a value indexes a table.
//
// Saving never empties the old file first. The record goes to a temporary file beside it, which
// is synced and then renamed over the old one, so a crash, a full disk or any other failure at
// any point leaves either the old file or the new one, each whole. A failed save leaves no
// temporary file behind. Every save first writes out and syncs the installed journal (Ledger.h),
// so the journal is always ahead of the files.
//
// A record path that holds something other than a regular file (a FIFO, a socket, a device, a
// directory) is never read and never saved over: reading it gives ReadResult::Failed at once.
//
// All record file access in the process is serialised by one lock, shared by every
// FileOperation, so the purchase completion on the store's thread and a scene on the main thread
// never see half a file. updateFile runs a read-modify-write of the player file under that lock.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/Records.h"

namespace records {

enum class ReadResult {
  Read,     // the file was opened and its bytes copied over the record
  Missing,  // there is no such file (the player's first start)
  Failed,   // the file exists but could not be opened or read; the record is untouched
};

// Saves of any record that failed since the process started, counted on every thread. The records
// only log a failed save; the game watches this count to tell the player.
std::uint64_t failedSaveCount();

class FileOperation {
 public:
  static constexpr std::string_view kPlayerFileName = "Tindarels.dat";
  static constexpr std::string_view kBattleFileName = "TindarelBattle.dat";
  static constexpr std::string_view kHistoryFileName = "TindarelRankingInfoResult.dat";

  // The engine's writable directory, ending with a path separator (one is added if it does not).
  explicit FileOperation(std::string writableDirectory);

  // True when the file was read. False leaves the record as it was.
  bool readFile(_filetag& info) const { return read(info) == ReadResult::Read; }
  bool readBattleFile(_Battletag& info) const { return read(info) == ReadResult::Read; }
  bool readRankingInfoResultFile(_rankingResult& info) const {
    return read(info) == ReadResult::Read;
  }

  // As the read* calls, telling a missing file (a first start) from one that failed.
  ReadResult read(_filetag& info) const;
  ReadResult read(_Battletag& info) const;
  ReadResult read(_rankingResult& info) const;

  // True when the record is in its file. False leaves the previous file whole; callers that go on
  // with the record in memory may ignore it.
  bool saveFile(const _filetag& info) const;
  bool saveBattleFile(const _Battletag& info) const;
  bool saveRankingInfoResultFile(const _rankingResult& info) const;

  // Reads the player file into a cleared record, lets `change` modify it and saves it, all under
  // the record lock, so no other reader or saver comes in between. A missing file is changed as a
  // cleared record. A file that exists but cannot be read is left alone: `change` does not run,
  // nothing is saved, and the result is false. Otherwise the result is the save's.
  // `change` may call this FileOperation's other operations (the lock is re-entrant).
  bool updateFile(const std::function<void(_filetag&)>& change) const;
  // As updateFile, where `change` may also refuse the save by returning false (the result is then
  // false and the file is left as it was).
  bool updateFileIf(const std::function<bool(_filetag&)>& change) const;

  // Directory + file name.
  std::string pathOf(std::string_view fileName) const;

 private:
  std::string directory_;
};

}  // namespace records

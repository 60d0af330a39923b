#include "records/FileOperation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "engine/io/Log.h"
#include "records/Ledger.h"

namespace records {
namespace {

// Serialises every record file access in the process. Re-entrant so that an updateFile change
// may itself read or save a record.
std::recursive_mutex& recordLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::atomic<std::uint64_t> failedSaves{0};

enum class Record { Player, Battle, History };

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

void logCannotOpen(Record record, const std::string& path) {
  switch (record) {
    case Record::Player:
      engine::log("can not open file %s", path.c_str());
      break;
    case Record::Battle:
    case Record::History:
      engine::log("can not open Battle file %s", path.c_str());
      break;
  }
}

void logCannotCreate(Record record, const std::string& path) {
  switch (record) {
    case Record::Player:
      engine::logWarning("can not create file %s", path.c_str());
      break;
    case Record::Battle:
      engine::logWarning("can not create Battle file %s", path.c_str());
      break;
    case Record::History:
      engine::logWarning("can not create RankingInfoResult file %s", path.c_str());
      break;
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the result: on some file systems a failed write shows only here.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// Special files (a FIFO, a socket, a device) sit where only a record file belongs: reading one
// could block or never end, and a save would replace it. A directory is left to the calls
// themselves, which refuse it.
bool isSpecialFile(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

ReadResult readRecordFile(Record record, const std::string& path, void* dest, std::size_t size) {
  // Non-blocking, so that opening a FIFO named like the record returns at once.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) {
    const int error = errno;
    logCannotOpen(record, path);
    if (error == ENOENT) return ReadResult::Missing;
    engine::logWarning("open %s: %s", path.c_str(), errnoText(error).c_str());
    return ReadResult::Failed;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    logCannotOpen(record, path);
    engine::logWarning("%s is not a regular file: not read as a record", path.c_str());
    return ReadResult::Failed;
  }
  // Read into a copy so that a read error half-way leaves the record as it was.
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      engine::logWarning("read %s: %s", path.c_str(), errnoText(errno).c_str());
      return ReadResult::Failed;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got < size) {
    engine::logWarning("%s holds %zu of %zu bytes: the rest of the record is kept", path.c_str(),
                       got, size);
  }
  std::memcpy(dest, bytes.data(), got);
  return ReadResult::Read;
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // no progress and no error: give up rather than spin
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable. The new file is already in place, so a failure here is only
// reported: the save has happened and the old file is gone either way.
void syncDirectory(const std::string& directory) {
  const std::string dir = directory.empty() ? std::string(".") : directory;
  Descriptor handle(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot sync a directory (EINVAL); their renames need no sync.
  if (!handle.valid() || (::fsync(handle.get()) != 0 && errno != EINVAL)) {
    engine::logWarning("sync of directory %s after a save: %s", dir.c_str(),
                       errnoText(errno).c_str());
  }
}

// Temporary file, write, flush to disk, rename over the record, sync the directory. `onCreated`
// runs once the temporary file exists, before any byte is written.
bool writeRecordFile(Record record, const std::string& directory, const std::string& path,
                     const void* source, std::size_t size, const std::function<void()>& onCreated) {
  if (struct stat status{}; ::stat(path.c_str(), &status) == 0 && isSpecialFile(status.st_mode)) {
    logCannotCreate(record, path);
    engine::logWarning("save of %s refused: it is not a regular file, and is left as it is",
                       path.c_str());
    return false;
  }
  const std::string temporary = path + ".tmp";
  const char* failedStep = nullptr;
  int error = 0;
  {
    // Non-blocking for the same reason as reading: a FIFO left at this name fails the save
    // instead of hanging it.
    Descriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!file.valid()) {
      error = errno;
      logCannotCreate(record, path);
      engine::logWarning("save of %s failed creating %s: %s", path.c_str(), temporary.c_str(),
                         errnoText(error).c_str());
      return false;
    }
    if (onCreated) onCreated();
    // The log is buffered; what it holds so far (the figures being saved) goes out before the
    // record's bytes, so that a log read after a crash names every record that can be on disk.
    engine::flushLog();
    if (!writeAll(file.get(), static_cast<const char*>(source), size)) {
      failedStep = "writing";
    } else if (::fsync(file.get()) != 0) {
      failedStep = "syncing";
    } else if (!file.close()) {
      failedStep = "closing";
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
      failedStep = "renaming";
    }
    error = errno;
  }
  if (failedStep != nullptr) {
    ::unlink(temporary.c_str());
    logCannotCreate(record, path);
    engine::logWarning("save of %s failed %s %s: %s", path.c_str(), failedStep, temporary.c_str(),
                       errnoText(error).c_str());
    return false;
  }
  syncDirectory(directory);
  return true;
}

bool saveRecordFile(Record record, const std::string& directory, const std::string& path,
                    const void* source, std::size_t size, const std::function<void()>& onCreated) {
  // The journal goes first: a record on disk never holds a change whose line is not.
  if (Ledger* journal = installedLedger()) journal->flush();
  const bool saved = writeRecordFile(record, directory, path, source, size, onCreated);
  if (!saved) failedSaves.fetch_add(1, std::memory_order_relaxed);
  return saved;
}

}  // namespace

std::uint64_t failedSaveCount() {
  return failedSaves.load(std::memory_order_relaxed);
}

FileOperation::FileOperation(std::string writableDirectory)
    : directory_(std::move(writableDirectory)) {
  if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
}

std::string FileOperation::pathOf(std::string_view fileName) const {
  std::string path = directory_;
  path += fileName;
  return path;
}

ReadResult FileOperation::read(_filetag& info) const {
  std::scoped_lock lock(recordLock());
  const ReadResult result =
      readRecordFile(Record::Player, pathOf(kPlayerFileName), &info, sizeof info);
  if (result == ReadResult::Read) engine::log("read MyInfo.gold=%d", info.gold);
  return result;
}

ReadResult FileOperation::read(_Battletag& info) const {
  std::scoped_lock lock(recordLock());
  return readRecordFile(Record::Battle, pathOf(kBattleFileName), &info, sizeof info);
}

ReadResult FileOperation::read(_rankingResult& info) const {
  std::scoped_lock lock(recordLock());
  return readRecordFile(Record::History, pathOf(kHistoryFileName), &info, sizeof info);
}

bool FileOperation::saveFile(const _filetag& info) const {
  std::scoped_lock lock(recordLock());
  engine::log("before save MyInfo.gold=%d", info.gold);
  return saveRecordFile(Record::Player, directory_, pathOf(kPlayerFileName), &info, sizeof info,
                        [&info] { engine::log("saveMyInfo.gold=%d", info.gold); });
}

bool FileOperation::saveBattleFile(const _Battletag& info) const {
  std::scoped_lock lock(recordLock());
  return saveRecordFile(Record::Battle, directory_, pathOf(kBattleFileName), &info, sizeof info,
                        {});
}

bool FileOperation::saveRankingInfoResultFile(const _rankingResult& info) const {
  std::scoped_lock lock(recordLock());
  return saveRecordFile(Record::History, directory_, pathOf(kHistoryFileName), &info, sizeof info,
                        {});
}

bool FileOperation::updateFile(const std::function<void(_filetag&)>& change) const {
  if (!change) return false;  // calling an empty std::function would throw
  return updateFileIf([&change](_filetag& info) {
    change(info);
    return true;
  });
}

bool FileOperation::updateFileIf(const std::function<bool(_filetag&)>& change) const {
  if (!change) return false;
  std::scoped_lock lock(recordLock());
  _filetag info{};
  if (read(info) == ReadResult::Failed) {
    engine::logWarning("%s exists but could not be read: left as it is, nothing changed",
                       pathOf(kPlayerFileName).c_str());
    return false;
  }
  if (!change(info)) return false;
  return saveFile(info);
}

}  // namespace records

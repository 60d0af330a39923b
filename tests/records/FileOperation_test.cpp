// Reading and saving record files: partial and foreign files, missing files, and saves that fail
// part-way, which must leave the previous file whole. Each behaviour runs over all three records.

#include "records/FileOperation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "engine/io/Log.h"

namespace records {
namespace {

using testing::fileBytes;
using testing::ScratchDirectory;
using testing::writeFileBytes;
using Bytes = std::vector<unsigned char>;

// One record seen as raw bytes, so every behaviour is checked once for all three.
struct RecordCase {
  // Also names the test: the part before the dot becomes the suffix of the test name.
  const char* fileName;
  const char* cannotOpen;
  const char* cannotCreate;
  // Number of bytes in the record. Buffers handed to read and save must hold at least this many,
  // because the adapters copy that amount without checking.
  std::size_t size;
  ReadResult (*read)(const FileOperation&, Bytes&);
  bool (*save)(const FileOperation&, const Bytes&);
};

// Test names and failure messages name the file, not the bytes of the case.
void PrintTo(const RecordCase& record, std::ostream* out) {
  *out << record.fileName;
}

// Copies the bytes into a record, reads the file over it and copies the result back. Whatever the
// read left untouched therefore returns unchanged, which lets the tests see partial fills.
template <class Record>
ReadResult readAsBytes(const FileOperation& files, Bytes& bytes) {
  Record record;
  std::memcpy(&record, bytes.data(), sizeof record);
  const ReadResult result = files.read(record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return result;
}

// The save functions have different names, so the wanted one is passed as a template argument;
// this gives all three records the same plain function type.
template <class Record, bool (FileOperation::*Save)(const Record&) const>
bool saveFromBytes(const FileOperation& files, const Bytes& bytes) {
  Record record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return (files.*Save)(record);
}

// The battle and ranking records share one message for a failed open, so only the path that
// follows it in the log tells them apart.
const RecordCase kRecords[] = {
    {"Tindarels.dat", "can not open file", "can not create file", sizeof(_filetag),
     readAsBytes<_filetag>, saveFromBytes<_filetag, &FileOperation::saveFile>},
    {"TindarelBattle.dat", "can not open Battle file", "can not create Battle file",
     sizeof(_Battletag), readAsBytes<_Battletag>,
     saveFromBytes<_Battletag, &FileOperation::saveBattleFile>},
    {"TindarelRankingInfoResult.dat", "can not open Battle file",
     "can not create RankingInfoResult file", sizeof(_rankingResult), readAsBytes<_rankingResult>,
     saveFromBytes<_rankingResult, &FileOperation::saveRankingInfoResultFile>},
};

// Repeatable filler whose value at each position depends on the seed: seed 2 starts 2, 9, 16 and
// seed 3 starts 3, 10, 17. Two of the small seeds used here differ at every position, so a single
// byte from the wrong source is noticed.
Bytes patterned(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<unsigned char>((i * 7 + seed) % 251);
  return bytes;
}

class RecordFileTest : public ::testing::TestWithParam<RecordCase> {
 protected:
  // Failures are provoked on purpose here; their messages are checked through the capture and need
  // not fill the terminal.
  void SetUp() override { engine::setLogToStderr(false); }
  std::string path() const { return dir.writable() + GetParam().fileName; }
  bool logged(const char* line) const { return log.contains(std::string(line) + " " + path()); }

  // Must stay ahead of files, which is initialised from its path; members are built in the order
  // of their declaration.
  ScratchDirectory dir;
  FileOperation files{dir.writable()};
  engine::LogCapture log;
};

INSTANTIATE_TEST_SUITE_P(AllRecords, RecordFileTest, ::testing::ValuesIn(kRecords),
                         [](const auto& test) {
                           std::string name = test.param.fileName;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "Tindarels.dat" is cut to "Tindarels".
                           return name.substr(0, name.find('.'));
                         });

TEST_P(RecordFileTest, MissingFileLeavesTheRecordAsItWasAndLogs) {
  const Bytes before = patterned(GetParam().size, 1);
  Bytes record = before;
  EXPECT_EQ(GetParam().read(files, record), ReadResult::Missing);
  EXPECT_EQ(record, before);
  EXPECT_TRUE(logged(GetParam().cannotOpen));
  // A first start has no files yet: that is no fault for the terminal to show.
  EXPECT_EQ(log.levelOf(std::string(GetParam().cannotOpen) + " " + path()), engine::LogLevel::Info);
}

TEST_P(RecordFileTest, ShortFileFillsOnlyTheFirstBytes) {
  const std::size_t size = GetParam().size;
  const Bytes file = patterned(size / 2, 2);
  writeFileBytes(path(), file);
  Bytes record = patterned(size, 3);
  Bytes expected = record;
  // The expected record is the file's half followed by the second half of what was in memory
  // before. A short file is still reported as Read, not as a failure.
  std::copy(file.begin(), file.end(), expected.begin());

  EXPECT_EQ(GetParam().read(files, record), ReadResult::Read);
  EXPECT_EQ(record, expected);
}

TEST_P(RecordFileTest, LongerFileFillsTheRecordAndTheRestIsIgnored) {
  const std::size_t size = GetParam().size;
  // Fifty bytes too many: the read must stop at the record's size and not treat the surplus as an
  // error.
  const Bytes file = patterned(size + 50, 4);
  writeFileBytes(path(), file);
  Bytes record(size);

  EXPECT_EQ(GetParam().read(files, record), ReadResult::Read);
  EXPECT_EQ(record, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
}

TEST_P(RecordFileTest, SaveReplacesAForeignFileWithExactlyTheRecord) {
  // The old file is three times as long, so a save that overwrote it without shortening it would
  // leave a tail behind.
  writeFileBytes(path(), patterned(3 * GetParam().size, 5));
  const Bytes record = patterned(GetParam().size, 6);

  EXPECT_TRUE(GetParam().save(files, record));
  EXPECT_EQ(fileBytes(path()), record);
  EXPECT_EQ(dir.entries().size(), 1u) << "no temporary file is left behind";
}

TEST_P(RecordFileTest, SaveIntoAMissingDirectoryFailsAndLogs) {
  const FileOperation nowhere(dir.writable() + "gone/");
  EXPECT_FALSE(GetParam().save(nowhere, patterned(GetParam().size, 7)));
  EXPECT_EQ(
      log.levelOf(std::string(GetParam().cannotCreate) + " " + nowhere.pathOf(GetParam().fileName)),
      engine::LogLevel::Warning)
      << "a lost save is a fault the terminal shows";
  EXPECT_EQ(log.count("failed creating"), 1);
  // The save must not create the missing directory on its own.
  EXPECT_TRUE(dir.entries().empty());
}

// A rename that fails: the record's path is taken by a directory, which must survive as it was.
TEST_P(RecordFileTest, SaveWhoseRenameFailsRemovesItsTemporaryFile) {
  // Renaming a file onto a directory fails, so the save gets as far as its last step with the
  // temporary file already written. The file inside shows that the directory was neither emptied
  // nor replaced.
  std::filesystem::create_directory(path());
  writeFileBytes(path() + "/keep", Bytes{1, 2, 3});

  EXPECT_FALSE(GetParam().save(files, patterned(GetParam().size, 8)));
  EXPECT_TRUE(logged(GetParam().cannotCreate));
  EXPECT_EQ(log.count("failed renaming"), 1);
  EXPECT_EQ(fileBytes(path() + "/keep"), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.entries().size(), 1u) << "only the directory is left";
}

// Files may grow only to a few bytes (a full disk, as even root sees it): the write fails half-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write returns an error instead, so this has to come before the limit is lowered.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again afterwards.
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  // Restores the limit first and the handler second, so no write can meet the lowered limit while
  // the signal is deadly again.
  ~FileSizeLimit() {
    (void)::setrlimit(RLIMIT_FSIZE, &saved_);
    (void)std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the process-wide settings a second time, possibly while another limit is
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int);
};

TEST_P(RecordFileTest, SaveThatFailsWritingLeavesThePreviousFileWhole) {
  const Bytes previous = patterned(GetParam().size, 9);
  writeFileBytes(path(), previous);
  bool saved = true;
  {
    // Half the record fits, so the write starts and then fails. The limit holds for the whole
    // process, which is why the block ends before the checks run.
    const FileSizeLimit limit(GetParam().size / 2);
    saved = GetParam().save(files, patterned(GetParam().size, 10));
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(fileBytes(path()), previous);
  EXPECT_EQ(dir.entries().size(), 1u) << "the temporary file is removed";
  EXPECT_TRUE(logged(GetParam().cannotCreate));
  EXPECT_EQ(log.count("failed writing"), 1);
}

TEST_P(RecordFileTest, FileThatCannotBeReadIsNotMistakenForAMissingOne) {
  // Something does exist at the path, so the result must be Failed. updateFile depends on the
  // difference: after Missing it starts from a cleared record, after Failed it must not.
  std::filesystem::create_directory(path());
  const Bytes before = patterned(GetParam().size, 11);
  Bytes record = before;
  EXPECT_EQ(GetParam().read(files, record), ReadResult::Failed);
  EXPECT_EQ(record, before);
}

// What may sit at a record's path instead of a file: each is refused at once, read as Failed
// (never a first start), logged, never saved over, and counted as a failed save.
enum class Special { Fifo, Socket };

// Runs each record against each kind of special file, six combinations in all.
class SpecialFileTest : public ::testing::TestWithParam<std::tuple<RecordCase, Special>> {
 protected:
  void SetUp() override {
    engine::setLogToStderr(false);
    switch (std::get<Special>(GetParam())) {
      case Special::Fifo:
        ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
        break;
      case Special::Socket: {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a small fixed array. Strictly less leaves room for the terminator that
        // strcpy writes.
        ASSERT_LT(path().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path().c_str());
        // bind() is what creates the socket file at the record's path.
        ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        break;
      }
    }
  }
  void TearDown() override {
    // Stays -1 in the FIFO cases, where no socket is opened.
    if (socket_ >= 0) ::close(socket_);
  }
  const RecordCase& record() const { return std::get<RecordCase>(GetParam()); }
  std::string path() const { return dir.writable() + record().fileName; }
  // lstat looks at the entry itself and follows no link, so a regular file put in its place is
  // recognised.
  bool stillSpecial() const {
    struct stat status {};
    return ::lstat(path().c_str(), &status) == 0 && !S_ISREG(status.st_mode);
  }

  ScratchDirectory dir;
  FileOperation files{dir.writable()};
  engine::LogCapture log;
  int socket_ = -1;
};

INSTANTIATE_TEST_SUITE_P(AllRecords, SpecialFileTest,
                         ::testing::Combine(::testing::ValuesIn(kRecords),
                                            ::testing::Values(Special::Fifo, Special::Socket)),
                         [](const auto& test) {
                           std::string name = std::get<RecordCase>(test.param).fileName;
                           return name.substr(0, name.find('.')) +
                                  (std::get<Special>(test.param) == Special::Fifo ? "Fifo"
                                                                                  : "Socket");
                         });

TEST_P(SpecialFileTest, IsReadAsFailedAtOnceAndLogged) {
  const Bytes before = patterned(record().size, 12);
  Bytes bytes = before;
  // Opening a FIFO for reading can wait forever for a writer, so the read runs on its own thread.
  // std::launch::async is required: a deferred call would not start until somebody waited for its
  // result.
  std::future<ReadResult> read =
      std::async(std::launch::async, [&] { return record().read(files, bytes); });
  if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // A read stuck opening a FIFO: a writer lets it go, so the test fails instead of hanging.
    const int writer = ::open(path().c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when no reader is there, so the descriptor may be
    // negative.
    if (writer >= 0) ::close(writer);
    // The thread uses local variables by reference and has to finish before the test returns.
    read.wait();
    FAIL() << "reading " << path() << " blocked";
  }
  EXPECT_EQ(read.get(), ReadResult::Failed);
  EXPECT_EQ(bytes, before);
  EXPECT_TRUE(log.contains(std::string(record().cannotOpen) + " " + path()));
  // open() cannot open a socket file at all, so the line about the file's kind is expected for the
  // FIFO alone.
  if (std::get<Special>(GetParam()) == Special::Fifo) {
    EXPECT_TRUE(log.contains(path() + " is not a regular file: not read as a record"));
  }
}

TEST_P(SpecialFileTest, IsNeverSavedOver) {
  // The counter is shared by all FileOperation objects and keeps its value between tests, so the
  // difference is checked, not the total.
  const std::uint64_t failedBefore = failedSaveCount();
  EXPECT_FALSE(record().save(files, patterned(record().size, 13)));
  // A rename would replace a FIFO or a socket without an error, unlike a directory, so the refusal
  // has to come from the save itself.
  EXPECT_TRUE(stillSpecial());
  EXPECT_EQ(dir.entries().size(), 1u) << "no temporary file is left behind";
  EXPECT_TRUE(log.contains(std::string(record().cannotCreate) + " " + path()));
  EXPECT_EQ(failedSaveCount(), failedBefore + 1);
}

TEST_P(RecordFileTest, AFifoAtTheTemporaryNameFailsTheSaveInsteadOfHangingIt) {
  const Bytes previous = patterned(GetParam().size, 16);
  writeFileBytes(path(), previous);
  // The save writes to the record's path plus ".tmp" before renaming. Opening a FIFO there for
  // writing could wait for a reader that never comes.
  const std::string temporary = path() + ".tmp";
  ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
  std::future<bool> saved = std::async(
      std::launch::async, [&] { return GetParam().save(files, patterned(GetParam().size, 17)); });
  if (saved.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    const int reader = ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK);  // lets it go
    // The reader stays open until the save has ended; closing it earlier could leave the save
    // writing to a pipe without a reader, which raises SIGPIPE.
    saved.wait();
    if (reader >= 0) ::close(reader);
    FAIL() << "the save blocked";
  }
  EXPECT_FALSE(saved.get());
  EXPECT_EQ(fileBytes(path()), previous);
}

TEST_P(RecordFileTest, FailedSavesAreCountedAndGoodOnesAreNot) {
  const std::uint64_t before = failedSaveCount();
  ASSERT_TRUE(GetParam().save(files, patterned(GetParam().size, 14)));
  EXPECT_EQ(failedSaveCount(), before);
  // The directory is never created, so this save fails and must raise the count by exactly one.
  const FileOperation nowhere(dir.writable() + "gone/");
  ASSERT_FALSE(GetParam().save(nowhere, patterned(GetParam().size, 15)));
  EXPECT_EQ(failedSaveCount(), before + 1);
}

class PlayerFileTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::setLogToStderr(false); }
  ScratchDirectory dir;
  FileOperation files{dir.writable()};
  engine::LogCapture log;
};

TEST_F(PlayerFileTest, SaveAndReadLogTheGold) {
  _filetag info{};
  info.gold = 4200;
  ASSERT_TRUE(files.saveFile(info));
  ASSERT_TRUE(files.readFile(info));
  // The whole list is compared, so order and number matter: a save logs the gold before and after,
  // a read logs it once.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"before save MyInfo.gold=4200", "saveMyInfo.gold=4200",
                                      "read MyInfo.gold=4200"}));
}

TEST_F(PlayerFileTest, DirectoryWithoutTrailingSeparatorStillNamesFilesInsideIt) {
  std::string directory = dir.writable();
  // Removes the separator at the end. Simply joining the two would then name a file beside the
  // directory, with the directory's name as its prefix.
  directory.pop_back();
  const _filetag info{};
  ASSERT_TRUE(FileOperation(directory).saveFile(info));
  EXPECT_EQ(fileBytes(dir.file("Tindarels.dat")).size(), sizeof info);
}

TEST_F(PlayerFileTest, UpdateOfAMissingFileStartsFromAClearedRecord) {
  ASSERT_TRUE(files.updateFile([](_filetag& info) {
    // A missing file gives the callback a zeroed record, so 0 plus 20000 is what must be found on
    // disk afterwards.
    EXPECT_EQ(info.gold, 0);
    info.gold += 20000;
  }));
  _filetag info{};
  ASSERT_TRUE(files.readFile(info));
  EXPECT_EQ(info.gold, 20000);
}

// A player file that exists but cannot be read must not be replaced by a cleared record.
TEST_F(PlayerFileTest, UpdateLeavesAFileThatCannotBeReadAlone) {
  std::filesystem::create_directory(dir.file("Tindarels.dat"));
  bool changed = false;
  // The callback must not run at all, since there is no valid record to give it.
  EXPECT_FALSE(files.updateFile([&](_filetag&) { changed = true; }));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("Tindarels.dat")));
}

// Updates from several threads, each through its own FileOperation as the purchase completion
// does, lose no increment; a reader in between always sees a whole record (coin follows gold).
TEST_F(PlayerFileTest, ConcurrentUpdatesLoseNothingAndReadersSeeWholeRecords) {
  constexpr int kThreads = 4;
  constexpr int kUpdates = 10;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this] {
      // Each thread has its own object, so a lock kept inside one FileOperation would not be
      // enough: two threads could both read gold 7 and both write 8, losing one update.
      const FileOperation own(dir.writable());
      for (int i = 0; i < kUpdates; ++i) {
        own.updateFile([](_filetag& info) {
          info.gold += 1;
          // Ties the two fields together for the reader below: gold 7 with coin 60 would be a mix
          // of two saves.
          info.coin = info.gold * 10;
        });
      }
    });
  }
  int tornReads = 0;
  for (int i = 0; i < 50; ++i) {
    _filetag seen{};
    // A read before the first save finds no file and returns false, which does not count as torn.
    if (files.readFile(seen) && seen.coin != seen.gold * 10) ++tornReads;
  }
  // The total is final only after all threads have ended: 4 threads with 10 updates each must give
  // 40.
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(tornReads, 0);
  _filetag info{};
  ASSERT_TRUE(files.readFile(info));
  EXPECT_EQ(info.gold, kThreads * kUpdates);
}

}  // namespace
}  // namespace records

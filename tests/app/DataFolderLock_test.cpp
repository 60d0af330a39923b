// One game per data folder: the lock is exclusive, goes with its holder, and a holder that is
// killed never keeps the next game out.

#include "app/DataFolderLock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "engine/io/Log.h"

namespace app {
namespace {

using Outcome = DataFolderLock::Outcome;

class DataFolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogToStderr(false);
    // mkdtemp writes the folder's real name over the six X characters, so it needs a writable
    // buffer that holds the result afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "lock_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

TEST_F(DataFolderLockTest, ASecondHolderOfTheSameFolderIsRefusedUntilTheFirstGoes) {
  {
    const DataFolderLock first(dir_);
    ASSERT_EQ(first.outcome(), Outcome::Held);
    EXPECT_EQ(DataFolderLock(dir_).outcome(), Outcome::InUse);
    // No file in the folder holds the lock: none deleted or swapped for a dangling link frees it.
    std::filesystem::remove(dir_ + "tindarels.lock");
    std::filesystem::create_symlink(dir_ + "nowhere", dir_ + "tindarels.lock");
    EXPECT_EQ(DataFolderLock(dir_).outcome(), Outcome::InUse);

    const std::string other = dir_ + "other/";
    std::filesystem::create_directory(other);
    EXPECT_EQ(DataFolderLock(other).outcome(), Outcome::Held) << "another folder is free";
  }
  EXPECT_EQ(DataFolderLock(dir_).outcome(), Outcome::Held);
}

TEST_F(DataFolderLockTest, AKilledHolderLeavesTheFolderFree) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const DataFolderLock held(dir_);
    // The child reports its outcome as one byte, because a gtest failure recorded after fork would
    // stay in the child.
    const char state = held.outcome() == Outcome::Held ? 'h' : 'x';
    (void)!::write(ready[1], &state, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char state = 0;
  // The read blocks until the child has tried the lock. With the parent's write end closed, a
  // child that dies early gives 0 here instead of a hang.
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(state, 'h');
  EXPECT_EQ(DataFolderLock(dir_).outcome(), Outcome::InUse);

  ::kill(child, SIGKILL);
  // kill only sends the signal; the wait makes sure the child is gone before the folder is tried
  // again.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(DataFolderLock(dir_).outcome(), Outcome::Held);
}

TEST_F(DataFolderLockTest, AFolderThatCannotBeLockedCountsAsAnotherGames) {
  engine::LogCapture log;
  const DataFolderLock lock(dir_ + "missing/");
  EXPECT_EQ(lock.outcome(), Outcome::InUse);
  EXPECT_EQ(log.count("cannot open the data folder"), 1);
}

}  // namespace
}  // namespace app

#include "records/RecordSync.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>

namespace {

using records::_filetag;

_filetag totals(std::int32_t gold, std::int32_t coin) {
  _filetag r{};
  r.gold = gold;
  r.coin = coin;
  return r;
}

// The scene last saw 1,000 gold and 100 coins and has changed its copy since; the file is then
// found holding `file`.
TEST(RecordSyncAbsorb, TakesInWhatTheFileGainedAndKeepsTheScenesOwnChanges) {
  struct Case {
    const char* what;
    _filetag file;
    _filetag mine;
    std::int32_t goldAfter, coinAfter;
  };
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {"nothing new", totals(1000, 100), totals(900, 100), 900, 100},
      {"a pack", totals(21000, 2100), totals(900, 100), 20900, 2100},
      {"a pack over a full purse", totals(21000, 2100), totals(kMost - 5, 100), kMost, 2100},
      {"a file holding less takes nothing", totals(0, 0), totals(900, 100), 900, 100},
      {"gold gained, coins lost", totals(2000, 0), totals(900, 100), 1900, 100},
  };
  for (const Case& c : cases) {
    records::RecordSync sync;
    _filetag seen = totals(1000, 100);
    sync.absorb(seen, seen);  // the last sync: 1,000 gold, 100 coins
    _filetag mine = c.mine;
    mine.lineCount = 7;  // a change of the scene's own
    sync.absorb(c.file, mine);
    EXPECT_EQ(mine.gold, c.goldAfter) << c.what;
    EXPECT_EQ(mine.coin, c.coinAfter) << c.what;
    EXPECT_EQ(mine.lineCount, 7) << c.what;
  }
}

class RecordSyncFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("record_sync_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  records::FileOperation files() const { return records::FileOperation(dir_.string()); }
  std::string playerPath() const { return files().pathOf(records::FileOperation::kPlayerFileName); }

  std::filesystem::path dir_;
};

// Another writer saves between the scene's read and its save (as the next scene does after a
// hand-over): a save of nothing new leaves that file as it is.
TEST_F(RecordSyncFiles, ASaveOfNothingNewWritesNothing) {
  ASSERT_TRUE(files().saveFile(totals(1000, 100)));
  records::RecordSync sync;
  _filetag mine{};
  ASSERT_EQ(sync.readAtCreation(files(), mine), records::ReadResult::Read);
  ASSERT_TRUE(files().saveFile(totals(700, 100)));  // the other writer
  sync.save(files(), mine);
  _filetag file{};
  ASSERT_TRUE(files().readFile(file));
  EXPECT_EQ(file.gold, 700);

  mine.lineCount = 3;  // something new: saved, with the other writer's loss not taken in
  sync.save(files(), mine);
  ASSERT_TRUE(files().readFile(file));
  EXPECT_EQ(file.gold, 1000);
  EXPECT_EQ(file.lineCount, 3);
}

TEST_F(RecordSyncFiles, AFileThatCouldNotBeReadIsNeverSavedOverUntilItReadsAgain) {
  const std::string path = playerPath();
  ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0) << "a link to itself cannot be opened";
  records::RecordSync sync;
  _filetag mine{};
  ASSERT_EQ(sync.readAtCreation(files(), mine), records::ReadResult::Failed);
  EXPECT_FALSE(sync.mayWrite());
  mine.gold = 5;
  sync.save(files(), mine);
  EXPECT_TRUE(std::filesystem::is_symlink(path));

  std::filesystem::remove(path);
  ASSERT_TRUE(files().saveFile(totals(4000, 40)));
  ASSERT_TRUE(sync.readBack(files(), mine));
  EXPECT_EQ(mine.gold, 4000) << "the readable file is the player's, whole";
  EXPECT_TRUE(sync.mayWrite());
}

}  // namespace

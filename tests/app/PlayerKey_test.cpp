/*
 * Checks how a player's key is made, stored and read back, using real files in a temporary folder.
 * The one function loadOrCreatePlayerKey does both jobs: with no key file it makes one, and with a
 * well-formed one it returns what is there. A damaged file gives no key and stays as it was, so
 * the player's identity is not silently replaced. The log is captured to check that faults are
 * reported and keys are not.
 */
#include "app/PlayerKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/io/Log.h"

namespace {

namespace fs = std::filesystem;

class PlayerKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tindarels-key-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string data(const char* name) const { return (dir_ / name).string() + "/"; }

  // Opened in binary so that the comparison sees each byte, including \r and NUL.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(PlayerKeyTest, TheFirstStartMakesAPrivateKeyFileThatLaterStartsRead) {
  engine::LogCapture log;
  const auto key = app::loadOrCreatePlayerKey(data("a"));
  ASSERT_TRUE(key);
  EXPECT_TRUE(app::isPlayerKey(*key));
  const fs::path file = dir_ / "a" / "player.key";
  EXPECT_EQ(read(file), *key + "\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask leaves only the permission bits: the owner may read and write, group and others
  // nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "a" / "player.key.tmp"));

  // Both sides are optionals, so a second call that returned no key would fail here too.
  EXPECT_EQ(app::loadOrCreatePlayerKey(data("a")), key);
  // Another player's folder gets a key of its own.
  const auto other = app::loadOrCreatePlayerKey(data("b"));
  ASSERT_TRUE(other);
  EXPECT_NE(*other, *key);
  EXPECT_EQ(log.count(*key), 0) << "the key is never logged";
  EXPECT_EQ(log.count(*other), 0);
}

TEST_F(PlayerKeyTest, ADamagedKeyFileIsLoggedAndKeptAndNoKeyIsSent) {
  const std::string good = "0123456789abcdef0123456789abcdef";
  // Each entry breaks the form of 32 lower-case hex digits and one newline in its own way: no
  // digits, upper case, 31 or 33 digits, a \r, a second key, a NUL byte.
  const std::string damaged[] = {
      "",
      "\n",
      "not a key",
      "0123456789ABCDEF0123456789ABCDEF\n",
      good.substr(1) + "\n",
      good + "0\n",
      good + "\r\n",
      good + "\n" + good + "\n",
      std::string(1, '\0') + good.substr(1),
  };
  const fs::path file = dir_ / "a" / "player.key";
  for (const std::string& text : damaged) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    engine::LogCapture log;
    EXPECT_FALSE(app::loadOrCreatePlayerKey(data("a")));
    EXPECT_EQ(read(file), text) << "the file is kept as it was";
    EXPECT_EQ(log.count("player.key is damaged"), 1);
  }
  // Something that is not a file at all is kept too.
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_FALSE(app::loadOrCreatePlayerKey(data("a")));
  EXPECT_TRUE(fs::is_directory(file));

  std::ofstream(dir_ / "b" / "player.key", std::ios::binary) << good << "\n";
  // The good key behind the damaged entries is accepted, so they were refused for their damage
  // alone.
  EXPECT_EQ(app::loadOrCreatePlayerKey(data("b")).value_or(""), good);
}

TEST_F(PlayerKeyTest, AFolderThatCannotTakeTheFileGivesNoKey) {
  engine::LogCapture log;
  EXPECT_FALSE(app::loadOrCreatePlayerKey((dir_ / "missing").string() + "/"));
  EXPECT_EQ(log.count("cannot create"), 1);
}

}  // namespace

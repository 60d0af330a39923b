// The real game on a data folder where saves fail: a full disk and a read-only folder, each a
// small tmpfs the test mounts (this needs root with the right to mount; without it the tests
// skip). Every save fails, the old record files stay whole, the game plays its session to the
// end, and the player is told once that the game could not save. Every pack the store approved
// meanwhile is owed: the next start with room credits each exactly once, the books balance, and
// no torn journal line is left.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "Seeds.h"
#include "app/PurchaseCompletion.h"
#include "app/SaveFailureNotice.h"
#include "records/Ledger.h"

namespace reliability {
namespace {

// A tmpfs of its own on `path`, gone with the object.
class SmallFolder {
 public:
  SmallFolder(const fs::path& path, const std::string& size)
      : path_(path), options_("size=" + size) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.c_str()) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFolder(const SmallFolder&) = delete;
  SmallFolder& operator=(const SmallFolder&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  bool makeReadOnly() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
  }
  bool makeWritable() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, options_.c_str()) == 0;
  }
  // Writes one file until the folder has no room left.
  void fill() {
    std::vector<char> block(4096, 'x');
    std::FILE* f = std::fopen((path_ / "filler").c_str(), "wb");
    if (f == nullptr) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fwrite(block.data(), 1, 1, f);  // and the last bytes of the last page
    std::fclose(f);
  }
  void empty() { fs::remove(path_ / "filler"); }

 private:
  fs::path path_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

// The options popup's exchanges and switch and a purchase every frame, then the first machine's
// spins, and a screenshot at the end to show the game got there.
constexpr int kFirstPurchaseFrame = 4;
constexpr int kPurchaseFrames = 60;

std::string faultScript(const fs::path& shot) {
  std::string s = "2 tap 610 48\n";
  for (int f = kFirstPurchaseFrame; f < kPurchaseFrames; ++f) {
    const std::string at = std::to_string(f);
    s += at + " tap 310 585\n" + at + " tap 395 585\n" + at + " tap 512 727\n";
    s += at + " purchase " + std::to_string(f % 6) + "\n";
  }
  s += "61 tap 685 985\n62 tap 360 800\n";
  for (int f = 120; f < 300; f += 20) s += std::to_string(f) + " tap 380 60\n";
  return s + "300 shot " + shot.string() + "\n301 quit\n";
}

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DiskFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBytes(folder_ / "session.txt", faultScript(shot()));
    small_.emplace(data(), "1m");
    if (!small_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small_->why();
    writeSeeds(data());
    for (const char* name : kFiles) before_.push_back(readBytes(data() / name));
  }

  fs::path data() const { return folder_ / "data"; }
  fs::path shot() const { return folder_ / "after.png"; }
  fs::path logPath() const { return folder_ / "game.log"; }

  // Runs the session with its log outside the data folder (which may take no more bytes).
  int runSession() {
    fs::remove(logPath());
    fs::remove(shot());
    return runGame(data(),
                   {"--script", (folder_ / "session.txt").string(), "--log", logPath().string()},
                   folder_ / "stderr.txt");
  }

  // A start with room again: every pack of the faulty session is credited once, and the books
  // (the journal begun at this start included) balance. A further start credits nothing more.
  void expectEveryApprovedPackCreditedOnce() {
    records::_filetag expected = seedPlayer();
    for (int f = kFirstPurchaseFrame; f < kPurchaseFrames; ++f) {
      expected.gold += app::kPacks[static_cast<std::size_t>(f % 6)].gold;
      expected.coin += app::kPacks[static_cast<std::size_t>(f % 6)].coins;
    }
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start) + " with room");
      ASSERT_EQ(runGame(data(), {"--frames", "30", "--log", logPath().string()},
                        folder_ / "stderr.txt"),
                0);
      records::_filetag info{};
      const auto bytes = readBytes(data() / "Tindarels.dat");
      ASSERT_EQ(bytes.size(), sizeof info);
      std::memcpy(&info, bytes.data(), sizeof info);
      EXPECT_EQ(info.gold, expected.gold);
      EXPECT_EQ(info.coin, expected.coin);
      std::size_t skipped = 0;
      const auto journal = records::readLedger((data() / "ledger.log").string(), &skipped);
      EXPECT_EQ(skipped, 0u) << "no torn line";
      auto totals = records::ledgerTotals(journal);
      EXPECT_EQ(totals[records::Account::Gold], info.gold);
      EXPECT_EQ(totals[records::Account::Coins], info.coin);
      EXPECT_EQ(records::firstChainBreak(journal), nullptr);
    }
    EXPECT_EQ(readText(folder_ / "data.store"), "next " +
                                                    std::to_string(kPurchaseFrames -
                                                                   kFirstPurchaseFrame + 1) +
                                                    "\n")
        << "every order consumed";
  }

  void expectRecordsAsBefore() const {
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      EXPECT_EQ(readBytes(data() / kFiles[i]), before_[i]) << kFiles[i] << " is whole and old";
    }
    for (const auto& entry : fs::directory_iterator(data())) {
      EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary file is left behind";
    }
  }

  static constexpr const char* kFiles[] = {"Tindarels.dat", "TindarelBattle.dat",
                                           "TindarelRankingInfoResult.dat"};
  const std::string boxLine_ = "message box: " + std::string(app::kSaveFailedTitle) + ": " +
                               std::string(app::kSaveFailedMessage);
  const std::string keptLine_ = "message box: " + std::string(app::kPurchaseKeptTitle) + ": " +
                                std::string(app::kPurchaseKeptMessage);
  TestFolder folder_;
  std::optional<SmallFolder> small_;
  std::vector<std::vector<unsigned char>> before_;
};

TEST_F(DiskFaultTest, AFullDiskKeepsTheOldFilesAndTheGameGoesOnAndSaysSoOnce) {
  small_->fill();
  ASSERT_EQ(runSession(), 0);
  const std::string log = readText(logPath());
  EXPECT_GT(countOf(log, "failed writing"), 3) << "the session tried to save many times";
  expectRecordsAsBefore();
  EXPECT_TRUE(fs::exists(shot())) << "the session ran to its end";
  EXPECT_EQ(countOf(log, boxLine_), 1);
  EXPECT_GE(countOf(log, keptLine_), 1) << "the player is told the purchase is safe";

  // With room again, the next session credits every pack once and saves.
  small_->empty();
  expectEveryApprovedPackCreditedOnce();
  ASSERT_EQ(runSession(), 0);
  EXPECT_EQ(countOf(readText(logPath()), boxLine_), 0);
}

TEST_F(DiskFaultTest, AReadOnlyFolderKeepsTheOldFilesAndTheGameGoesOnAndSaysSoOnce) {
  ASSERT_TRUE(small_->makeReadOnly());
  ASSERT_EQ(runSession(), 0);
  const std::string log = readText(logPath());
  EXPECT_GT(countOf(log, "failed creating"), 3) << "the session tried to save many times";
  expectRecordsAsBefore();
  EXPECT_TRUE(fs::exists(shot())) << "the session ran to its end";
  EXPECT_EQ(countOf(log, boxLine_), 1);
  EXPECT_GE(countOf(log, keptLine_), 1) << "the player is told the purchase is safe";
  EXPECT_NE(log.find("read MyInfo.gold=100000"), std::string::npos) << "the records are read";

  ASSERT_TRUE(small_->makeWritable());
  expectEveryApprovedPackCreditedOnce();
}

// FIFOs where the record files belong: the game starts without waiting on them, says so, plays
// on without a first start, and saves over none of them.
TEST(RecordPathFaultTest, FifosNamedLikeTheRecordsNeitherHangTheGameNorAreSavedOver) {
  const TestFolder folder;
  const fs::path data = folder / "data";
  fs::create_directories(data);
  for (const char* name :
       {"Tindarels.dat", "TindarelBattle.dat", "TindarelRankingInfoResult.dat"}) {
    ASSERT_EQ(::mkfifo((data / name).c_str(), 0600), 0);
  }
  writeBytes(folder / "session.txt",
             std::string("5 tap 610 48\n10 tap 512 727\n20 purchase 0\n30 tap 685 985\n90 quit\n"));
  const fs::path logPath = folder / "game.log";
  GameProcess game(data, {"--script", (folder / "session.txt").string(), "--log", logPath.string()},
                   folder / "stderr.txt");
  ASSERT_TRUE(game.started());
  EXPECT_EQ(game.waitFor(std::chrono::seconds(60)), 0) << "the game ends its session";
  const std::string log = readText(logPath);
  EXPECT_NE(log.find("Tindarels.dat is not a regular file"), std::string::npos) << log;
  for (const char* name :
       {"Tindarels.dat", "TindarelBattle.dat", "TindarelRankingInfoResult.dat"}) {
    EXPECT_TRUE(fs::is_fifo(data / name)) << name << " was saved over";
  }
}

}  // namespace
}  // namespace reliability

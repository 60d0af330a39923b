// A second game on a data folder that a running game uses does not run: it says why and exits
// with 3, and leaves the folder to the first. Once the first is gone, the folder is free again.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "GameProcess.h"
#include "Seeds.h"

namespace reliability {
namespace {

TEST(SecondGameTest, ASecondGameOnTheSameFolderExitsWithThreeUntilTheFirstIsGone) {
  const TestFolder folder;
  const fs::path data = folder / "data";
  fs::create_directories(data);
  writeSeeds(data);

  const fs::path firstLog = folder / "first.log";
  GameProcess first(data, {"--frames", "1000000", "--log", firstLog.string()},
                    folder / "first-stderr.txt");
  ASSERT_TRUE(first.started());
  // The lobby has read the records: the game is running on the folder.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (readText(firstLog).find("read MyInfo.gold=") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first game did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  const fs::path secondLog = folder / "second.log";
  EXPECT_EQ(
      runGame(data, {"--frames", "10", "--log", secondLog.string()}, folder / "second-stderr.txt"),
      3);
  EXPECT_NE(readText(folder / "second-stderr.txt")
                .find("Another Tindarels game is using the data folder " + data.string() + "/"),
            std::string::npos);
  const std::string log = readText(secondLog);
  EXPECT_NE(log.find("is in use by another game; not starting"), std::string::npos) << log;
  EXPECT_EQ(log.find("MyInfo"), std::string::npos) << "it neither read nor saved a record";

  first.kill();
  first.wait();
  EXPECT_EQ(
      runGame(data, {"--frames", "10", "--log", secondLog.string()}, folder / "second-stderr.txt"),
      0);
}

}  // namespace
}  // namespace reliability

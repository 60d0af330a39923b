/*
 * Checks how a colon-separated folder list turns a name into a path: the first folder holding a
 * regular file of that name wins, the last folder is used when none does, and an absolute name
 * comes back unchanged.
 */
#include "engine/io/AssetPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(AssetPaths, TheFirstFolderThatHasTheFileWins) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("tindarels-assets-" + std::to_string(::getpid()));
  fs::create_directories(root / "art");
  fs::create_directories(root / "generated");
  fs::create_directories(root / "art" / "dir.png");  // a folder is not a file
  std::ofstream(root / "art" / "main_back.png") << "real";
  std::ofstream(root / "generated" / "main_back.png") << "placeholder";
  std::ofstream(root / "generated" / "symbol101.png") << "placeholder";

  const auto paths =
      engine::AssetPaths::fromList((root / "art").string() + ":" + (root / "generated").string() + "/");
  EXPECT_EQ(paths.locate("main_back.png"), (root / "art" / "main_back.png").string());
  EXPECT_EQ(paths.locate("symbol101.png"), (root / "generated" / "symbol101.png").string());
  // The folder in art is passed over, and the fallback path is returned though nothing exists
  // there.
  EXPECT_EQ(paths.locate("dir.png"), (root / "generated" / "dir.png").string());
  EXPECT_EQ(paths.locate("none.png"), (root / "generated" / "none.png").string());
  EXPECT_EQ(paths.locate("/abs/x.png"), "/abs/x.png");
  EXPECT_EQ(engine::AssetPaths::fromList("one").locate("a.png"), "one/a.png");
  fs::remove_all(root);
}

}  // namespace

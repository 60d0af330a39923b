// Every picture, font and sound the game's code names exists among the
// generated assets, so no screen shows a placeholder box for a typo.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> manifest() {
  std::set<std::string> names;
  std::ifstream in(fs::path(TINDARELS_TEST_ASSETS) / "MANIFEST.txt");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

TEST(Assets, EveryAssetNamedInTheCodeIsGenerated) {
  const std::set<std::string> generated = manifest();
  ASSERT_FALSE(generated.empty()) << "no MANIFEST.txt in " << TINDARELS_TEST_ASSETS;

  const fs::path src = fs::path(TINDARELS_TEST_FIXTURES).parent_path().parent_path() / "src";
  // A quoted file name without printf conversions: "main_back.png", "btnone.mp3".
  const std::regex quoted(R"re("([A-Za-z0-9_ \-]+\.(png|jpg|mp3|fnt|ttf))")re");
  // Written at run time by the game itself, not an asset.
  const std::set<std::string> produced = {"adv_1522.png"};
  int checked = 0;
  // The game's folders; the engine names no asset of the game.
  for (const char* folder : {"app", "machine", "lobby", "battle", "net", "bonus"}) {
    if (!fs::exists(src / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string body = text.str();
      for (std::sregex_iterator it(body.begin(), body.end(), quoted), end; it != end; ++it) {
        std::string name = (*it)[1];
        if (produced.count(name)) continue;
        // Sounds are generated in a format the mixer reads, under the same stem.
        if ((*it)[2] == "mp3") name = name.substr(0, name.size() - 3) + "wav";
        ++checked;
        EXPECT_TRUE(generated.count(name) || generated.count("fonts/" + name))
            << name << " (named in " << entry.path().lexically_relative(src).string() << ")";
      }
    }
  }
  EXPECT_GT(checked, 50);
}

}  // namespace

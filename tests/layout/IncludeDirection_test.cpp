// The direction of #include lines between the folders of src/.
//
// The layers, top down:
//   app/SceneRegistry.cpp   the one table of scene classes
//   scene folders           machine, lobby, bonus, battle, net (their screens and views)
//   app/                    scene flow, services, globals, host calls, the game's shell
//   shared logic            records, coinbox, poker, protocol and every */logic folder
//   host/, engine/, engine/io/
// Every folder of src/ that holds a source file has its layer in kLayerOfFolder; a file in any
// other folder fails, so a new folder takes its place in the layers before it takes code.
// A file may include its own folder and the layers below it, never one above. Between scene
// folders the direction is fixed by kSceneFoldersBelow: a battle screen builds on the machine and
// lobby shells, never the other way round. No file but the scene table includes the header of a
// scene class (the headers that table includes): a scene reaches another only through SceneFlow.
// An include is judged by the file it lands on, found as the compiler finds it, however it is
// written ("../lobby/HelloWorld.h" from a battle file lands on lobby/HelloWorld.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(TINDARELS_SOURCE_DIR) / "src";
constexpr const char* kSceneTable = "app/SceneRegistry.cpp";

enum class Layer { EngineIo, Engine, Host, Logic, App, Scene, SceneTable };

// The layer of each folder of src/ that holds source files, relative to src/.
const std::map<std::string, Layer> kLayerOfFolder = {
    {"engine/io", Layer::EngineIo},
    {"engine", Layer::Engine},
    {"engine/backend", Layer::Engine},
    {"engine/testing", Layer::Engine},
    {"host", Layer::Host},
    {"records", Layer::Logic},
    {"coinbox", Layer::Logic},
    {"poker", Layer::Logic},
    {"protocol", Layer::Logic},
    {"machine/logic", Layer::Logic},
    {"lobby/logic", Layer::Logic},
    {"bonus/logic", Layer::Logic},
    {"battle/logic", Layer::Logic},
    {"net/logic", Layer::Logic},
    {"app", Layer::App},
    {"app/testing", Layer::App},
    {"machine", Layer::Scene},
    {"lobby", Layer::Scene},
    {"bonus", Layer::Scene},
    {"battle", Layer::Scene},
    {"net", Layer::Scene},
};

// The scene folders each scene folder may build on; a scene folder not named builds on none.
const std::map<std::string, std::set<std::string>> kSceneFoldersBelow = {
    {"lobby", {"machine"}},
    {"bonus", {"machine"}},
    {"battle", {"machine", "lobby"}},
};

// The folder of a path relative to src/: "engine/io", "machine", "machine/logic", ...
std::string folderOf(const std::string& path) {
  return fs::path(path).parent_path().generic_string();
}

std::optional<Layer> layerOf(const std::string& path) {
  if (path == kSceneTable) return Layer::SceneTable;
  const auto named = kLayerOfFolder.find(folderOf(path));
  if (named == kLayerOfFolder.end()) return std::nullopt;
  return named->second;
}

// Whether a path relative to src/ names a file.
using Exists = std::function<bool(const std::string&)>;

bool existsInSource(const std::string& path) {
  return fs::is_regular_file(kSource / path);
}

// The file under src/ that an include written in `from` lands on, relative to src/, looked for
// as the compiler does: a quoted include first beside the including file, then (like one in angle
// brackets) under src/, the one include path into it. Nothing when it lands outside src/: a
// system, library or server header.
std::optional<std::string> landing(const std::string& from, const std::string& written, bool quoted,
                                   const Exists& exists) {
  const auto underSource = [&](const fs::path& path) -> std::optional<std::string> {
    const fs::path normal = path.lexically_normal();
    if (normal.empty() || normal.is_absolute() || *normal.begin() == "..") return std::nullopt;
    if (!exists(normal.generic_string())) return std::nullopt;
    return normal.generic_string();
  };
  if (quoted) {
    if (auto beside = underSource(fs::path(from).parent_path() / written)) return beside;
  }
  return underSource(written);
}

struct Include {
  std::string from;  // relative to src/
  std::string to;    // the file it lands on, relative to src/
  int line;
};

// Every source file under src/, relative to src/.
std::vector<std::string> sourceFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    files.push_back(fs::relative(entry.path(), kSource).generic_string());
  }
  return files;
}

// Every include of a file under src/ that lands on a file under src/.
std::vector<Include> includesOf(const std::string& from) {
  static const std::regex include(R"re(^\s*#\s*include\s*([<"])([^">]+)[">])re");
  std::vector<Include> found;
  std::ifstream in(kSource / from);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (!std::regex_search(text, m, include)) continue;
    if (auto to = landing(from, m[2], m[1] == "\"", existsInSource)) {
      found.push_back({from, *to, line});
    }
  }
  return found;
}

std::set<std::string> sceneClassHeaders() {
  std::set<std::string> headers;
  for (const Include& i : includesOf(kSceneTable)) {
    if (layerOf(i.to) == Layer::Scene) headers.insert(i.to);
  }
  return headers;
}

// The rule an include breaks, one for each branch of judge().
enum class Rule {
  Kept,
  UnnamedFolder,
  SceneClassHeader,
  EngineIoReachesUp,
  EngineReachesGame,
  HostReachesGame,
  LogicReachesUp,
  AppReachesScene,
  SceneRunsWrongWay,
};

std::ostream& operator<<(std::ostream& out, Rule rule) {
  switch (rule) {
    case Rule::Kept:
      return out << "Kept";
    case Rule::UnnamedFolder:
      return out << "UnnamedFolder";
    case Rule::SceneClassHeader:
      return out << "SceneClassHeader";
    case Rule::EngineIoReachesUp:
      return out << "EngineIoReachesUp";
    case Rule::EngineReachesGame:
      return out << "EngineReachesGame";
    case Rule::HostReachesGame:
      return out << "HostReachesGame";
    case Rule::LogicReachesUp:
      return out << "LogicReachesUp";
    case Rule::AppReachesScene:
      return out << "AppReachesScene";
    case Rule::SceneRunsWrongWay:
      return out << "SceneRunsWrongWay";
  }
  return out;
}

struct Verdict {
  Rule broken = Rule::Kept;
  std::string why;
};

Verdict judge(const Include& i, const std::set<std::string>& sceneHeaders) {
  const std::optional<Layer> from = layerOf(i.from);
  const std::optional<Layer> to = layerOf(i.to);
  if (!from || !to) {
    return {Rule::UnnamedFolder, (from ? i.to : i.from) + " lies in a folder no layer names"};
  }
  const std::string fromFolder = folderOf(i.from);
  const std::string toFolder = folderOf(i.to);
  if (i.from != kSceneTable && sceneHeaders.count(i.to) && fromFolder != toFolder) {
    return {Rule::SceneClassHeader,
            "includes the scene class header " + i.to + "; change scenes through app/SceneFlow.h"};
  }
  switch (*from) {
    case Layer::EngineIo:
      if (*to == Layer::EngineIo) return {};
      return {Rule::EngineIoReachesUp, "engine/io includes " + i.to};
    case Layer::Engine:
      if (*to <= Layer::Engine) return {};
      return {Rule::EngineReachesGame, "the engine includes game code " + i.to};
    case Layer::Host:
      if (*to <= Layer::Host) return {};
      return {Rule::HostReachesGame, "the host includes game code " + i.to};
    case Layer::Logic:
      if (*to == Layer::Logic || *to == Layer::EngineIo) return {};
      return {Rule::LogicReachesUp,
              "shared logic includes " + i.to + " (only logic and engine/io)"};
    case Layer::App:
      if (*to <= Layer::App) return {};
      return {Rule::AppReachesScene, "app/ includes the scene folder file " + i.to};
    case Layer::Scene: {
      if (*to != Layer::Scene || toFolder == fromFolder) return {};
      const auto below = kSceneFoldersBelow.find(fromFolder);
      if (below != kSceneFoldersBelow.end() && below->second.count(toFolder)) return {};
      return {Rule::SceneRunsWrongWay,
              fromFolder + "/ includes " + toFolder + "/ (" + i.to + "), which runs the wrong way"};
    }
    case Layer::SceneTable:
      return {};
  }
  return {};
}

TEST(IncludeDirection, EverySourceFileLiesInAFolderWithALayer) {
  const std::vector<std::string> files = sourceFiles();
  ASSERT_GT(files.size(), 100u) << "the source tree was not found at " << kSource;
  for (const std::string& file : files) {
    EXPECT_TRUE(layerOf(file).has_value())
        << file << " lies in " << folderOf(file)
        << "/, which no layer names; give the folder its place in kLayerOfFolder";
  }
}

TEST(IncludeDirection, EveryIncludeRunsDownTheLayers) {
  std::vector<Include> includes;
  for (const std::string& file : sourceFiles()) {
    for (Include& i : includesOf(file)) includes.push_back(std::move(i));
  }
  ASSERT_GT(includes.size(), 200u) << "the source tree was not found at " << kSource;
  const std::set<std::string> sceneHeaders = sceneClassHeaders();
  ASSERT_GE(sceneHeaders.size(), 10u) << "the scene table names the scene classes";
  for (const Include& i : includes) {
    const Verdict verdict = judge(i, sceneHeaders);
    EXPECT_EQ(verdict.broken, Rule::Kept) << i.from << ":" << i.line << ": " << verdict.why;
  }
}

TEST(IncludeDirection, AnIncludeLandsWhereTheCompilerFindsIt) {
  const std::set<std::string> tree = {"lobby/HelloWorld.h", "machine/PanelView.h", "app/Globals.h",
                                      "../server/ServerLog.h"};
  const Exists exists = [&](const std::string& path) { return tree.count(path) > 0; };
  struct Case {
    const char* from;
    const char* written;
    bool quoted;
    std::optional<std::string> lands;
  };
  const Case cases[] = {
      {"battle/BattleMode.cpp", "lobby/HelloWorld.h", true, "lobby/HelloWorld.h"},
      {"battle/BattleMode.cpp", "../lobby/HelloWorld.h", true, "lobby/HelloWorld.h"},
      {"battle/logic/BattleClock.cpp", "../../app/Globals.h", true, "app/Globals.h"},
      {"machine/CasinoSlot.cpp", "PanelView.h", true, "machine/PanelView.h"},
      {"machine/CasinoSlot.cpp", "PanelView.h", false, std::nullopt},
      {"machine/CasinoSlot.cpp", "lobby/HelloWorld.h", false, "lobby/HelloWorld.h"},
      {"app/EmbeddedGameServer.cpp", "ServerLog.h", true, std::nullopt},
      {"app/EmbeddedGameServer.cpp", "../../server/ServerLog.h", true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(landing(c.from, c.written, c.quoted, exists), c.lands)
        << c.from << ": " << (c.quoted ? '"' : '<') << c.written;
  }
}

TEST(IncludeDirection, TheCheckCatchesEachKindOfWrongInclude) {
  const std::set<std::string> sceneHeaders = {"lobby/HelloWorld.h", "machine/CasinoSlot.h"};
  struct Case {
    Include include;
    Rule broken;
  };
  const Case cases[] = {
      {{"battle/SlotBattle.cpp", "machine/PanelView.h", 1}, Rule::Kept},
      {{"battle/BattleMode.cpp", "lobby/OptionsPopup.h", 1}, Rule::Kept},
      {{"machine/CasinoSlot.cpp", "battle/logic/BattleClock.h", 1}, Rule::Kept},
      {{"machine/CasinoSlot.cpp", "app/SceneFlow.h", 1}, Rule::Kept},
      {{"machine/MachineScene.cpp", "machine/CasinoSlot.h", 1}, Rule::Kept},
      {{"app/SceneRegistry.cpp", "lobby/HelloWorld.h", 1}, Rule::Kept},
      {{"app/Game.cpp", "records/Records.h", 1}, Rule::Kept},
      {{"engine/backend/Backend.cpp", "engine/io/Log.h", 1}, Rule::Kept},
      {{"util/X.cpp", "lobby/HelloWorld.h", 1}, Rule::UnnamedFolder},
      {{"util/X.cpp", "engine/io/Log.h", 1}, Rule::UnnamedFolder},
      {{"machine/CasinoSlot.cpp", "util/X.h", 1}, Rule::UnnamedFolder},
      {{"Main.cpp", "app/Globals.h", 1}, Rule::UnnamedFolder},
      {{"net/MoreGame.cpp", "lobby/HelloWorld.h", 1}, Rule::SceneClassHeader},
      {{"battle/BattleMode.cpp", "lobby/HelloWorld.h", 1}, Rule::SceneClassHeader},
      {{"app/Game.cpp", "machine/CasinoSlot.h", 1}, Rule::SceneClassHeader},
      {{"engine/io/Log.cpp", "engine/Director.h", 1}, Rule::EngineIoReachesUp},
      {{"engine/Canvas.cpp", "records/Records.h", 1}, Rule::EngineReachesGame},
      {{"engine/testing/Harness.cpp", "host/Host.h", 1}, Rule::EngineReachesGame},
      {{"host/Host.cpp", "app/Services.h", 1}, Rule::HostReachesGame},
      {{"records/History.cpp", "engine/Canvas.h", 1}, Rule::LogicReachesUp},
      {{"battle/logic/BattleClock.cpp", "app/Globals.h", 1}, Rule::LogicReachesUp},
      {{"app/Game.cpp", "machine/PanelView.h", 1}, Rule::AppReachesScene},
      {{"machine/PanelView.cpp", "lobby/OptionsPopup.h", 1}, Rule::SceneRunsWrongWay},
      {{"net/MoreGame.cpp", "machine/PanelView.h", 1}, Rule::SceneRunsWrongWay},
  };
  for (const Case& c : cases) {
    const Verdict verdict = judge(c.include, sceneHeaders);
    EXPECT_EQ(verdict.broken, c.broken)
        << c.include.from << " -> " << c.include.to << ": " << verdict.why;
  }
}

}  // namespace

// The direction of #include lines between the folders of src/.
//
// The layers, top down:
//   app/SceneRegistry.cpp   the one table of scene classes
//   scene folders           machine, lobby, bonus, battle, net (their screens and views)
//   app/                    scene flow, services, globals, host calls, the game's shell
//   shared logic            records, coinbox, poker, protocol and every */logic folder
//   host/, engine/, engine/io/
// A file may include its own folder and the layers below it, never one above. Between scene
// folders the direction is fixed by kSceneRoomsBelow: a battle screen builds on the machine and
// lobby shells, never the other way round. No file but the scene table includes the header of a
// scene class (the headers that table includes): a scene reaches another only through SceneFlow.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(TINDARELS_SOURCE_DIR) / "src";
constexpr const char* kSceneTable = "app/SceneRegistry.cpp";

enum class Layer { EngineIo, Engine, Host, Logic, App, Scene, SceneTable };

const std::set<std::string> kLogicRooms = {"records", "coinbox", "poker", "protocol"};
const std::set<std::string> kSceneRooms = {"machine", "lobby", "bonus", "battle", "net"};

// The scene folders each scene folder may build on.
const std::map<std::string, std::set<std::string>> kSceneRoomsBelow = {
    {"machine", {}},
    {"lobby", {"machine"}},
    {"bonus", {"machine"}},
    {"battle", {"machine", "lobby"}},
    {"net", {}},
};

// The room of a path relative to src/: "engine/io", "machine", "machine/logic", ...
std::string roomOf(const std::string& path) {
  const auto first = path.find('/');
  if (first == std::string::npos) return {};
  const std::string top = path.substr(0, first);
  const auto second = path.find('/', first + 1);
  const std::string sub =
      second == std::string::npos ? std::string() : path.substr(first + 1, second - first - 1);
  if (top == "engine" && sub == "io") return "engine/io";
  if (sub == "logic") return top + "/logic";
  return top;
}

std::optional<Layer> layerOf(const std::string& path) {
  if (path == kSceneTable) return Layer::SceneTable;
  const std::string room = roomOf(path);
  if (room == "engine/io") return Layer::EngineIo;
  if (room == "engine") return Layer::Engine;
  if (room == "host") return Layer::Host;
  if (room == "app") return Layer::App;
  if (kLogicRooms.count(room) || room.ends_with("/logic")) return Layer::Logic;
  if (kSceneRooms.count(room)) return Layer::Scene;
  return std::nullopt;
}

struct Include {
  std::string from;  // relative to src/
  std::string to;    // as written, relative to src/
  int line;
};

// Every quoted include of a file under src/ that names a file under src/.
std::vector<Include> includesOf(const fs::path& file) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> found;
  std::ifstream in(file);
  std::string text;
  const std::string from = fs::relative(file, kSource).generic_string();
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (!std::regex_search(text, m, quoted)) continue;
    const std::string to = m[1];
    if (fs::exists(kSource / to)) found.push_back({from, to, line});
  }
  return found;
}

std::vector<Include> allIncludes() {
  std::vector<Include> all;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    for (Include& i : includesOf(entry.path())) all.push_back(std::move(i));
  }
  return all;
}

std::set<std::string> sceneClassHeaders() {
  std::set<std::string> headers;
  for (const Include& i : includesOf(kSource / kSceneTable)) {
    if (layerOf(i.to) == Layer::Scene) headers.insert(i.to);
  }
  return headers;
}

// Why `i` breaks the direction, or empty when it keeps it.
std::string fault(const Include& i, const std::set<std::string>& sceneHeaders) {
  const std::optional<Layer> from = layerOf(i.from);
  const std::optional<Layer> to = layerOf(i.to);
  if (!from || !to) return {};
  if (i.from != kSceneTable && sceneHeaders.count(i.to) && roomOf(i.from) != roomOf(i.to)) {
    return "includes the scene class header " + i.to + "; change scenes through app/SceneFlow.h";
  }
  const std::string fromRoom = roomOf(i.from);
  const std::string toRoom = roomOf(i.to);
  switch (*from) {
    case Layer::EngineIo:
      return *to == Layer::EngineIo ? "" : "engine/io includes " + i.to;
    case Layer::Engine:
      return *to <= Layer::Engine ? "" : "the engine includes game code " + i.to;
    case Layer::Host:
      return *to <= Layer::Host ? "" : "the host includes game code " + i.to;
    case Layer::Logic:
      return *to == Layer::Logic || *to == Layer::EngineIo
                 ? ""
                 : "shared logic includes " + i.to + " (only logic and engine/io)";
    case Layer::App:
      return *to <= Layer::App ? "" : "app/ includes the scene folder file " + i.to;
    case Layer::Scene:
      if (*to != Layer::Scene || toRoom == fromRoom) return {};
      if (kSceneRoomsBelow.at(fromRoom).count(toRoom)) return {};
      return fromRoom + "/ includes " + toRoom + "/ (" + i.to + "), which runs the wrong way";
    case Layer::SceneTable:
      return {};
  }
  return {};
}

TEST(IncludeDirection, EveryIncludeRunsDownTheLayers) {
  const std::vector<Include> includes = allIncludes();
  ASSERT_GT(includes.size(), 200u) << "the source tree was not found at " << kSource;
  const std::set<std::string> sceneHeaders = sceneClassHeaders();
  ASSERT_GE(sceneHeaders.size(), 10u) << "the scene table names the scene classes";
  for (const Include& i : includes) {
    const std::string why = fault(i, sceneHeaders);
    EXPECT_TRUE(why.empty()) << i.from << ":" << i.line << ": " << why;
  }
}

TEST(IncludeDirection, TheCheckCatchesEachKindOfWrongInclude) {
  const std::set<std::string> sceneHeaders = {"lobby/HelloWorld.h", "machine/CasinoSlot.h"};
  struct Case {
    Include include;
    bool allowed;
  };
  const Case cases[] = {
      {{"battle/SlotBattle.cpp", "machine/PanelView.h", 1}, true},
      {{"battle/BattleMode.cpp", "lobby/OptionsPopup.h", 1}, true},
      {{"machine/CasinoSlot.cpp", "battle/logic/BattleClock.h", 1}, true},
      {{"machine/CasinoSlot.cpp", "app/SceneFlow.h", 1}, true},
      {{"app/SceneRegistry.cpp", "lobby/HelloWorld.h", 1}, true},
      {{"machine/PanelView.cpp", "lobby/OptionsPopup.h", 1}, false},
      {{"net/MoreGame.cpp", "lobby/HelloWorld.h", 1}, false},
      {{"battle/BattleMode.cpp", "lobby/HelloWorld.h", 1}, false},
      {{"app/Game.cpp", "machine/CasinoSlot.h", 1}, false},
      {{"records/History.cpp", "engine/Canvas.h", 1}, false},
      {{"battle/logic/BattleClock.cpp", "app/Globals.h", 1}, false},
      {{"engine/Canvas.cpp", "records/Records.h", 1}, false},
      {{"engine/io/Log.cpp", "engine/Director.h", 1}, false},
      {{"host/Host.cpp", "app/Services.h", 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fault(c.include, sceneHeaders).empty(), c.allowed)
        << c.include.from << " -> " << c.include.to;
  }
}

}  // namespace

#include "app/SceneFlow.h"

#include <array>

#include "app/Services.h"
#include "engine/Director.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"
#include "records/Ledger.h"

namespace app {
namespace {

constexpr std::array<std::string_view, kSceneCount> kNames = {
    "HelloWorld",    "CasinoSlot", "MiniGame",       "MiniGameTreasure",
    "BattleMode",    "SlotBattle", "MiniGameBattle", "MiniGameTreasureBattle",
    "MyRankingInfo", "MoreGame"};

}  // namespace

// Defined in SceneRegistry.cpp, the one file that knows every scene class.
std::shared_ptr<engine::Scene> buildScene(SceneId id);
bool sceneBuilt(SceneId id);

std::string_view sceneName(SceneId id) {
  return kNames[static_cast<std::size_t>(id)];
}

std::optional<SceneId> sceneByName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<SceneId>(i);
  }
  return std::nullopt;
}

bool sceneExists(SceneId id) {
  return sceneBuilt(id);
}

std::shared_ptr<engine::Scene> makeScene(SceneId id) {
  if (!sceneBuilt(id)) {
    engine::logWarning("scene %.*s is not part of this build",
                       static_cast<int>(sceneName(id).size()), sceneName(id).data());
    return nullptr;
  }
  // What the scene's creation changes (a first start's record) is journaled as its own.
  records::ledger::setScene(sceneName(id));
  return buildScene(id);
}

void playEffect(bool effectOn, const char* file) {
  if (effectOn && file && hasServices()) services().audio.playEffect(file);
}

bool changeScene(const SceneChange& change) {
  engine::Director* director = engine::Director::current();
  if (director && director->hasPendingScene()) {
    // The scene asked for its next one already: a second request in the same frame would
    // override it (or run its saves over what the next scene has read).
    engine::logWarning("scene change to %.*s refused: a change of scene is already on its way",
                       static_cast<int>(sceneName(change.target).size()),
                       sceneName(change.target).data());
    return false;
  }
  playEffect(change.effectOn, change.sound);
  if (change.saves) change.saves();
  auto scene = director ? makeScene(change.target) : nullptr;
  if (!scene) return false;
  if (change.fadeSeconds > 0.f) {
    director->replaceScene(std::move(scene), change.fadeSeconds);
  } else {
    director->replaceScene(std::move(scene));
  }
  return true;
}

}  // namespace app

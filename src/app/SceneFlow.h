#pragma once
// The table of scenes and the one way of changing scene.
//
// Every screen is a scene of its own; a change builds the target scene and
// replaces the running one, directly or through a fade to black, and the old
// scene is destroyed. What one scene hands to the next travels in the record
// files, so a change first plays its sound and runs its saves, then builds the
// target (which reads the records), then asks the director for the change.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {
class Scene;
}

namespace app {

enum class SceneId {
  HelloWorld,
  CasinoSlot,
  MiniGame,
  MiniGameTreasure,
  BattleMode,
  SlotBattle,
  MiniGameBattle,
  MiniGameTreasureBattle,
  MyRankingInfo,
  MoreGame,
};
inline constexpr int kSceneCount = static_cast<int>(SceneId::MoreGame) + 1;

std::string_view sceneName(SceneId id);
std::optional<SceneId> sceneByName(std::string_view name);

// The scene factory of that class; null (and a log line) while the class does
// not exist in this build.
std::shared_ptr<engine::Scene> makeScene(SceneId id);
bool sceneExists(SceneId id);

// Plays an effect when the player's sound-effects switch is on.
void playEffect(bool effectOn, const char* file);

struct SceneChange {
  SceneId target = SceneId::HelloWorld;
  float fadeSeconds = 0.f;      // 0: direct
  const char* sound = nullptr;  // played first when effectOn
  bool effectOn = false;
  std::function<void()> saves;  // the records to write before the target is built
};

// Sound, saves, build, replace. Returns false (and changes nothing but the
// sound and the saves) when the target does not exist or no director runs.
// While a change asked for earlier in the frame is still on its way, the
// request is refused before any sound or save (logged) and returns false:
// the first change of a frame holds.
bool changeScene(const SceneChange& change);

}  // namespace app

// The one place that knows every scene class. A scene that lands adds its
// include and its case here.

#include <memory>

#include "app/SceneFlow.h"
#include "battle/BattleMode.h"
#include "battle/MyRankingInfo.h"
#include "battle/SlotBattle.h"
#include "bonus/MiniGame.h"
#include "bonus/MiniGameBattle.h"
#include "bonus/MiniGameTreasure.h"
#include "bonus/MiniGameTreasureBattle.h"
#include "engine/Node.h"
#include "lobby/HelloWorld.h"
#include "machine/CasinoSlot.h"
#include "net/MoreGame.h"

namespace app {

// Returns what the static scene() of the chosen class gives. makeScene asks sceneBuilt first, so
// on that path an id without a case is turned away before it gets here.
std::shared_ptr<engine::Scene> buildScene(SceneId id) {
  switch (id) {
    case SceneId::HelloWorld:
      return HelloWorld::scene();
    case SceneId::CasinoSlot:
      return CasinoSlot::scene();
    case SceneId::MoreGame:
      return MoreGame::scene();
    case SceneId::BattleMode:
      return BattleMode::scene();
    case SceneId::SlotBattle:
      return SlotBattle::scene();
    case SceneId::MyRankingInfo:
      return MyRankingInfo::scene();
    case SceneId::MiniGame:
      return MiniGame::scene();
    case SceneId::MiniGameTreasure:
      return MiniGameTreasure::scene();
    case SceneId::MiniGameBattle:
      return MiniGameBattle::scene();
    case SceneId::MiniGameTreasureBattle:
      return MiniGameTreasureBattle::scene();
    default:
      return nullptr;
  }
}

// Must list the same ids as buildScene. An id only there is refused by makeScene although it could
// be built; an id only here makes makeScene return null without its log line, and changeScene then
// returns false after the saves have run.
bool sceneBuilt(SceneId id) {
  switch (id) {
    case SceneId::HelloWorld:
    case SceneId::CasinoSlot:
    case SceneId::MoreGame:
    case SceneId::MiniGame:
    case SceneId::MiniGameTreasure:
    case SceneId::MiniGameBattle:
    case SceneId::MiniGameTreasureBattle:
    case SceneId::BattleMode:
    case SceneId::SlotBattle:
    case SceneId::MyRankingInfo:
      return true;
    // A SceneId added without a case still compiles and counts as not built.
    default:
      return false;
  }
}

}  // namespace app

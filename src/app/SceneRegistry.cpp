// The one place that knows every scene class. A scene that lands adds its
// include and its case here.

#include <memory>

#include "app/SceneFlow.h"
#include "engine/Node.h"

namespace app {

std::shared_ptr<engine::Scene> buildScene(SceneId id) {
  switch (id) {
    default:
      return nullptr;
  }
}

bool sceneBuilt(SceneId id) {
  switch (id) {
    default:
      return false;
  }
}

}  // namespace app

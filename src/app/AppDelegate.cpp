/*
 * Passes the events of the process on to the director and the audio. Entering the foreground
 * undoes, call for call, what entering the background did; termination goes to the layers of every
 * live scene.
 */
#include "app/AppDelegate.h"

#include <vector>

#include "engine/Director.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"

namespace app {

bool AppDelegate::applicationDidFinishLaunching(SceneId first) {
  auto scene = makeScene(first);
  if (!scene) return false;
  director_.runWithScene(std::move(scene));
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  director_.stopAnimation();
  director_.pause();
  audio_.pauseMusic();
}

void AppDelegate::applicationWillTerminate() {
  engine::log("game: ending; the scenes keep what they hold");
  for (engine::Scene* scene : director_.liveScenes()) {
    // A layer's hook may change the scene's children: walk a copy.
    const std::vector<engine::NodePtr> children = scene->children();
    // Only direct children that are layers get the call; a layer nested deeper hears of it only
    // through its parent.
    for (const engine::NodePtr& child : children) {
      if (auto* layer = dynamic_cast<engine::Layer*>(child.get()))
        layer->applicationWillTerminate();
    }
  }
}

void AppDelegate::applicationWillEnterForeground() {
  director_.startAnimation();
  director_.resume();
  audio_.resumeMusic();
}

}  // namespace app

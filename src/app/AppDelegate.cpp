#include "app/AppDelegate.h"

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

void AppDelegate::applicationWillEnterForeground() {
  director_.startAnimation();
  director_.resume();
  audio_.resumeMusic();
}

}  // namespace app

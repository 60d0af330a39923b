#pragma once
// The application shell: start-up and the background/foreground events.

#include "app/SceneFlow.h"

namespace engine {
class Director;
class Audio;
}  // namespace engine

namespace app {

class AppDelegate {
 public:
  AppDelegate(engine::Director& director, engine::Audio& audio)
      : director_(director), audio_(audio) {}

  // Runs the first scene (the lobby, or `first` for a test run) without a
  // transition. The screen is 720 x 1280 design pixels stretched to the
  // display, 1/60 s per frame, no statistics: the director's fixed values.
  // False when the first scene cannot be built.
  bool applicationDidFinishLaunching(SceneId first = SceneId::HelloWorld);

  // Timers and actions halt and the music pauses; nothing is saved.
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  // The game ends (quit, window closed, SIGTERM or SIGINT, the end of a scripted run): every
  // live scene saves what it holds unsaved, so a session that ends normally leaves its figures
  // in the record files.
  void applicationWillTerminate();

 private:
  engine::Director& director_;
  engine::Audio& audio_;
};

}  // namespace app

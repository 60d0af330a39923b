#pragma once
// Message boxes asked for from any thread, shown on the main thread.
//
// The engine's message box belongs to the main thread; code on another
// thread (the store's completion) queues its boxes here, and the game shows
// them at the start of its next frame, in the order they were asked for.

#include <string>

namespace app {

void postMessageBox(std::string message, std::string title);

// Main thread: shows every queued box. Called once per frame by the game.
void showQueuedMessageBoxes();

}  // namespace app

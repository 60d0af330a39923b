// tindarels: the desktop game.

#include <cstdio>

#include "app/Game.h"
#include "app/Settings.h"

// Runs the game with the parsed settings, or stops first with the parser's message and exit code.
int main(int argc, char** argv) {
  const app::SettingsResult parsed = app::parseSettings(argc, argv);
  if (parsed.exitCode) {
    std::fputs(parsed.message.c_str(), *parsed.exitCode == 0 ? stdout : stderr);
    return *parsed.exitCode;
  }
  return app::runGame(parsed.settings);
}

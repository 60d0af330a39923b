/*
 * Builds the settings by binding each command-line option to a field of the result, so the field
 * initializers serve as defaults and a parse overwrites only what was given. The same options
 * accept keys from the settings file. Paths that depend on other values are filled in after a
 * successful parse, and a parse that stops early returns an exit code and a message instead.
 */
#include "app/Settings.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/SceneFlow.h"

namespace app {
namespace {

// A variable that is set but empty counts as unset. The fallback is added to HOME only:
// XDG_CONFIG_HOME=/tmp/c gives /tmp/c, while HOME=/tmp/h gives /tmp/h/.config. Without either, the
// path is relative to the working directory.
std::string homeSubdir(const char* xdgVar, const char* fallback) {
  if (const char* xdg = std::getenv(xdgVar); xdg && *xdg) return std::string(xdg);
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + fallback;
}

// An empty path stays empty, because a lone slash would mean the root folder.
std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string defaultConfigPath() {
  return homeSubdir("XDG_CONFIG_HOME", "/.config") + "/tindarels/settings.ini";
}

std::string defaultDataDir() {
  return withSlash(homeSubdir("XDG_DATA_HOME", "/.local/share") + "/tindarels");
}

const std::vector<std::string>& startableSceneNames() {
  // Built once on the first call, so the returned reference stays valid for later callers.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (int id = 0; id < kSceneCount; ++id) all.emplace_back(sceneName(static_cast<SceneId>(id)));
    return all;
  }();
  return names;
}

SettingsResult parseSettings(int argc, const char* const* argv) {
  SettingsResult result;
  Settings& s = result.settings;
  CLI::App cli{"Tindarels: a portrait casino slot-machine game.", "tindarels"};
  cli.set_config("--config", defaultConfigPath(), "Settings file (key = value lines)");
  // A key in the settings file that matches no option is a parse error, so a misspelt setting
  // stops the run.
  cli.allow_config_extras(false);

  cli.add_option("--server", s.serverUrl,
                 "Game server base URL (scheme and host), or embedded: the game's own")
      ->capture_default_str();
  cli.add_option("--ad-server", s.adServerUrl,
                 "Advertising server base URL, or embedded: the game's own")
      ->capture_default_str();
  cli.add_option("--ad-unit", s.adUnitId, "Banner ad unit identifier")->capture_default_str();
  cli.add_option("--assets", s.assetsDir,
                 "Folder of pictures, fonts and sounds that replace the generated ones");
  // The field stays empty unless given; the default is put in after the parse.
  cli.add_option(
      "--data-dir", s.dataDir,
      "Writable folder for saves, screenshots and the log (default " + defaultDataDir() + ")");
  cli.add_option("--log", s.logFile, "Log file (default DATA_DIR/tindarels.log)");
  cli.add_option("--log-level", s.logLevel,
                 "Lowest level the log file takes: trace (every frame's lines too), info, "
                 "warning or error")
      ->check(CLI::IsMember({"trace", "info", "warning", "error"}))
      ->capture_default_str();
  cli.add_flag("--verbose", s.verbose,
               "Every log line on the terminal, trace included (and in the log file); otherwise "
               "the terminal shows warnings and errors only");
  cli.add_option("--window-scale", s.windowScale, "Window size as a fraction of 720 x 1280")
      ->check(CLI::Range(0.1, 4.0))
      ->capture_default_str();
  cli.add_flag("--fullscreen", s.fullscreen, "Start in fullscreen (F11 toggles)");
  cli.add_flag("--mute", s.mute, "No sound");
  // The exclamation mark makes --no-bots store false in the same field.
  cli.add_flag("--bots,!--no-bots", s.bots,
               "Simulated opponents fill the battles of the embedded server (on by default)");
  cli.add_option("--renderer", s.renderer,
                 "Window renderer: auto (the GPU, unless its GL is software), software or "
                 "accelerated")
      ->check(CLI::IsMember({"auto", "software", "accelerated"}))
      ->capture_default_str();
  cli.add_option("--http-connect-timeout", s.httpConnectTimeout, "Seconds")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  cli.add_option("--http-timeout", s.httpTotalTimeout, "Seconds for a whole request")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();

  cli.add_flag("--headless", s.headless, "No window and no audio device; software rendering");
  cli.add_option("--clock", s.clockEpoch,
                 "Start the game clock at EPOCH seconds; it advances 1/60 s per frame");
  cli.add_option("--frames", s.frames, "Run N frames, then exit 0")->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", s.screenshot, "Write a PNG of the last frame");
  cli.add_option("--scene", s.scene, "Start in this scene instead of the lobby")
      ->check(CLI::IsMember(startableSceneNames()));
  cli.add_option("--script", s.script, "Run the timed input events of this file")
      ->check(CLI::ExistingFile);

  // CLI11 reports --help by throwing too, with exit code 0; every other code becomes 2. The text
  // goes into strings so that the caller chooses the stream. The derived paths below are not
  // filled in on this return.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    const int code = cli.exit(e, out, err);
    result.exitCode = code == 0 ? 0 : 2;
    result.message = out.str() + err.str();
    return result;
  }
  // The order matters: the log path is joined to the folder without a separator, so the slash must
  // be there first. A data folder of "saves" becomes "saves/", and the log "saves/tindarels.log".
  if (s.dataDir.empty()) s.dataDir = defaultDataDir();
  s.dataDir = withSlash(s.dataDir);
  if (s.logFile.empty()) s.logFile = s.dataDir + "tindarels.log";
  return result;
}

}  // namespace app

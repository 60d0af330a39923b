#pragma once
// Run-time settings of the game: defaults, then the settings file, then the
// command line (each later source wins). Everything the game does not fix in
// its own tables is here: server addresses, folders, window, and the knobs of
// a scripted headless run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The server value that runs the game server inside the game (EmbeddedServer.h).
inline constexpr std::string_view kEmbeddedServer = "embedded";

struct Settings {
  // Game server and advertising server: scheme and host (and port), no path; or kEmbeddedServer.
  std::string serverUrl = std::string(kEmbeddedServer);
  std::string adServerUrl = std::string(kEmbeddedServer);
  // Ad unit identifier of the lobby banner.
  std::string adUnitId = "ca-app-pub-0000000000000000/0000000000";
  // Pictures, fonts and sounds; a file here replaces the generated one of the same name.
  std::string assetsDir;
  // The writable directory: record files, screenshots, the log file. Ends with '/'.
  std::string dataDir;
  std::string logFile;  // default: dataDir + "tindarels.log"
  // The lowest level the log file takes: "trace", "info", "warning" or "error" (engine/io/Log.h).
  std::string logLevel = "info";
  // Every line on the terminal, trace included, and in the log file (whatever logLevel says);
  // otherwise the terminal shows warnings and errors only.
  bool verbose = false;
  double windowScale = 0.75;
  bool mute = false;
  // Simulated opponents fill the battles of the server inside the game (not a server at a URL).
  bool bots = true;
  bool fullscreen = false;
  std::string renderer = "auto";  // auto, software or accelerated (the window's renderer)
  double httpConnectTimeout = 5.0;
  double httpTotalTimeout = 15.0;

  // Scripted and headless runs.
  bool headless = false;
  std::optional<double> clockEpoch;  // fixed clock start, seconds since 1970
  std::optional<long> frames;        // run this many frames, then exit 0
  std::string screenshot;            // PNG of the last frame
  std::string scene;                 // start scene class name instead of the lobby
  std::string script;                // script file of timed input events
};

struct SettingsResult {
  Settings settings;
  // Set when the run must stop at once: --help printed (exit 0) or a bad flag (exit 2).
  std::optional<int> exitCode;
  std::string message;
};

// The settings file read when no --config is given:
// $XDG_CONFIG_HOME/tindarels/settings.ini, else ~/.config/tindarels/settings.ini.
std::string defaultConfigPath();
// $XDG_DATA_HOME/tindarels/, else ~/.local/share/tindarels/ (with the trailing '/').
std::string defaultDataDir();

// Parses the command line (argv[0] is the program) and the settings file it names.
SettingsResult parseSettings(int argc, const char* const* argv);

// Names accepted by --scene.
const std::vector<std::string>& startableSceneNames();

}  // namespace app

#pragma once
// What the running game provides to every scene besides the director: sound,
// the HTTP client, the host (store, links, banner) and the settings.
//
// The game (main, or a test harness) owns them and installs them for its
// lifetime with a ServicesScope; scenes reach them through app::services().
// Like Director::current(), this is context, not game state.

#include <string>

#include "app/Settings.h"
#include "engine/io/Log.h"

namespace engine {
class Audio;
class HttpClient;
struct HttpSettings;
}  // namespace engine
namespace host {
class Host;
}

namespace app {

struct Services {
  engine::Audio& audio;
  engine::HttpClient& http;
  host::Host& host;
  const Settings& settings;
  // The player's key for game-server requests; empty when there is none (PlayerKey.h).
  const std::string& playerKey;
};

// The installed services; the game aborts with a log line if none are.
Services& services();
bool hasServices();

// The HTTP client's timeouts as the settings give them.
engine::HttpSettings httpSettingsOf(const Settings& settings);

// The lowest log level the terminal and the log file take, as the settings give them.
struct LogThresholds {
  engine::LogLevel terminal = engine::LogLevel::Warning;
  engine::LogLevel file = engine::LogLevel::Info;
};
LogThresholds logThresholdsOf(const Settings& settings);

class ServicesScope {
 public:
  explicit ServicesScope(Services services);
  ~ServicesScope();
  ServicesScope(const ServicesScope&) = delete;
  ServicesScope& operator=(const ServicesScope&) = delete;

 private:
  Services services_;
  Services* previous_;
};

}  // namespace app

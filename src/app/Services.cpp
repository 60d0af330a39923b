/*
 * Keeps one pointer to the services in force and converts settings for the HTTP client and the
 * log. A ServicesScope points it at its own member and restores the former pointer when it ends,
 * so nested scopes must end in reverse order of creation.
 */
#include "app/Services.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"

namespace app {
namespace {

Services* installed = nullptr;

// Seconds from a settings file as milliseconds, kept within a day so that no value converts
// outside the integer range.
std::chrono::milliseconds timeoutOf(double seconds) {
  // 2.5 becomes 2500 ms; NaN and infinity give 0, since a clamp would let NaN through.
  const double bounded = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 86400.0) : 0.0;
  return std::chrono::milliseconds(static_cast<long>(bounded * 1000));
}

}  // namespace

Services& services() {
  if (!installed) {
    engine::logError("app: a scene asked for the game's services before the game installed them");
    std::abort();
  }
  return *installed;
}

bool hasServices() {
  return installed != nullptr;
}

engine::HttpSettings httpSettingsOf(const Settings& settings) {
  engine::HttpSettings http;
  http.connectTimeout = timeoutOf(settings.httpConnectTimeout);
  http.totalTimeout = timeoutOf(settings.httpTotalTimeout);
  return http;
}

LogThresholds logThresholdsOf(const Settings& settings) {
  LogThresholds levels;
  levels.file = engine::logLevelByName(settings.logLevel).value_or(engine::LogLevel::Info);
  // Applied last, so verbose overrides whatever level the name gave.
  if (settings.verbose) levels.terminal = levels.file = engine::LogLevel::Trace;
  return levels;
}

ServicesScope::ServicesScope(Services services) : services_(services), previous_(installed) {
  installed = &services_;
}

ServicesScope::~ServicesScope() {
  installed = previous_;
}

}  // namespace app

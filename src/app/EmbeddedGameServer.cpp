#include "app/EmbeddedGameServer.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "Advertising.h"
#include "EmbeddedServer.h"
#include "InProcessServer.h"
#include "ServerLog.h"
#include "engine/Clock.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"

namespace app {
namespace {

// The first folder of `searchPath` that holds the advertising picture; empty when none does.
std::string advertisingFolder(const std::string& searchPath) {
  std::size_t start = 0;
  while (start < searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = searchPath.substr(start, end - start);
    std::error_code ec;
    if (!folder.empty() &&
        std::filesystem::is_regular_file(
            std::filesystem::path(folder) / gameserver::kAdvertisingPictureFile, ec)) {
      return folder;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

EmbeddedGameServer::EmbeddedGameServer(Settings& live, const std::string& dataDir,
                                       const engine::Clock& clock, const std::string& assetsPath,
                                       ServerTransport transport)
    : live_(live),
      wantsGame_(live.serverUrl == kEmbeddedServer),
      wantsAds_(live.adServerUrl == kEmbeddedServer) {
  if (!wanted()) return;
  // Empty addresses make the scenes' requests relative, to be held until the server listens.
  if (wantsGame_) live_.serverUrl.clear();
  if (wantsAds_) live_.adServerUrl.clear();
  gameserver::EmbeddedServerOptions options;
  options.databasePath = dataDir + std::string(kEmbeddedDatabaseFileName);
  options.bots.enabled = live.bots;
  options.advertisingDir = advertisingFolder(assetsPath);
  options.clock = [&clock] { return static_cast<std::int64_t>(std::floor(clock.now())); };
  gameserver::setLogSink([](gameserver::LogKind kind, const std::string& line) {
    switch (kind) {
      case gameserver::LogKind::Request:
        engine::logTrace("tindarels-server: %s", line.c_str());
        break;
      case gameserver::LogKind::Event:
        engine::log("tindarels-server: %s", line.c_str());
        break;
      case gameserver::LogKind::Fault:
        engine::logWarning("tindarels-server: %s", line.c_str());
        break;
    }
  });
  if (transport == ServerTransport::InProcess) {
    inProcess_ = std::make_unique<gameserver::InProcessServer>(options);
  } else {
    server_ = std::make_unique<gameserver::EmbeddedServer>(std::move(options));
  }
}

EmbeddedGameServer::~EmbeddedGameServer() {
  if (!server_ && !inProcess_) return;
  // Stopped first, so that no line of its threads reaches the log after the sink is gone.
  server_.reset();
  inProcess_.reset();
  gameserver::setLogSink({});
}

void EmbeddedGameServer::start(engine::HttpClient& http) {
  if (inProcess_) {
    settled_ = true;
    if (!inProcess_->ready()) {
      engine::logError("game: the embedded game server cannot start (%s); its requests fail",
                       inProcess_->failure().c_str());
    }
    address_ = std::string(kInProcessAddress);
    if (wantsGame_) live_.serverUrl = *address_;
    if (wantsAds_) live_.adServerUrl = *address_;
    http.serveInProcess(*address_, [server = inProcess_.get()](const std::string& target) {
      gameserver::GameServer::Answer answer = server->answer(target);
      return engine::HttpClient::InProcessReply{answer.status, std::move(answer.body)};
    });
    http.setBaseAddress(*address_);
    engine::log("game: the embedded game server answers in process");
    return;
  }
  if (!server_) return;
  http.awaitBaseAddress();
  server_->start();
}

void EmbeddedGameServer::poll(engine::HttpClient& http) {
  if (!server_ || settled_) return;
  using State = gameserver::EmbeddedServer::State;
  switch (server_->state()) {
    case State::Listening: {
      settled_ = true;
      address_ = "http://127.0.0.1:" + std::to_string(server_->port().value_or(0));
      if (wantsGame_) live_.serverUrl = *address_;
      if (wantsAds_) live_.adServerUrl = *address_;
      engine::log("game: the embedded game server listens on %s", address_->c_str());
      http.setBaseAddress(*address_);
      break;
    }
    case State::Failed:
    case State::Stopped: {
      settled_ = true;
      const std::string why = server_->failure();
      engine::logError("game: the embedded game server cannot start (%s); its requests fail",
                       why.c_str());
      http.abandonBaseAddress("the embedded game server did not start: " + why);
      break;
    }
    case State::NotStarted:
    case State::Starting:
      break;
  }
}

// Polls once even with a zero bound. If the bound passes first, nothing is settled and later calls
// of poll() still can.
void EmbeddedGameServer::awaitStart(engine::HttpClient& http, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  poll(http);
  while (server_ && !settled_ && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    poll(http);
  }
}

}  // namespace app

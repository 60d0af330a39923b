#pragma once
// The HTTP face of the server: the game-server endpoints under "/Tindarels/" and the advertising
// files under "/xe/ad/tindarels/".
//
// Every game-server reply is one JSON object in the layout the game reads:
//   userInfo.php       {"a0": 1, "a1": coins, "a2": gold}       (texts, what the server holds)
//   InsertScore.php    {"Result": the battle's identifier}
//   updateScore.php    the player list of the battle
//   endGame.php        {"a0": "closed"}
//   rankingResult.php  the player list of the battle
// A player list is {"a0": 1 + 3 x players, "a1": userID, "a2": userName, "a3": score, "a4": ...},
// highest score first, every value after "a0" a text.
//
// endGame.php with an empty uniqueID names the player's seat by "userStartTime" (the seat's end
// time), as updateScore.php does: the close of a battle whose opening answer never reached the
// game.
//
// Each request's values are checked before anything is stored (see QueryReader.h), and the
// "status" value must name the endpoint's operation (userInfo 1 or 3: account, 2: profile;
// InsertScore 1, updateScore 2, endGame 3, rankingResult 4). Failures are JSON objects too,
// {"error": "why"}: 400 for a bad request, 403 for a user ID acted for without its player key,
// 404 for an unknown battle or seat (also an empty uniqueID that names no seat), 500 when the
// database fails, 503 while it cannot be reached.
//
// Player keys: any request may carry "key", 32 lowercase hex digits (anything else is a 400).
// The first key a user ID sends binds the ID to it; from then on userInfo, InsertScore,
// updateScore and endGame for that ID need that key (403 otherwise, nothing changed). An ID that
// never sent a key works without one. One client address binds at most
// PlayerLimits::newIdsPerAddressPerMinute new IDs a minute (429 with "Retry-After" past that).
// rankingResult is public: the standing is the leaderboard. The request log leaves the query
// out, so no key is ever logged.
//
// Scores: updateScore and endGame refuse (400, logged) a score that is negative or higher than
// play can have reached since the seat was taken (ScoreBound.h); the seat keeps its last score.
//
// For an operator and a load balancer:
//   /healthz  200 {"status": "up"} while the process serves;
//   /readyz   200 {"status": "ready"} when the database answers, else 503 {"status": "not ready",
//             "reason": why}; cheap enough to ask every second;
//   /metrics  the counters of this process in Prometheus' text format (Metrics.h), on the
//             metrics listener when one is bound (bindMetrics), else on the game's.
// These three are neither in the request log nor counted among the requests.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "BufferedHttpServer.h"

namespace gameserver {

class Advertising;
class GameStore;
class ServerMetrics;

struct PlayerLimits {
  // New user IDs one client address may bind to player keys within a minute; past that, a first
  // key is answered 429 and binds nothing, so nobody can take every ID of a second before the
  // games started in it do.
  int newIdsPerAddressPerMinute = 100;
};

// How many new IDs each client address has bound within the last minute. Safe from any thread.
class BindingLimit {
 public:
  explicit BindingLimit(int perMinute) : perMinute_(perMinute) {}
  // Takes one of the address's bindings of this minute; false when it has none left.
  bool take(const std::string& address);
  // Gives back the last one taken, for a request that bound nothing.
  void giveBack(const std::string& address);
  int perMinute() const { return perMinute_; }

 private:
  static constexpr std::size_t kAddressesKept = 10'000;  // before the quiet ones are forgotten
  void forget(std::chrono::steady_clock::time_point now);

  const int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> taken_;
};

class GameServer {
 public:
  // Both must outlive the server. `limits` bound what slow and idle clients can hold.
  GameServer(GameStore& store, const Advertising& advertising, HttpLimits limits = {},
             PlayerLimits players = {});
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds to `address`:`port`; port 0 takes a free one. The port bound, or nothing.
  std::optional<int> bind(const std::string& address, int port);
  // A second listener serving /metrics alone (and nothing else), so the page can stay on a
  // private address; call before run(). The port bound, or nothing.
  std::optional<int> bindMetrics(const std::string& address, int port);
  // Serves until stop() (from another thread or a signal handler's helper). False when it could
  // not serve at all.
  bool run();
  void stop();
  bool isRunning() const;

  // For tests of how the game lives with a faulty server: asked with the path of each game-server
  // request ("/Tindarels/endGame.php"), from the server's threads. A fault it returns is answered
  // in place of the request, which is then neither read nor stored: after `delay` (a server that
  // stops answering holds the request past the game's timeout), with `status` and
  // {"error": "injected"}. Nothing, or no injector: the request is served as usual.
  struct InjectedFault {
    int status = 500;
    std::chrono::milliseconds delay{0};
  };
  using FaultInjector = std::function<std::optional<InjectedFault>(const std::string& path)>;
  void setFaultInjector(FaultInjector injector);

  // The front that buffers and frames requests: its connection counts and refusal counters.
  const BufferedHttpServer& front() const { return *http_; }

  // Answers one request with no socket (BufferedHttpServer::answerInMemory): `target` is the
  // path and query ("/Tindarels/userInfo.php?status=1&..."); the reply's status and body.
  struct Answer {
    int status = 0;
    std::string body;
  };
  Answer answerInMemory(const std::string& target);

 private:
  void addRoutes();
  void serveMetrics(httplib::Response& res) const;
  std::string metricsPage() const;
  std::optional<InjectedFault> injectedFault(const std::string& path) const;

  GameStore& store_;
  const Advertising& advertising_;
  BindingLimit bindings_;
  std::unique_ptr<ServerMetrics> metrics_;
  std::unique_ptr<BufferedHttpServer> http_;
  std::unique_ptr<BufferedHttpServer> metricsHttp_;  // when bound apart
  mutable std::mutex injectorMutex_;
  FaultInjector injector_;
};

}  // namespace gameserver

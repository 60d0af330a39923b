/*
 * Answers the game's HTTP requests by turning query parameters into GameStore calls and their
 * outcomes into JSON. The constructor sets up the routes; bind() and then run() serve them. A
 * request first meets the pre-routing handler, which notes the time and may inject a fault, then
 * its route, which reads the parameters, checks the player key where it acts for a user, and asks
 * the store. The error handler gives bare refusals a body, and the logger counts and logs the
 * answer. Workers answer in parallel, so the binding limit and the fault injector sit behind
 * mutexes and the start time is kept per thread.
 */
#include "GameServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "Advertising.h"
#include "GameStore.h"
#include "Metrics.h"
#include "PlayerKey.h"
#include "QueryReader.h"
#include "ServerLog.h"

namespace gameserver {
namespace {

using nlohmann::json;
using Request = httplib::Request;
using Response = httplib::Response;

// Held in 64 bits so that one type fits both the negative bounds and the unsigned maximum of
// 4294967295.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();

// The operations the "status" value names.
constexpr std::int64_t kAccount = 1, kProfile = 2, kAccountAgain = 3;
constexpr std::int64_t kOpen = 1, kScore = 2, kClose = 3, kStanding = 4;

// Under its default error handler dump() throws on text that is not valid UTF-8; with replace, the
// bad bytes become replacement characters and the reply still goes out.
void reply(Response& res, int status, const json& body) {
  res.status = status;
  // Texts were checked on the way in; replacing stays the rule so a reply can never fail.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// The body is never empty, and that is how the error handler in addRoutes() knows to leave this
// answer alone.
void refuse(Response& res, int status, const std::string& why) {
  reply(res, status, json{{"error", why}});
}

void refuseBadRequest(Response& res, const QueryReader& query) {
  refuse(res, 400, query.error());
}

// True when the store did its part; otherwise the failure is answered here.
bool storeSucceeded(Response& res, StoreResult result) {
  switch (result) {
    case StoreResult::Done:
      return true;
    case StoreResult::NotFound:
      refuse(res, 404, "no such battle or seat");
      return false;
    case StoreResult::Failed:
      refuse(res, 500, "the server could not store or read the request");
      return false;
    case StoreResult::Unavailable:
      refuse(res, 503, "the database cannot be reached; try again later");
      return false;
    case StoreResult::Implausible:
      refuse(res, 400, "a score that play cannot have reached by now");
      return false;
  }
  return false;
}

// Refuses (and logs) a score report the store found no play can have reached; true otherwise.
bool scoreStored(Response& res, const Request& req, const std::string& userId, std::int64_t score,
                 StoreResult result) {
  // Only the log line is added here, where the user and the score are at hand; storeSucceeded()
  // sends the 400.
  if (result == StoreResult::Implausible) {
    logLine(
        "%s: refused for %s: a score of %lld cannot have been played by now; the last one "
        "stands",
        req.path.c_str(), userId.c_str(), static_cast<long long>(score));
  }
  return storeSucceeded(res, result);
}

// The request's player key, if it sends one; a malformed one fails the reader.
std::optional<std::string> playerKey(QueryReader& query) {
  // Nothing is returned both for a missing key and for a malformed one. Only the malformed one
  // fails the reader, so callers must look at query.ok() before they use the result.
  std::optional<std::string> key = query.optionalText("key", kPlayerKeyDigits);
  if (key && !isPlayerKey(*key)) {
    query.fail("key must be 32 lowercase hex digits");
    return std::nullopt;
  }
  return key;
}

// True when `key` may act for `userId`; otherwise the refusal is answered here. A first key binds
// the ID while the client's address has bindings left this minute (429 past them). Neither the
// log nor the answer ever holds the key.
bool keyAccepted(Response& res, GameStore& store, BindingLimit& bindings, const Request& req,
                 const std::string& userId, const std::optional<std::string>& key) {
  // The slot is taken before the store is asked, so parallel requests from one address cannot
  // together bind more IDs than the limit. Without a key no slot is taken. An address with no slot
  // left is not refused yet: the store still checks the key, only without leave to bind a new ID.
  const bool mayBind = key && bindings.take(req.remote_addr);
  const KeyCheck check = store.checkKey(
      userId, key, mayBind ? GameStore::Binding::Allowed : GameStore::Binding::NotAllowed);
  // Only a new binding uses up a slot. Without this, a player's ordinary requests with a key
  // already bound would exhaust the address's allowance.
  if (mayBind && check != KeyCheck::Bound) bindings.giveBack(req.remote_addr);
  switch (check) {
    case KeyCheck::Accepted:
    case KeyCheck::Bound:
      return true;
    case KeyCheck::NotBound:
      logLine("%s: refused for %s: %s has bound %d new user IDs within a minute", req.path.c_str(),
              userId.c_str(), loggable(req.remote_addr).c_str(), bindings.perMinute());
      res.set_header("Retry-After", "60");
      refuse(res, 429, "too many new user IDs from this address; try again in a minute");
      return false;
    case KeyCheck::Refused:
      logLine("%s: refused for %s: not the player key of this user ID", req.path.c_str(),
              userId.c_str());
      refuse(
          res, 403,
          key ? "this user ID belongs to another player key" : "this user ID needs its player key");
      return false;
    case KeyCheck::Unavailable:
      refuse(res, 503, "the database cannot be reached; try again later");
      return false;
    case KeyCheck::Failed:
      break;
  }
  refuse(res, 500, "the server could not check the player key");
  return false;
}

// The operator's endpoints: polled every second or so, they would drown the request log and the
// counts of what players asked.
bool isOperatorPath(const std::string& path) {
  return path == "/healthz" || path == "/readyz" || path == "/metrics";
}

// When the worker answering a request began routing it; a request is answered on one thread.
thread_local std::optional<std::chrono::steady_clock::time_point> routedAt;

// Port 0 takes a free one. The port bound, or nothing.
std::optional<int> bindTo(httplib::Server& server, const std::string& address, int port) {
  if (port == 0) {
    // The library returns the port it chose, or a negative number when binding failed.
    const int any = server.bind_to_any_port(address);
    return any > 0 ? std::optional<int>(any) : std::nullopt;
  }
  return server.bind_to_port(address, port) ? std::optional<int>(port) : std::nullopt;
}

// Flattens the rows into numbered keys, three to a row, with a0 counting all the entries including
// itself. Two rows give a0 = 7, the first row in a1 to a3 and the second in a4 to a6; an empty
// standing gives a0 = 1 alone. Scores go out as text while a0 is a number. The JSON object sorts
// its keys as text, so a10 comes before a2 and a reader must go by key, not by position.
json playerList(const Standing& standing) {
  json list = json::object();
  list["a0"] = 1 + 3 * standing.size();
  int key = 1;
  for (const StandingRow& row : standing) {
    list["a" + std::to_string(key++)] = row.userId;
    list["a" + std::to_string(key++)] = row.userName;
    list["a" + std::to_string(key++)] = std::to_string(row.score);
  }
  return list;
}

}  // namespace

GameServer::GameServer(GameStore& store, const Advertising& advertising, HttpLimits limits,
                       PlayerLimits players)
    : store_(store),
      advertising_(advertising),
      bindings_(players.newIdsPerAddressPerMinute),
      metrics_(std::make_unique<ServerMetrics>()),
      http_(std::make_unique<BufferedHttpServer>(limits)) {
  // Comes last because it works on http_ and its handlers reach the other members through this.
  addRoutes();
}

// A sliding window of one minute for each address, with the oldest time in front. With perMinute_
// at 2 and slots taken at 0 s and 20 s, a call at 50 s is refused and one at 60 s succeeds,
// because the first slot has then aged out. A refused call records nothing, so repeated attempts
// do not lengthen the wait. With perMinute_ at 0 every call is refused.
bool BindingLimit::take(const std::string& address) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // Sweeping only once the map has grown spares ordinary calls the walk over it. It must come
  // before the reference below is taken, since forget() may erase this very address's entry.
  if (taken_.size() > kAddressesKept) forget(now);
  std::deque<std::chrono::steady_clock::time_point>& times = taken_[address];
  while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) times.pop_front();
  if (static_cast<int>(times.size()) >= perMinute_) return false;
  times.push_back(now);
  return true;
}

// Drops the newest time, which may be one that a parallel request from the same address has just
// taken; what matters is that the count comes out right. The entry may also have aged out or been
// forgotten since take(), hence both checks.
void BindingLimit::giveBack(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto at = taken_.find(address);
  if (at != taken_.end() && !at->second.empty()) at->second.pop_back();
}

// Expects the caller to hold mutex_. The last time is the newest, so once it is a minute old the
// whole entry is, and erasing it changes no later decision of take().
void BindingLimit::forget(std::chrono::steady_clock::time_point now) {
  std::erase_if(taken_, [now](const auto& entry) {
    return entry.second.empty() || now - entry.second.back() >= std::chrono::minutes(1);
  });
}

GameServer::~GameServer() {
  stop();
}

std::optional<int> GameServer::bind(const std::string& address, int port) {
  const std::optional<int> bound = bindTo(*http_, address, port);
  // A failure here is only logged: the port is bound and serves with the shorter backlog.
  if (bound && !http_->widenListenBacklog()) logFault("cannot widen the listen backlog");
  return bound;
}

// To be called before run(), which looks for metricsHttp_ once, as it begins. From then on the
// metrics are served on this listener, and /metrics on the game's port answers 404.
std::optional<int> GameServer::bindMetrics(const std::string& address, int port) {
  // One worker: a scrape is quick, and slow clients still cost no thread.
  HttpLimits limits;
  limits.workers = 1;
  limits.maxConnections = 64;
  metricsHttp_ = std::make_unique<BufferedHttpServer>(limits);
  metricsHttp_->set_write_timeout(5, 0);
  metricsHttp_->Get("/metrics", [this](const Request&, Response& res) { serveMetrics(res); });
  const std::optional<int> bound = bindTo(*metricsHttp_, address, port);
  // Dropping the listener puts /metrics back on the game's port and keeps run() from starting a
  // thread for it.
  if (!bound) metricsHttp_.reset();
  return bound;
}

// Blocks the calling thread in the game's listener, with the metrics listener, if bound, on a
// second thread. The metrics outlive the game's listener only until the loop below has stopped
// them. That thread writes to the local metricsDone, so it must be joined before this returns.
bool GameServer::run() {
  std::thread metrics;
  std::atomic<bool> metricsDone{false};
  if (metricsHttp_) {
    metrics = std::thread([this, &metricsDone] {
      metricsHttp_->listen_after_bind();
      metricsDone = true;
    });
  }
  const bool served = http_->listen_after_bind();
  // A stop before its listener runs would be lost: ask until it has ended.
  while (metrics.joinable() && !metricsDone) {
    metricsHttp_->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (metrics.joinable()) metrics.join();
  return served;
}

// Ends the game's listener only; run() then returns from it and takes the metrics listener down
// itself.
void GameServer::stop() {
  http_->stop();
}

bool GameServer::isRunning() const {
  return http_->is_running();
}

// Takes the same path through handlers, error handler and logger as a request from a socket. The
// target goes into the request line as it is, so its query must already be percent-encoded: a
// space in it would break the line apart.
GameServer::Answer GameServer::answerInMemory(const std::string& target) {
  const std::string reply =
      http_->answerInMemory("GET " + target + " HTTP/1.1\r\nHost: in-process\r\n\r\n");
  // "HTTP/1.1 200 OK\r\n" headers "\r\n\r\n" body: the library frames its answers so.
  Answer answer;
  // For "HTTP/1.1 404 Not Found" the first space is at index 8, and atoi reads from index 9 up to
  // the next space, giving 404. The body begins after the four bytes of the empty line. A reply
  // without these marks leaves the Answer at its defaults.
  const std::size_t space = reply.find(' ');
  const std::size_t headEnd = reply.find("\r\n\r\n");
  if (space == std::string::npos || headEnd == std::string::npos) return answer;
  answer.status = std::atoi(reply.c_str() + space + 1);
  answer.body = reply.substr(headEnd + 4);
  return answer;
}

void GameServer::setFaultInjector(FaultInjector injector) {
  std::lock_guard lock(injectorMutex_);
  injector_ = std::move(injector);
}

// The injector is copied under the lock and called outside it, so a slow one holds up neither
// other workers nor setFaultInjector(). The rfind from position 0 tests for a prefix: health,
// metrics and advertising paths are never given a fault.
std::optional<GameServer::InjectedFault> GameServer::injectedFault(const std::string& path) const {
  FaultInjector injector;
  {
    std::lock_guard lock(injectorMutex_);
    injector = injector_;
  }
  if (!injector || path.rfind("/Tindarels/", 0) != 0) return std::nullopt;
  return injector(path);
}

void GameServer::addRoutes() {
  httplib::Server& http = *http_;
  http.set_payload_max_length(64 * 1024);
  // Slow and idle connections hold no thread (BufferedHttpServer): a game may keep its
  // connection for many requests.
  http.set_keep_alive_max_count(100);
  http.set_write_timeout(5, 0);
  // The game in a web page on another origin reads the replies (through the browser's fetch).
  // Requests carry no cookie or other credential a browser adds by itself, so any origin may.
  http.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
  // Runs before a route is looked up. Unhandled lets the request go on to its route, while Handled
  // ends it with the injected answer, so the store is never asked.
  http.set_pre_routing_handler([this](const Request& req, Response& res) {
    routedAt = std::chrono::steady_clock::now();
    const std::optional<InjectedFault> fault = injectedFault(req.path);
    if (!fault) return httplib::Server::HandlerResponse::Unhandled;
    // Sleeps on the worker itself, which takes no other request meanwhile, just as with a handler
    // that is slow.
    if (fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
    refuse(res, fault->status, "injected");
    return httplib::Server::HandlerResponse::Handled;
  });
  // The query is left out: it carries the player key.
  http.set_logger([this](const Request& req, const Response& res) {
    const std::optional<std::chrono::steady_clock::time_point> since = routedAt;
    // Cleared so that the next request on this thread, if refused before routing, is not timed
    // from this one's start.
    routedAt.reset();
    if (isOperatorPath(req.path)) return;
    // Refused before routing (a malformed request line): no time of its own to tell.
    const double seconds =
        since ? std::chrono::duration<double>(std::chrono::steady_clock::now() - *since).count()
              : 0.0;
    metrics_->countRequest(req.path, res.status, seconds);
    // A 403 is only ever a user ID acted for without its player key.
    if (res.status == 403) metrics_->countKeyRefusal();
    logAccess({req.remote_addr, req.method, req.path, res.status, seconds * 1000, res.body.size(),
               req.get_param_value("userID")});
  });
  http.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
    // Our own refusals carry their reason already; the library's (unknown path, method)
    // do not.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    // Keeps the status the library chose and only adds a JSON body, so these refusals have the
    // same shape as our own.
    refuse(res, res.status, res.status == 404 ? "no such file or endpoint" : "refused");
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The client gets a fixed text and the log only the method and path; what the exception said
  // goes to neither.
  http.set_exception_handler([](const Request& req, Response& res, std::exception_ptr) {
    logFault("%s %s: the handler failed", loggable(req.method).c_str(), loggable(req.path).c_str());
    refuse(res, 500, "the server failed on this request");
  });

  // Does not touch the store, so it stays up while the database is down; /readyz is the one that
  // tells of the database.
  http.Get("/healthz", [](const Request&, Response& res) { reply(res, 200, {{"status", "up"}}); });
  http.Get("/readyz", [this](const Request&, Response& res) {
    switch (store_.ping()) {
      case StoreResult::Done:
        return reply(res, 200, {{"status", "ready"}});
      case StoreResult::Unavailable:
        return reply(res, 503,
                     {{"status", "not ready"}, {"reason", "the database cannot be reached"}});
      // Any result other than Done means not ready, so these share the general 503 below.
      case StoreResult::NotFound:
      case StoreResult::Implausible:
      case StoreResult::Failed:
        break;
    }
    reply(res, 503, {{"status", "not ready"}, {"reason", "the database fails to answer"}});
  });
  // Not on the game's port once a listener of its own serves it.
  http.Get("/metrics", [this](const Request&, Response& res) {
    // The same text as for an unknown path, so on this port the endpoint looks as if it did not
    // exist.
    if (metricsHttp_) return refuse(res, 404, "no such file or endpoint");
    serveMetrics(res);
  });

  http.Get(R"(/Tindarels/userInfo\.php)", [this](const Request& req, Response& res) {
    QueryReader query(req.params);
    const auto status = query.choice("status", {kAccount, kProfile, kAccountAgain});
    const auto userId = query.text("userID", kUserIdBytes, Empty::Refused);
    const auto key = playerKey(query);
    // The values above may be dereferenced only after this check, as a parameter that could not be
    // read leaves nothing to dereference. The other game routes keep the same order.
    if (!query.ok()) return refuseBadRequest(res, query);

    StoreResult stored = StoreResult::Failed;
    // Status 2 reports a profile; 1 and 3 both report an account and are treated alike. Each
    // branch reads further parameters from the same reader and so needs a second check of it.
    if (*status == kProfile) {
      const auto name = query.text("userName", kUserNameBytes, Empty::Allowed);
      const auto sex = query.number("userSex", 0, 255);
      const auto birthYear = query.text("birthYear", kBirthYearBytes, Empty::Allowed);
      if (!query.ok()) return refuseBadRequest(res, query);
      // Asked only once the whole request has been read without fault, so a malformed request can
      // neither bind a user ID nor take one of the address's slots.
      if (!keyAccepted(res, store_, bindings_, req, *userId, key)) return;
      stored = store_.reportProfile({*userId, *name, *sex, *birthYear});
    } else {
      const auto coin = query.number("Coin", kInt32Min, kInt32Max);
      const auto gold = query.number("Gold", kInt32Min, kInt32Max);
      const auto bought = query.number("BuyMoney", 0, kInt32Max);
      if (!query.ok()) return refuseBadRequest(res, query);
      if (!keyAccepted(res, store_, bindings_, req, *userId, key)) return;
      stored = store_.reportAccount({*userId, *coin, *gold, *bought});
    }
    if (!storeSucceeded(res, stored)) return;
    // Both kinds of report are answered with the totals read from the store after the write, not
    // with the numbers the request sent. Coin and gold go out as text, a0 as a number.
    const Outcome<UserTotals> totals = store_.totals(*userId);
    if (!storeSucceeded(res, totals.result)) return;
    reply(res, 200,
          json{{"a0", 1},
               {"a1", std::to_string(totals.value.coin)},
               {"a2", std::to_string(totals.value.gold)}});
  });

  http.Get(R"(/Tindarels/InsertScore\.php)", [this](const Request& req, Response& res) {
    QueryReader query(req.params);
    // The value is not needed, since one choice is allowed; another status shows up as a failed
    // reader below.
    query.choice("status", {kOpen});
    const auto userId = query.text("userID", kUserIdBytes, Empty::Refused);
    const auto symbolType = query.number("symbolType", 1, 4);
    const auto maxPlayers = query.choice("maxPlayers", {2, 5, 10});
    // The parameter userStartTime is taken as the battle's end time, here and in the routes below,
    // within the range of an unsigned 32-bit number.
    const auto endTime = query.number("userStartTime", 0, kUint32Max);
    const auto key = playerKey(query);
    if (!query.ok()) return refuseBadRequest(res, query);
    if (!keyAccepted(res, store_, bindings_, req, *userId, key)) return;
    const Outcome<std::string> battle =
        store_.openBattle({*userId, *symbolType, *maxPlayers, *endTime});
    if (!storeSucceeded(res, battle.result)) return;
    reply(res, 200, json{{"Result", battle.value}});
  });

  http.Get(R"(/Tindarels/updateScore\.php)", [this](const Request& req, Response& res) {
    QueryReader query(req.params);
    query.choice("status", {kScore});
    const auto userId = query.text("userID", kUserIdBytes, Empty::Refused);
    // May be empty, unlike userID; the end time is therefore required on each report, so the store
    // has both to find the seat by.
    const auto uniqueId = query.text("uniqueID", kUniqueIdBytes, Empty::Allowed);
    const auto score = query.number("gold", kInt32Min, kInt32Max);
    const auto endTime = query.number("userStartTime", 0, kUint32Max);
    const auto name = query.text("userName", kUserNameBytes, Empty::Allowed);
    const auto key = playerKey(query);
    if (!query.ok()) return refuseBadRequest(res, query);
    if (!keyAccepted(res, store_, bindings_, req, *userId, key)) return;
    const Outcome<Standing> standing =
        store_.updateScore({*userId, *uniqueId, *score, *endTime, *name});
    // Goes through scoreStored() rather than storeSucceeded(), so that an implausible score is
    // also logged with its user.
    if (!scoreStored(res, req, *userId, *score, standing.result)) return;
    reply(res, 200, playerList(standing.value));
  });

  http.Get(R"(/Tindarels/endGame\.php)", [this](const Request& req, Response& res) {
    QueryReader query(req.params);
    query.choice("status", {kClose});
    const auto userId = query.text("userID", kUserIdBytes, Empty::Refused);
    const auto uniqueId = query.text("uniqueID", kUniqueIdBytes, Empty::Allowed);
    const auto score = query.number("gold", kInt32Min, kInt32Max);
    // A seat whose battle identifier the game never learnt is named by its end time.
    std::optional<std::int64_t> endTime;
    // The reader has not been checked yet, so uniqueId may hold nothing and is tested before it is
    // looked into. When an identifier was sent, userStartTime is not read at all and the store is
    // given 0.
    if (uniqueId && uniqueId->empty()) endTime = query.number("userStartTime", 0, kUint32Max);
    const auto key = playerKey(query);
    if (!query.ok()) return refuseBadRequest(res, query);
    if (!keyAccepted(res, store_, bindings_, req, *userId, key)) return;
    if (!scoreStored(res, req, *userId, *score,
                     store_.endGame({*userId, *uniqueId, *score, endTime.value_or(0)}))) {
      return;
    }
    reply(res, 200, json{{"a0", "closed"}});
  });

  http.Get(R"(/Tindarels/rankingResult\.php)", [this](const Request& req, Response& res) {
    QueryReader query(req.params);
    query.choice("status", {kStanding});
    const auto userId = query.text("userID", kUserIdBytes, Empty::Refused);
    const auto uniqueId = query.text("uniqueID", kUniqueIdBytes, Empty::Allowed);
    playerKey(query);  // a standing is public: the key is only checked for its form
    if (!query.ok()) return refuseBadRequest(res, query);
    // The standing is chosen by uniqueID alone; userID must be present but does not change the
    // answer.
    const Outcome<Standing> standing = store_.standing(*uniqueId);
    if (!storeSucceeded(res, standing.result)) return;
    reply(res, 200, playerList(standing.value));
  });

  http.Get(R"(/xe/ad/tindarels/adv_96\.txt)", [this](const Request&, Response& res) {
    res.set_content(advertising_.text(), "text/plain; charset=utf-8");
  });
  http.Get(R"(/xe/ad/tindarels/adv_96\.png)", [this](const Request&, Response& res) {
    res.set_content(advertising_.picture(), "image/png");
  });
}

// Shared by the /metrics routes of both listeners, so they give the same page.
void GameServer::serveMetrics(Response& res) const {
  res.set_content(metricsPage(), "text/plain; version=0.0.4; charset=utf-8");
}

// Gathers its figures anew for each scrape. The connection figures are those of the game's
// listener, even when the page is served by the metrics one. If the census cannot be read it is
// left unset and the page is still rendered, so the other figures remain available while the
// database is down.
std::string GameServer::metricsPage() const {
  MetricsReading reading;
  reading.connectionsOpen = http_->connectionCount();
  reading.connectionsBuffered = http_->bufferingCount();
  reading.front = http_->counters();
  reading.pool = store_.poolCounts();
  const Outcome<StoreCensus> census = store_.census();
  if (census.result == StoreResult::Done) reading.census = census.value;
  return metrics_->render(reading);
}

}  // namespace gameserver

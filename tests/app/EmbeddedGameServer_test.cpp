#include "app/EmbeddedGameServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Clock.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EmbeddedGameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side apart; the folder is emptied first,
    // since a run that was killed may have left one under the same name.
    dir_ = fs::temp_directory_path() /
           ("tindarels-embedded-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dataDir() const { return dir_.string() + "/"; }

  // Polls the server and the client as the game's frames do, until `done` or a deadline.
  static bool frameUntil(app::EmbeddedGameServer& server, engine::HttpClient& http,
                         const std::function<bool()>& done) {
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // 20 s. The condition is tested before the first poll, so one that already holds costs no
    // frame.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      server.poll(http);
      http.poll();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Sends `path` (relative, as the scenes build it while the address is empty) and waits.
  static engine::HttpResponse get(app::EmbeddedGameServer& server, engine::HttpClient& http,
                                  const std::string& path) {
    std::optional<engine::HttpResponse> reply;
    // The callback fills the local reply while frameUntil polls, and has_value() ends the wait. A
    // failed request also arrives as a response, with succeeded false, so callers must check that
    // themselves.
    http.send({path, "db response", [&](const engine::HttpResponse& r) { reply = r; }});
    EXPECT_TRUE(frameUntil(server, http, [&] { return reply.has_value(); }));
    // After a timeout the reply is still empty; a default response lets the test go on to its own
    // checks.
    return reply.value_or(engine::HttpResponse{});
  }

  static nlohmann::json json(const engine::HttpResponse& r) {
    // The last argument turns exceptions off: a body that is not JSON gives a discarded value, not
    // a throw.
    return nlohmann::json::parse(r.body.begin(), r.body.end(), nullptr, false);
  }

  fs::path dir_;
  // Stands still until a test calls advance(), so the server's time rules can be tested without
  // waiting.
  engine::FixedClock clock_{1'700'000'000.0};
};

TEST_F(EmbeddedGameServerTest, ARequestSentBeforeTheServerListensIsHeldAndThenAnswered) {
  app::Settings live;
  app::EmbeddedGameServer server(live, dataDir(), clock_);
  ASSERT_TRUE(server.wanted());
  EXPECT_EQ(live.serverUrl, "");
  EXPECT_EQ(live.adServerUrl, "");
  engine::HttpClient http;
  server.start(http);

  std::optional<engine::HttpResponse> reply;
  http.send({"/Tindarels/userInfo.php?userID=700000000012&Coin=500&Gold=5000&BuyMoney=0&status=1",
             "db response", [&](const engine::HttpResponse& r) { reply = r; }});
  // However long the server takes, the request waits for it and does not fail.
  const auto until = std::chrono::steady_clock::now() + 300ms;
  // Only the client is polled here. The server's address cannot reach the settings without
  // server.poll(), so the request stays held even if the server is already listening.
  while (std::chrono::steady_clock::now() < until) {
    http.poll();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(reply.has_value());
  EXPECT_EQ(http.held(), 1u);

  ASSERT_TRUE(frameUntil(server, http, [&] { return reply.has_value(); }));
  EXPECT_TRUE(reply->succeeded) << reply->error;
  EXPECT_EQ(reply->statusCode, 200);
  // Compared as a JSON string: a number 5000 in the reply would not be equal.
  EXPECT_EQ(json(*reply)["a2"], "5000");
  ASSERT_TRUE(server.address());
  EXPECT_TRUE(server.address()->starts_with("http://127.0.0.1:"));
  EXPECT_EQ(live.serverUrl, *server.address());
  EXPECT_EQ(live.adServerUrl, *server.address());
  EXPECT_TRUE(fs::exists(dir_ / "tindarels-server.db"));

  // The advertising files come from the same server.
  const engine::HttpResponse ad = get(server, http, "/xe/ad/tindarels/adv_96.txt");
  EXPECT_EQ(ad.statusCode, 200);
  EXPECT_FALSE(ad.body.empty());
}

// A PNG's width and height, from its header chunk; 0 x 0 for anything else.
std::pair<int, int> pngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0 || png.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  auto word = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The more-games screen shows the generated advertisement, found along the art's search path
// behind a folder without one, and its text with it; with no art folder, the server's own.
TEST_F(EmbeddedGameServerTest, TheAdvertisementIsTheGeneratedPictureOnTheArtsSearchPath) {
  const fs::path art = fs::path(TINDARELS_TEST_ASSETS);
  const std::string realArt = (dir_ / "real-art").string();
  fs::create_directories(realArt);
  struct Case {
    std::string searchPath;
    std::pair<int, int> size;
  };
  for (const Case& c : {Case{realArt + ":" + art.string(), {600, 980}}, Case{"", {0, 0}}}) {
    SCOPED_TRACE(c.searchPath);
    engine::LogCapture log;
    app::Settings live;
    app::EmbeddedGameServer server(live, dataDir(), clock_, c.searchPath);
    engine::HttpClient http;
    server.start(http);
    const engine::HttpResponse picture = get(server, http, "/xe/ad/tindarels/adv_96.png");
    const engine::HttpResponse text = get(server, http, "/xe/ad/tindarels/adv_96.txt");
    EXPECT_EQ(picture.statusCode, 200);
    EXPECT_EQ(text.statusCode, 200);
    EXPECT_FALSE(text.body.empty());
    const std::string body(picture.body.begin(), picture.body.end());
    if (c.size.first > 0) {
      EXPECT_EQ(pngSize(body), c.size);
      EXPECT_EQ(body, fileBytes(art / "adv_96.png"));
    } else {
      EXPECT_LT(pngSize(body).first, 600) << "the built-in picture";
    }
    EXPECT_EQ(log.count("serving the built-in file"), 0) << "no fault: both files are there";
  }
}

TEST_F(EmbeddedGameServerTest, OnlyTheSettingsThatNameItUseItAndNeitherStartsNothing) {
  {
    app::Settings live;
    // With both addresses given, start() and poll() must leave the settings alone and create no
    // database.
    live.serverUrl = "http://game.example:8080";
    live.adServerUrl = "http://ads.example:8080";
    app::EmbeddedGameServer server(live, dataDir(), clock_);
    EXPECT_FALSE(server.wanted());
    engine::HttpClient http;
    server.start(http);
    server.poll(http);
    EXPECT_EQ(live.serverUrl, "http://game.example:8080");
    EXPECT_EQ(live.adServerUrl, "http://ads.example:8080");
    EXPECT_FALSE(fs::exists(dir_ / "tindarels-server.db"));
  }
  app::Settings live;
  // One empty address is enough to start the server, and only that one is filled in; the
  // advertising address given here stays.
  live.adServerUrl = "http://ads.example:8080";
  app::EmbeddedGameServer server(live, dataDir(), clock_);
  engine::HttpClient http;
  server.start(http);
  ASSERT_TRUE(frameUntil(server, http, [&] { return server.address().has_value(); }));
  EXPECT_EQ(live.serverUrl, *server.address());
  EXPECT_EQ(live.adServerUrl, "http://ads.example:8080");
}

TEST_F(EmbeddedGameServerTest, AServerThatCannotStartIsLoggedAndItsRequestsFail) {
  // A folder where the database file should be: it cannot be opened.
  fs::create_directories(dir_ / "tindarels-server.db");
  engine::LogCapture log;
  app::Settings live;
  app::EmbeddedGameServer server(live, dataDir(), clock_);
  engine::HttpClient http;
  server.start(http);
  // The first request goes out before the failure is known, the second after it. Both must come
  // back as failed: a request held for an address that will not come would wait for ever.
  const engine::HttpResponse before = get(server, http, "/Tindarels/rankingResult.php?status=4");
  EXPECT_FALSE(before.succeeded);
  // 0 means that no HTTP status was received, as opposed to an error status sent by a server.
  EXPECT_EQ(before.statusCode, 0);
  EXPECT_FALSE(before.error.empty());
  const engine::HttpResponse after = get(server, http, "/Tindarels/rankingResult.php?status=4");
  EXPECT_FALSE(after.succeeded);
  EXPECT_FALSE(server.address());
  // One failed start is one log line, however many requests fail because of it.
  EXPECT_EQ(log.count("the embedded game server cannot start"), 1);
}

// The battle rules read the time; embedded, it is the game's clock, fixed or not.
TEST_F(EmbeddedGameServerTest, TheServersTimeIsTheGamesClock) {
  app::Settings live;
  app::EmbeddedGameServer server(live, dataDir(), clock_);
  engine::HttpClient http;
  server.start(http);
  auto open = [&](const std::string& user) {
    // Worked out at each call, 1200 s ahead of the game's clock: 1700001200 for the first player
    // and 1700001900 for the second, after the advance of 700.
    const unsigned end = static_cast<unsigned>(clock_.now()) + 1200;
    const engine::HttpResponse r =
        get(server, http,
            "/Tindarels/InsertScore.php?userID=" + user +
                "&symbolType=1&maxPlayers=10&userStartTime=" + std::to_string(end) + "&status=1");
    EXPECT_EQ(r.statusCode, 200);
    return json(r).value("Result", std::string());
  };
  const std::string first = open("700000000011");
  ASSERT_FALSE(first.empty());
  // 700 s on the game's clock (none on the wall clock): past the 600 s in which a battle takes
  // players, so the next player opens a battle of their own.
  clock_.advance(700);
  const std::string later = open("700000000022");
  EXPECT_FALSE(later.empty());
  EXPECT_NE(later, first);
}

// The standing of a 5-player battle some time after it opened: the field the player meets.
TEST_F(EmbeddedGameServerTest, SimulatedOpponentsFillABattleUnlessTheSettingTurnsThemOff) {
  for (const bool bots : {true, false}) {
    SCOPED_TRACE(bots);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    app::Settings live;
    live.bots = bots;
    app::EmbeddedGameServer server(live, dataDir(), clock_);
    engine::HttpClient http;
    server.start(http);
    const std::string user = "7000000000" + std::to_string(bots ? 33 : 44);
    const unsigned end = static_cast<unsigned>(clock_.now()) + 1200;
    const std::string id =
        json(get(server, http,
                 "/Tindarels/InsertScore.php?userID=" + user +
                     "&symbolType=2&maxPlayers=5&userStartTime=" + std::to_string(end) +
                     "&status=1"))
            .value("Result", std::string());
    ASSERT_FALSE(id.empty());
    clock_.advance(60);
    const nlohmann::json standing =
        json(get(server, http,
                 "/Tindarels/rankingResult.php?userID=" + user + "&uniqueID=" + id + "&status=4"));
    // "a0" is 1 + 3 x the players listed.
    ASSERT_TRUE(standing.contains("a0"));
    EXPECT_EQ(standing["a0"].get<int>(), 1 + 3 * (bots ? 5 : 1));
  }
}

TEST_F(EmbeddedGameServerTest, EndingTheGameWhileTheServerStartsStopsItAtOnce) {
  // Rounds 0, 2 and 4 destroy the server right after start(); rounds 1 and 3 wait 20 and 60 ms
  // first, so the destructor meets the start at different stages.
  for (int i = 0; i < 5; ++i) {
    const auto began = std::chrono::steady_clock::now();
    {
      app::Settings live;
      app::EmbeddedGameServer server(live, dataDir(), clock_);
      engine::HttpClient http;
      server.start(http);
      if (i % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
    }
    // Measured after the inner block, so the time includes the destructors of the client and the
    // server.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << i;
  }
}

}  // namespace

// The page's server answers inside the HTTP client's poll, with no socket: the same replies as the
// server on a socket, statuses of refusals included, and the same database file kept in the
// data folder for the next start.
TEST_F(EmbeddedGameServerTest, InProcessAnswersAsTheSocketServerDoesAndKeepsItsDatabase) {
  const std::vector<std::string> requests = {
      "/Tindarels/userInfo.php?userID=700000000012&Coin=500&Gold=5000&BuyMoney=0&status=1",
      "/Tindarels/InsertScore.php?status=1&userID=700000000012&symbolType=1&maxPlayers=2"
      "&userStartTime=1700000300",
      "/Tindarels/userInfo.php?userID=&status=1",
      "/Tindarels/nothing.php",
      "/xe/ad/tindarels/adv_96.txt",
  };
  auto answers = [&](app::ServerTransport transport, const std::string& folder) {
    app::Settings live;
    app::EmbeddedGameServer server(live, folder, clock_, {}, transport);
    engine::HttpClient http;
    server.start(http);
    std::vector<std::pair<long, std::string>> out;
    for (const std::string& r : requests) {
      const engine::HttpResponse reply = get(server, http, r);
      EXPECT_TRUE(reply.succeeded) << r << ": " << reply.error;
      out.emplace_back(reply.statusCode, std::string(reply.body.begin(), reply.body.end()));
    }
    return out;
  };
  const std::string socketDir = dataDir() + "socket/";
  const std::string pageDir = dataDir() + "page/";
  const auto bySocket = answers(app::ServerTransport::Socket, socketDir);
  const auto inProcess = answers(app::ServerTransport::InProcess, pageDir);
  ASSERT_EQ(inProcess.size(), bySocket.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(inProcess[i].first, bySocket[i].first) << requests[i];
    // A battle's identifier is random; everything else is the same bytes.
    if (i != 1) {
      EXPECT_EQ(inProcess[i].second, bySocket[i].second) << requests[i];
    }
  }
  EXPECT_EQ(inProcess[0].first, 200);
  EXPECT_EQ(inProcess[2].first, 400);
  EXPECT_EQ(inProcess[3].first, 404);
  EXPECT_TRUE(fs::exists(pageDir + std::string(app::kEmbeddedDatabaseFileName)));

  // Started again on the same folder, it knows the battle opened before.
  const std::string battle =
      nlohmann::json::parse(inProcess[1].second, nullptr, false).value("Result", "");
  ASSERT_FALSE(battle.empty());
  app::Settings live;
  app::EmbeddedGameServer again(live, pageDir, clock_, {}, app::ServerTransport::InProcess);
  engine::HttpClient http;
  again.start(http);
  EXPECT_EQ(live.serverUrl, app::kInProcessAddress);
  const engine::HttpResponse standing = get(
      again, http, "/Tindarels/rankingResult.php?status=4&userID=700000000012&uniqueID=" + battle);
  EXPECT_EQ(standing.statusCode, 200);
  EXPECT_EQ(json(standing).value("a1", ""), "700000000012");
}

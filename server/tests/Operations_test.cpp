// What an operator and a load balancer see of the server: health and readiness, the metrics
// page with exact counts, the access log in both formats, the log file reopened on SIGHUP, and
// the drain on SIGTERM.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Metrics.h"
#include "PrometheusText.h"
#include "RawClient.h"
#include "ServerFixture.h"
#include "ServerProcess.h"
#include "StoreEngines.h"

namespace {

using servertest::kStart;
using servertest::RawClient;
using servertest::ServerProcess;
using servertest::ServerTest;

// Two different keys: the first is bound to a player, the second is then refused for that player.
// Both are searched for as plain text in the metrics page and the log lines.
const std::string kAnnKey = "0123456789abcdef0123456789abcdef";
const std::string kOtherKey = "fedcba9876543210fedcba9876543210";

// The end time is fixed, so a second request for the same user is the same set-up and comes back
// to the seat already taken.
std::string seatPath(const std::string& user) {
  return "/Tindarels/InsertScore.php?userID=" + user +
         "&symbolType=2&maxPlayers=5&userStartTime=" + std::to_string(kStart + 1200) + "&status=1";
}

// An empty key leaves the parameter out altogether instead of sending it without a value.
std::string accountPath(const std::string& user, const std::string& key) {
  return "/Tindarels/userInfo.php?userID=" + user + "&Coin=1&Gold=2&BuyMoney=0&status=1" +
         (key.empty() ? "" : "&key=" + key);
}

class OperationsTest : public servertest::EngineServerTest {
 protected:
  void SetUp() override {
    // Simulated players are on here and may fill a battle after its wait, which the scrape test
    // passes by moving the clock 6 s. These settings have to be in place before the base set-up
    // runs.
    bots_ = {true, 5};
    // Short, so that the half request in the scrape test is given up after a second.
    limits_.requestDeadline = std::chrono::milliseconds(1000);
    ServerTest::SetUp();
  }
  int status(const std::string& path) { return static_cast<int>(fetch(base_ + path).statusCode); }
};

TEST_P(OperationsTest, HealthAndReadinessAnswerWhileTheDatabaseAnswers) {
  const engine::HttpResponse health = fetch(base_ + "/healthz");
  EXPECT_EQ(health.statusCode, 200);
  // The whole object is compared, so an added field fails the test as well as a missing one.
  EXPECT_EQ(nlohmann::json::parse(body(health)), (nlohmann::json{{"status", "up"}}));
  const engine::HttpResponse ready = fetch(base_ + "/readyz");
  EXPECT_EQ(ready.statusCode, 200);
  EXPECT_EQ(nlohmann::json::parse(body(ready)), (nlohmann::json{{"status", "ready"}}));
}

// A known set of requests, then one scrape: every count is exact, and the page names no player.
TEST_P(OperationsTest, AScrapeCountsEveryRequestByEndpointAndStatusAndNamesNoPlayer) {
  EXPECT_EQ(status(seatPath("70000000001")), 200);
  EXPECT_EQ(status(seatPath("70000000002")), 200);
  EXPECT_EQ(status(accountPath("70000000003", kAnnKey)), 200);    // binds the key
  EXPECT_EQ(status(accountPath("70000000003", kOtherKey)), 403);  // another key
  EXPECT_EQ(status(accountPath("70000000003", "")), 403);         // none
  EXPECT_EQ(status("/Tindarels/rankingResult.php?userID=x&uniqueID=nosuch&status=4"), 404);
  // Known endpoint, missing parameters: this counts under InsertScore.php with status 400, not
  // under "other".
  EXPECT_EQ(status("/Tindarels/InsertScore.php?userID=70000000001"), 400);
  // The unknown path carries a user ID on purpose. It is counted as "other", so the ID must not
  // turn up as a label on the page.
  EXPECT_EQ(status("/no/such/70000000001"), 404);
  for (int i = 0; i < 3; ++i) {  // polled by a load balancer: not counted
    EXPECT_EQ(status("/healthz"), 200);
    EXPECT_EQ(status("/readyz"), 200);
  }
  // Refused by the front: a head over its limit, and half a request that never ends.
  const int port = std::stoi(base_.substr(base_.rfind(':') + 1));
  RawClient bigHead(port), stalled(port);
  // The header line is never ended, so the answer can only come from the size of the head.
  ASSERT_TRUE(bigHead.send("GET / HTTP/1.1\r\nX-Long: " + std::string(20'000, 'a')));
  EXPECT_NE(bigHead.nextAnswer(20'000).find(" 431 "), std::string::npos);
  // The blank line that ends a head is missing, so the request stays incomplete until the deadline
  // of 1000 ms set in SetUp.
  ASSERT_TRUE(stalled.send("GET /healthz HTTP/1.1\r\n"));
  EXPECT_NE(stalled.nextAnswer(20'000).find(" 408 "), std::string::npos);
  // The battle's free seats go to simulated players once its wait for real ones is over.
  now_ += 6;
  // The same player with the same set-up gets her own battle back, so this names the battle
  // without seating a third real player. It is also the third InsertScore.php request answered
  // 200.
  const engine::HttpResponse seat = fetch(base_ + seatPath("70000000001"));
  ASSERT_EQ(seat.statusCode, 200);
  const std::string battle = nlohmann::json::parse(body(seat)).value("Result", "");
  EXPECT_EQ(status("/Tindarels/rankingResult.php?userID=x&uniqueID=" + battle + "&status=4"), 200);

  // Taken after all the other requests, since the exact counts below describe everything sent so
  // far.
  const engine::HttpResponse scrape = fetch(base_ + "/metrics");
  ASSERT_EQ(scrape.statusCode, 200);
  const std::string text = body(scrape);
  const servertest::PrometheusPage page = servertest::parsePrometheus(text);
  EXPECT_TRUE(page.errors.empty()) << ::testing::PrintToString(page.errors) << text;

  // Builds the sample's full name, with the labels written in the page's order: endpoint, then
  // status.
  const auto requests = [&](const std::string& endpoint, int code) {
    return page["tindarels_http_requests_total{endpoint=\"" + endpoint + "\",status=\"" +
                std::to_string(code) + "\"}"];
  };
  EXPECT_EQ(requests("/Tindarels/InsertScore.php", 200), 3);
  EXPECT_EQ(requests("/Tindarels/InsertScore.php", 400), 1);
  EXPECT_EQ(requests("/Tindarels/userInfo.php", 200), 1);
  EXPECT_EQ(requests("/Tindarels/userInfo.php", 403), 2);
  EXPECT_EQ(requests("/Tindarels/rankingResult.php", 404), 1);
  EXPECT_EQ(requests("/Tindarels/rankingResult.php", 200), 1);
  EXPECT_EQ(requests("other", 404), 1);
  // Adding up every sample of the counter also catches a request counted under a label pair that
  // is not checked by name above.
  double counted = 0;
  for (const auto& [key, value] : page.samples) {
    if (key.rfind("tindarels_http_requests_total{", 0) == 0) counted += value;
  }
  // The sum is 3 + 1 for InsertScore.php, 1 + 2 for userInfo.php, 1 + 1 for rankingResult.php and
  // 1 for "other". The 431 and 408 refusals are not in it; they have their own counter further
  // down.
  EXPECT_EQ(counted, 10) << "nothing else counted: not the health checks, not the scrape";
  // The wrong key and the absent key count alike.
  EXPECT_EQ(page["tindarels_player_key_refusals_total"], 2);

  // The histogram of an endpoint holds every one of its requests, in rising buckets.
  const std::string seats = "endpoint=\"/Tindarels/InsertScore.php\"";
  // Three answered 200 and one answered 400: failed requests are timed too.
  EXPECT_EQ(page["tindarels_http_request_duration_seconds_count{" + seats + "}"], 4);
  EXPECT_EQ(page["tindarels_http_request_duration_seconds_bucket{" + seats + ",le=\"+Inf\"}"], 4);
  EXPECT_GT(page["tindarels_http_request_duration_seconds_sum{" + seats + "}"], 0);
  // Buckets are cumulative: each holds all requests up to its bound, so a value may equal the one
  // before it but never be smaller.
  double below = 0;
  for (const double bound : gameserver::ServerMetrics::kBuckets) {
    char le[32];
    // The bound has to be spelled as in the page's le label; %g drops trailing zeros, so 1.0
    // becomes "1" and 0.5 stays "0.5".
    std::snprintf(le, sizeof le, "%g", bound);
    const double inBucket =
        page["tindarels_http_request_duration_seconds_bucket{" + seats + ",le=\"" + le + "\"}"];
    EXPECT_GE(inBucket, below) << le;
    below = inBucket;
  }
  EXPECT_EQ(page.types.at("tindarels_http_request_duration_seconds"), "histogram");

  EXPECT_EQ(page["tindarels_database_up"], 1);
  EXPECT_EQ(page["tindarels_battles_open"], 1);
  // Two real and three simulated players make up the five seats of the one open battle.
  EXPECT_EQ(page["tindarels_seats_taken{player=\"real\"}"], 2);
  EXPECT_EQ(page["tindarels_seats_taken{player=\"simulated\"}"], 3);
  // Only a lower bound: the connection that fetches the page is open itself, and others may still
  // be.
  EXPECT_GE(page["tindarels_http_connections_open"], 1);
  EXPECT_EQ(page["tindarels_http_connections_buffered"], 0);
  EXPECT_EQ(page["tindarels_http_front_refusals_total{status=\"431\"}"], 1);
  EXPECT_EQ(page["tindarels_http_front_refusals_total{status=\"408\"}"], 1);
  // The 400 further up was the endpoint's own answer, so it must not appear among the refusals of
  // the front.
  EXPECT_EQ(page["tindarels_http_front_refusals_total{status=\"400\"}"], 0);
  // The pool's figures exist only with PostgreSQL; on another engine the sample is absent, not
  // zero.
  if (GetParam() == servertest::Engine::Postgres) {
    EXPECT_EQ(page["tindarels_db_connections_in_use"], 0);
    EXPECT_EQ(page["tindarels_db_requests_waiting"], 0);
    EXPECT_EQ(page["tindarels_db_reconnects_total"], 0);
  } else {
    EXPECT_FALSE(page.has("tindarels_db_connections_in_use"));
  }
  for (const std::string& secret :
       {std::string("70000000001"), std::string("70000000003"), kAnnKey, kOtherKey, battle}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

// One line per answered request: client, method, endpoint, status, duration, bytes and the user
// ID as sent; never the query, so never a key; no line for the health checks.
TEST_P(OperationsTest, TheAccessLogHasALinePerRequestAndNoKeyInEitherFormat) {
  // The sink may be called from the server's threads, so the lines are collected under a lock.
  std::mutex mutex;
  std::vector<std::string> lines;
  gameserver::setLogSink([&](gameserver::LogKind kind, const std::string& line) {
    std::lock_guard lock(mutex);
    // Other kinds of log line would upset the exact count of two below.
    if (kind == gameserver::LogKind::Request) lines.push_back(line);
  });
  gameserver::setLogEnabled(true);
  fetch(base_ + accountPath("70000000003", kAnnKey));
  fetch(base_ + "/healthz");
  fetch(base_ + "/readyz");
  // The first request bound the player to the other key, so this one is refused with 403 and must
  // be logged without its key all the same.
  fetch(base_ + accountPath("70000000003", kOtherKey));

  servertest::TempFolder logs;
  const std::string file = logs.file("server.log");
  // Takes out the sink, which refers to locals of this test, before the lines go to a file.
  gameserver::setLogSink({});
  ASSERT_TRUE(gameserver::openLogFile(file));
  gameserver::setLogFormat(gameserver::LogFormat::Json);
  // A seat request needs no key; it is added so that a key logged by mistake would show up in the
  // JSON record.
  fetch(base_ + seatPath("70000000004") + "&key=" + kAnnKey);
  // A line is written after its answer has gone out, so the server is stopped before the log file
  // is closed and read.
  stopServer();
  gameserver::setLogEnabled(false);
  // Format, switch and file are settings of the whole process and would carry over into the next
  // test.
  gameserver::setLogFormat(gameserver::LogFormat::Text);
  gameserver::closeLogFile();

  // Four requests were sent while the sink was in place; the two health checks leave no line.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  const std::string first = lines[0];
  EXPECT_EQ(first.rfind("GET /Tindarels/userInfo.php -> 200 ", 0), 0u) << first;
  EXPECT_NE(first.find(" ms "), std::string::npos) << first;
  EXPECT_NE(first.find(" bytes from 127.0.0.1 userID 70000000003"), std::string::npos) << first;
  EXPECT_NE(lines[1].find("-> 403"), std::string::npos) << lines[1];

  std::ifstream in(file);
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(in, line);) {
    // With exceptions off, a broken line parses to a discarded value, which is not an object and
    // so fails the check below with the line shown.
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(record.is_object()) << "every line one JSON object: " << line;
    EXPECT_EQ(line.find(kAnnKey), std::string::npos) << line;
    if (record.value("kind", "") == "request") records.push_back(record);
  }
  ASSERT_EQ(records.size(), 1u);
  const nlohmann::json& r = records[0];
  EXPECT_EQ(r.value("client", ""), "127.0.0.1");
  EXPECT_EQ(r.value("method", ""), "GET");
  EXPECT_EQ(r.value("endpoint", ""), "/Tindarels/InsertScore.php");
  EXPECT_EQ(r.value("status", 0), 200);
  EXPECT_EQ(r.value("userID", ""), "70000000004");
  EXPECT_GT(r.value("bytes", 0), 0);
  // The default of -1 makes a missing field fail, while a duration rounded down to 0 passes.
  EXPECT_GE(r.value("ms", -1.0), 0.0);
  // The time itself changes from run to run, so only its length is compared: 24 characters, with
  // milliseconds and a closing Z.
  EXPECT_EQ(r.value("time", "").size(), std::string("2027-01-03T22:08:32.120Z").size());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(kAnnKey), std::string::npos) << line;
    EXPECT_EQ(line.find(kOtherKey), std::string::npos) << line;
    EXPECT_EQ(line.find("healthz"), std::string::npos) << line;
  }
}

TINDARELS_ON_EVERY_ENGINE(OperationsTest);

// The load balancer's readiness check follows the database: 503 with the reason while it is
// down, ready again once it is back.
TEST(Readiness, NotReadyWithTheReasonWhileTheDatabaseIsDown) {
  engine::setLogToStderr(false);
  gameserver::setLogEnabled(false);
  servertest::PostgresServer postgres;
  ASSERT_TRUE(postgres.ok()) << postgres.error();
  ServerProcess server({"--no-bots", "--db", postgres.newDatabase()});
  ASSERT_GT(server.port(), 0);
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(20, 0);
  // No answer at all gives status 0 and a null body, so a dropped connection shows up as a failed
  // comparison.
  const auto ready = [&] {
    const httplib::Result r = client.Get("/readyz");
    return r ? std::make_pair(r->status, nlohmann::json::parse(r->body, nullptr, false))
             : std::make_pair(0, nlohmann::json());
  };
  EXPECT_EQ(ready().first, 200);
  ASSERT_TRUE(postgres.stop());
  const auto [downStatus, down] = ready();
  EXPECT_EQ(downStatus, 503);
  EXPECT_EQ(down, (nlohmann::json{{"status", "not ready"},
                                  {"reason", "the database cannot be reached"}}));
  // Health does not depend on the database; readiness does.
  const httplib::Result health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200) << "the process itself is up";
  ASSERT_TRUE(postgres.start());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  // The first checks after the restart may still get 503, because the server pauses between its
  // tries to connect. The loop therefore asks again for up to 20 s.
  while ((status = ready().first) != 200 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pause between tries
  }
  EXPECT_EQ(status, 200);
}

// SIGTERM: the listener closes at once; a request already held is still answered, with
// "Connection: close", and the process exits 0 once it has gone out.
TEST(Drain, ARequestInFlightAtSigtermIsAnsweredAndANewConnectionIsRefused) {
  engine::setLogToStderr(false);
  servertest::TempFolder folder;
  // The drain may last 30 s, longer than the 20 s allowed below for the listener to close, so the
  // held request is not cut off meanwhile.
  ServerProcess server({"--no-bots", "--db", folder.file("game.db"), "--drain-seconds", "30"});
  ASSERT_GT(server.port(), 0);
  RawClient held(server.port());
  ASSERT_TRUE(held.connected());
  // A full exchange first: a connection can succeed while it still waits in the system's queue,
  // and closing the listener would drop it there. An answer proves that the server has accepted
  // it.
  ASSERT_TRUE(held.send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n"));
  ASSERT_NE(held.nextAnswer(20'000).find("200 OK"), std::string::npos)
      << "taken over by the server";
  // Half a request: in flight when the signal comes.
  ASSERT_TRUE(held.send("GET " + seatPath("70000000001") + " HTTP/1.1\r\nHost: t\r\n"));
  server.signal(SIGTERM);

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool refused = false;
  // The signal is handled some time after it is sent, so new connections are tried until one is
  // refused.
  while (!refused && std::chrono::steady_clock::now() < until) {
    refused = !RawClient(server.port()).connected();
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(refused) << "the listener closes";

  // The blank line completes the request only now, when the listener is known to be closed.
  ASSERT_TRUE(held.send("\r\n"));
  const std::string answer = held.nextAnswer(20'000);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer;
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"Result\""), std::string::npos) << answer;
  EXPECT_TRUE(held.closedByServer(20'000));
  // This is a raw wait status: WIFEXITED tells a normal exit from death by the signal, and only
  // then does the exit code mean anything.
  const int exit = server.wait();
  EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << "exit status " << exit;
}

// SIGHUP after a rotation moved the log away: the lines go on in a new file of the same name.
TEST(LogFile, SighupOpensTheLogFileAgainByItsName) {
  engine::setLogToStderr(false);
  servertest::TempFolder folder;
  const std::string log = folder.file("server.log");
  ServerProcess server({"--no-bots", "--db", folder.file("game.db"), "--log-file", log}, false);
  ASSERT_GT(server.port(), 0);
  // A file that does not exist reads as an empty string, so this can be polled before the log is
  // there.
  const auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Waits up to 20 s for `done`.
  const auto waitFor = [](const std::function<bool()>& done) {
    // Running out of time is not reported here; the checks at the end of the test then fail with
    // the text of the log.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  httplib::Client client("127.0.0.1", server.port());
  ASSERT_TRUE(client.Get(seatPath("70000000001").c_str()));
  // The line is written once the answer has gone out.
  waitFor([&] { return read(log).find("userID 70000000001") != std::string::npos; });
  // A rename does not affect a file already open: until the signal is handled, the server goes on
  // writing to what is now server.log.1.
  std::filesystem::rename(log, log + ".1");
  server.signal(SIGHUP);
  // The second request has to wait for the new file, or its line could still land in the old one.
  waitFor([&] { return std::filesystem::exists(log); });
  ASSERT_TRUE(client.Get(seatPath("70000000002").c_str()));
  // Stopping the server before the files are read makes sure that the second request's line and
  // the closing "stopped" are in them.
  server.stop(SIGTERM);
  const std::string before = read(log + ".1"), after = read(log);
  EXPECT_NE(before.find("userID 70000000001"), std::string::npos) << before;
  EXPECT_EQ(before.find("userID 70000000002"), std::string::npos) << before;
  EXPECT_NE(after.find("userID 70000000002"), std::string::npos) << after;
  EXPECT_NE(after.find("stopped"), std::string::npos) << after;
}

}  // namespace

namespace {

// Starts a program without waiting for it and returns its pid, or -1 if it could not be started.
// The first argument must be a path, as posix_spawn does not search PATH. The list is taken by
// value because argv needs writable pointers into strings that stay put during the call.
pid_t spawnProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// A test run killed mid-way leaves its server processes running; the next one that starts a
// process kills them, and only them.
TEST(ChildProcesses, TheChildrenOfAGoneTestProcessAreReapedAndOthersLeftAlone) {
  const pid_t gone = spawnProgram({"/bin/true"});
  ASSERT_GT(gone, 0);
  int status = 0;
  // Once waited for, the process is gone for good, and its pid can stand for a test process that
  // no longer runs.
  ASSERT_EQ(::waitpid(gone, &status, 0), gone);
  const pid_t orphan = spawnProgram({"/bin/sleep", "60"});
  // Both sleepers are children of this process; only their records differ, the one naming an owner
  // that is gone and the other this process.
  const pid_t kept = spawnProgram({"/bin/sleep", "60"});
  ASSERT_GT(orphan, 0);
  ASSERT_GT(kept, 0);
  // The orphan as a killed test run would have left it.
  std::filesystem::create_directories(servertest::childrenFolder());
  // The record is a file named after the child, holding the child's pid, its owner's pid and the
  // child's start time. Pids are used again by the system, so the start time is what ties the
  // record to this very process.
  std::ofstream(servertest::childrenFolder() / std::to_string(orphan))
      << orphan << ' ' << gone << ' ' << servertest::startTimeOf(orphan) << '\n';
  servertest::recordChild(kept);  // owned by this process, which runs

  servertest::reapOrphanedChildren();
  // This process is the orphan's real parent, so it can collect how the child ended. Had nothing
  // killed it, the call would return when the 60 s sleep is over, and the signal check would fail.
  ASSERT_EQ(::waitpid(orphan, &status, 0), orphan);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(std::filesystem::exists(servertest::childrenFolder() / std::to_string(orphan)));
  // With WNOHANG, 0 means that the child exists and has not changed state.
  EXPECT_EQ(::waitpid(kept, &status, WNOHANG), 0) << "still running";
  ::kill(kept, SIGKILL);
  ::waitpid(kept, &status, 0);
  // The record goes last, after the process it names has been killed and waited for.
  servertest::forgetChild(kept);
}

}  // namespace

/*
 * Runs engine::HttpClient against real loopback sockets: an httplib server with canned routes
 * gives the normal answers, and raw sockets play a refusing or silent peer. A test queues requests
 * with send() and then pumps the client with poll(), mostly through pollUntil(), until the
 * callbacks have recorded what it waits for. The tests expect callbacks to run inside poll() on
 * their own thread, so the captured counters and containers carry no lock. The server answers on
 * other threads, and the gate behind "/hold" is what the tests use to control them.
 */
#include "engine/io/HttpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/Log.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds the string from the iterator pair, so zero bytes in a body are kept rather than ending
// it.
std::string bodyText(const engine::HttpResponse& r) {
  return {r.body.begin(), r.body.end()};
}

// Polls until `done` holds or a generous deadline passes (a hung client fails
// the test instead of hanging it).
bool pollUntil(engine::HttpClient& client, const std::function<bool()>& done) {
  // A steady clock keeps the deadline fixed when the system time is changed.
  const auto deadline = Clock::now() + 20s;
  // The condition is tested before the first poll, so one that already holds returns true without
  // touching the client.
  while (!done()) {
    if (Clock::now() > deadline) return false;
    client.poll();
    // The pause leaves the server threads time to run and keeps this loop from spinning on a core.
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A TCP socket on 127.0.0.1 that is bound, and listening or not. Listening
// but never accepting: the kernel completes the connection and no reply ever
// comes. Not listening: connections are refused.
class RawSocket {
 public:
  // Uses EXPECT rather than ASSERT because a fatal assertion returns from the function, which
  // googletest does not support in a constructor.
  explicit RawSocket(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for any free port, so tests running side by side do not collide.
    addr.sin_port = 0;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (listening) {
      EXPECT_EQ(::listen(fd_, 8), 0);
    }
    // getsockname() reads this as the buffer's size and overwrites it with the address length; the
    // call is how the port the kernel picked becomes known.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // The port arrives in network byte order and must be converted before it is printed into a
    // URL.
    port_ = ntohs(addr.sin_port);
  }
  // The port stays reserved until here, so no other process can start listening on it while a test
  // expects refusal.
  ~RawSocket() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_;
  int port_ = 0;
};

// A loopback HTTP server with a few fixed answers. "/hold" answers only once
// the test releases it.
class HttpClientTest : public ::testing::Test {
 protected:
  // The order matters: routes are registered before the server thread exists, the port is bound
  // before listening so that url() can use it, and the final wait keeps a test from sending to a
  // server that is not yet running.
  void SetUp() override {
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server_.Get("/error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("oops", "text/plain");
    });
    server_.Get("/size", [](const httplib::Request& req, httplib::Response& res) {
      // Sets the whole body at once, so the reply declares its length up front, unlike "/chunked".
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
    });
    server_.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.get_param_value("n"));
      // A chunked reply announces no total length, so a client can only discover that a body is
      // too large by counting what arrives.
      res.set_chunked_content_provider("text/plain", [n](std::size_t, httplib::DataSink& sink) {
        const std::string block(512, 'y');
        for (std::size_t sent = 0; sent < n; sent += block.size()) {
          // The last block is shortened to fit: n=1000 is sent as 512 and then 488 bytes. A failed
          // write means the connection is gone, and returning false ends the reply early.
          if (!sink.write(block.data(), std::min(block.size(), n - sent))) return false;
        }
        // Marks the end of the chunked body; without it the client could not tell that the reply
        // is complete.
        sink.done();
        return true;
      });
    });
    server_.Get("/redirect-ok",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    server_.Get("/redirect-ftp", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("ftp://127.0.0.1:1/adv_96.txt");
    });
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(gateMutex_);
      // The predicate covers spurious wakeups and a release that came before the request. The flag
      // is not reset within a test, so a later "/hold" answers at once.
      gate_.wait(lock, [this] { return released_; });
      res.set_content("held", "text/plain");
    });
    // One request per connection, so idle keep-alive connections never hold
    // the server's threads.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // A failure here leaves SetUp() before the thread is started, which is why TearDown() checks
    // joinable().
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }

  void TearDown() override {
    // Must come before stop and join: a handler still waiting in "/hold" would occupy its server
    // thread, and the join would not return.
    release();
    server_.stop();
    // Destroying a std::thread that is still joinable terminates the process.
    if (thread_.joinable()) thread_.join();
  }

  // May be called repeatedly: a test can release the gate itself and TearDown() then does it again
  // without effect.
  void release() {
    std::lock_guard lock(gateMutex_);
    released_ = true;
    gate_.notify_all();
  }

  // The scheme is a parameter so that a test can spell it differently, such as "HTTP".
  std::string url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards released_, which the test thread writes and the server's handler threads read.
  std::mutex gateMutex_;
  std::condition_variable gate_;
  bool released_ = false;
};

// Sends every case through one client at the same time. Replies can arrive in any order, so each
// request carries its index as its tag and the checks look replies up by it.
TEST_F(HttpClientTest, RepliesCarryStatusBodyAndTheTransferOutcome) {
  struct Case {
    std::string path;
    std::string scheme;
    bool succeeded;
    long status;
    std::string body;  // "*N": N bytes of anything
  };
  // "succeeded" is the transfer's outcome: a 500 or a 404 with a body still
  // succeeds. The client limit below is 1000 bytes.
  const std::vector<Case> cases = {
      {"/ok", "http", true, 200, "hello"},
      {"/ok", "HTTP", true, 200, "hello"},
      {"/error", "http", true, 500, "oops"},
      {"/nowhere", "http", true, 404, "*"},
      {"/redirect-ok", "http", true, 200, "hello"},
      {"/redirect-ftp", "http", false, 302, ""},
      {"/size?n=1000", "http", true, 200, "*1000"},
      {"/size?n=1001", "http", false, 200, ""},
      {"/size?n=3000000", "http", false, 200, ""},
      {"/chunked?n=1000", "http", true, 200, "*1000"},
      {"/chunked?n=3000000", "http", false, 200, ""},
  };
  engine::HttpSettings settings;
  // The limit is inclusive: a body of 1000 bytes passes and one of 1001 fails.
  settings.maxBodyBytes = 1000;
  engine::HttpClient client(settings);
  std::map<std::string, engine::HttpResponse> replies;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    client.send({url(cases[i].path, cases[i].scheme),
                 std::to_string(i),
                 [&replies](const engine::HttpResponse& r) { replies.emplace(r.tag, r); },
                 {}});
  }
  // Nothing has been polled yet, so every request must still count as pending.
  EXPECT_EQ(client.pending(), cases.size());
  ASSERT_TRUE(pollUntil(client, [&] { return replies.size() == cases.size(); }));
  EXPECT_EQ(client.pending(), 0u);

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.scheme + " " + c.path);
    const engine::HttpResponse& r = replies.at(std::to_string(i));
    // The reply names the address that was asked for, even after a redirect: "/redirect-ok" is not
    // reported as "/ok".
    EXPECT_EQ(r.url, url(c.path, c.scheme));
    EXPECT_EQ(r.succeeded, c.succeeded);
    // A failed transfer keeps the last status it received: 302 for the refused redirect, 200 for a
    // body over the limit.
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.error.empty(), c.succeeded) << r.error;
    if (!c.succeeded) {
      // A body that broke the limit is dropped whole, not handed over cut short.
      EXPECT_TRUE(r.body.empty());
    }
    if (c.body.starts_with("*")) {
      // A bare "*", used for the 404, leaves the length unchecked; "*1000" requires exactly 1000
      // bytes.
      if (c.body.size() > 1) {
        EXPECT_EQ(r.body.size(), std::stoul(c.body.substr(1)));
      }
    } else {
      EXPECT_EQ(bodyText(r), c.body);
    }
  }
  // Refused for its scheme, not merely unreachable.
  EXPECT_NE(replies.at("5").error.find("ftp"), std::string::npos) << replies.at("5").error;
  // Tags are positions in `cases`: 7 is the 1001-byte reply with a declared length and 10 is the
  // large chunked one, so both ways of noticing the limit are covered.
  EXPECT_NE(replies.at("7").error.find("larger than 1000 bytes"), std::string::npos);
  EXPECT_NE(replies.at("10").error.find("larger than 1000 bytes"), std::string::npos);
}

TEST_F(HttpClientTest, RefusedUrlsFailOnTheNextPollNeverDuringSend) {
  // Covers an empty string, foreign schemes, a missing scheme, a missing host and control
  // characters. The last entry gives its length because a plain literal would end at the zero
  // byte: 17 characters of address, the zero and the "x" make 19.
  const std::vector<std::string> urls = {
      "",
      "ftp://127.0.0.1/file",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "127.0.0.1:8080/Tindarels/userInfo.php",
      "http://",
      url("/ok\n"),
      std::string("http://127.0.0.1/\0x", 19),
  };
  engine::LogCapture log;
  engine::HttpClient client;
  for (const std::string& u : urls) {
    SCOPED_TRACE(u);
    // Emptied for each address so that the count below belongs to this one alone.
    log.clear();
    int calls = 0;
    engine::HttpResponse got;
    client.send({u, "db response", [&](const engine::HttpResponse& r) {
                   ++calls;
                   got = r;
                 }});
    // A callback from within send() would run before the caller has finished its own step.
    EXPECT_EQ(calls, 0);
    // One poll is enough, since a refused address involves no network.
    client.poll();
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(got.succeeded);
    // Zero means that no HTTP status was ever received.
    EXPECT_EQ(got.statusCode, 0);
    EXPECT_FALSE(got.error.empty());
    EXPECT_EQ(got.tag, "db response");
    EXPECT_EQ(log.count("refused"), 1);
    // A second poll shows that the failure is delivered once and then forgotten.
    client.poll();
    EXPECT_EQ(calls, 1);
  }
}

TEST(HttpClient, RefusedConnectionFails) {
  const RawSocket closed(false);
  engine::LogCapture log;
  engine::HttpClient client;
  std::vector<engine::HttpResponse> replies;
  client.send({closed.url("/Tindarels/userInfo.php"), "db response",
               [&](const engine::HttpResponse& r) { replies.push_back(r); }});
  ASSERT_TRUE(pollUntil(client, [&] { return !replies.empty(); }));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].succeeded);
  EXPECT_EQ(replies[0].statusCode, 0);
  EXPECT_FALSE(replies[0].error.empty());
  // A connection that fails is logged as "failed", while an address turned away beforehand is
  // logged as "refused".
  EXPECT_EQ(log.count("failed"), 1);
}

TEST(HttpClient, SilentServerTimesOutWhilePollNeverWaits) {
  const RawSocket silent(true);
  engine::HttpSettings settings;
  settings.totalTimeout = 400ms;
  engine::HttpClient client(settings);
  std::vector<engine::HttpResponse> replies;
  const auto sent = Clock::now();
  client.send({silent.url("/adv_96.txt"), "db response",
               [&](const engine::HttpResponse& r) { replies.push_back(r); }});

  Clock::duration longestPoll{};
  int polls = 0;
  // The condition polls the client itself so that it can time each of those calls; the extra poll
  // made by pollUntil() is not measured.
  ASSERT_TRUE(pollUntil(client, [&] {
    const auto before = Clock::now();
    client.poll();
    longestPoll = std::max(longestPoll, Clock::now() - before);
    ++polls;
    return !replies.empty();
  }));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].succeeded);
  EXPECT_FALSE(replies[0].error.empty());
  // curl counts the timeout from its own start, a hair after `sent`.
  EXPECT_GE(Clock::now() - sent, 350ms);
  // A poll that waited for the network would take about the whole timeout; the margin below it
  // is for a loaded machine.
  EXPECT_LT(longestPoll, 250ms);
  // A client that blocked inside poll() would get through only a few calls in 400 ms.
  EXPECT_GT(polls, 10);
}

TEST_F(HttpClientTest, ReplyReachesALeftSceneOnThePollingThreadThenReleasesIt) {
  struct Outcome {
    bool replied = false;
    std::thread::id replyThread;
    std::thread::id destroyedOn;
  };
  // Hands what it saw to the test as it is destroyed.
  struct Scene {
    // Points at an Outcome that must outlive the scene, because the destructor writes through it.
    Outcome* out = nullptr;
    bool replied = false;
    std::thread::id replyThread;
    ~Scene() { *out = {replied, replyThread, std::this_thread::get_id()}; }
  };
  // Declared before the scene and the client, so it is still alive whenever either of them lets
  // the scene go.
  Outcome outcome;
  auto scene = std::make_shared<Scene>();
  scene->out = &outcome;
  // Observes the scene without owning it, so expiry shows exactly when the last owner has gone.
  const std::weak_ptr<Scene> watch = scene;
  // The callback captures a plain pointer, so the owner passed as the request's last field is the
  // only thing keeping the scene alive for it.
  Scene* self = scene.get();

  engine::HttpClient client;
  client.send({url("/ok"), "db response",
               [self](const engine::HttpResponse& r) {
                 self->replied = r.succeeded && bodyText(r) == "hello";
                 self->replyThread = std::this_thread::get_id();
               },
               scene});
  scene.reset();  // the scene leaves the screen; only the request holds it
  EXPECT_FALSE(watch.expired());

  // Expiry is the signal to wait for: the request must have been let go, and the checks below show
  // that its callback ran first.
  ASSERT_TRUE(pollUntil(client, [&] { return watch.expired(); }));
  EXPECT_TRUE(outcome.replied);
  EXPECT_EQ(outcome.replyThread, std::this_thread::get_id());
  EXPECT_EQ(outcome.destroyedOn, std::this_thread::get_id());
}

TEST_F(HttpClientTest, PendingRequestsAreAnsweredInCompletionOrder) {
  engine::HttpClient client;
  std::vector<std::string> order;
  auto record = [&order](const engine::HttpResponse& r) { order.push_back(r.tag); };
  client.send({url("/hold"), "held", record});
  client.send({url("/ok"), "ok", record});
  client.send({url("/error"), "error", record});

  ASSERT_TRUE(pollUntil(client, [&] { return order.size() == 2; }));
  EXPECT_EQ(client.pending(), 1u);
  // Gives a wrongly early answer to "/hold" time to arrive before the next poll looks for it.
  std::this_thread::sleep_for(50ms);
  client.poll();
  EXPECT_EQ(order.size(), 2u);

  release();
  ASSERT_TRUE(pollUntil(client, [&] { return order.size() == 3; }));
  EXPECT_EQ(order.back(), "held");
  EXPECT_EQ(client.pending(), 0u);
}

TEST(HttpClient, DestroyingWithRequestsPendingDropsCallbacksAndReleasesTargets) {
  const RawSocket silent(true);
  struct Scene {
    // Not owned; it is used while the client itself is being destroyed.
    engine::HttpClient* client = nullptr;
    // A scene that sends as it goes must not trip the client being destroyed.
    ~Scene() { client->send({"http://127.0.0.1/", "late", {}}); }
  };
  int callbacks = 0;
  std::weak_ptr<Scene> waiting, refused;
  const auto start = Clock::now();
  {
    engine::HttpSettings settings;
    // Far longer than the 10 s allowed below, so a destructor that waited for the silent server
    // would be caught.
    settings.totalTimeout = 60s;
    engine::HttpClient client(settings);
    // Declared after the client, so these two pointers go first at the end of the block and the
    // pending requests become the last owners.
    auto a = std::make_shared<Scene>();
    auto b = std::make_shared<Scene>();
    a->client = b->client = &client;
    waiting = a;
    refused = b;
    client.send({silent.url("/x"), "t", [&](const engine::HttpResponse&) { ++callbacks; }, a});
    // This scheme is refused, but no poll follows to deliver the failure, so it is still queued
    // when the client dies.
    client.send({"gopher://x", "t", [&](const engine::HttpResponse&) { ++callbacks; }, b});
    std::this_thread::sleep_for(50ms);  // the transfer is under way
  }
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(waiting.expired());
  EXPECT_TRUE(refused.expired());
  EXPECT_LT(Clock::now() - start, 10s);
}

}  // namespace

namespace {

TEST_F(HttpClientTest, RelativeRequestsWaitForTheBaseAddressInOrderAndThenGoThere) {
  engine::HttpClient client;
  // From here on a relative address is held instead of failing.
  client.awaitBaseAddress();
  std::vector<engine::HttpResponse> replies;
  auto keep = [&replies](const engine::HttpResponse& r) { replies.push_back(r); };
  client.send({"/ok", "first", keep});
  client.send({"/error", "second", keep});
  client.send({url("/ok"), "absolute", keep});
  ASSERT_TRUE(pollUntil(client, [&] { return !replies.empty(); }));
  // Held ones neither fail nor go out while the address is awaited.
  const auto until = Clock::now() + 200ms;
  while (Clock::now() < until) {
    client.poll();
    std::this_thread::sleep_for(1ms);
  }
  // Only the absolute request was answered; the two relative ones count both as held and as
  // pending.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].tag, "absolute");
  EXPECT_EQ(client.held(), 2u);
  EXPECT_EQ(client.pending(), 2u);

  // The base ends in a slash and the paths begin with one, yet the reported address has just one
  // between them.
  client.setBaseAddress(url("/"));
  client.send({"/ok", "after", keep});
  ASSERT_TRUE(pollUntil(client, [&] { return replies.size() == 4; }));
  EXPECT_EQ(client.held(), 0u);
  std::map<std::string, engine::HttpResponse> byTag;
  // Looked up by tag because requests in flight together may finish in any order.
  for (const auto& r : replies) byTag.emplace(r.tag, r);
  EXPECT_EQ(byTag.at("first").url, url("/ok"));
  EXPECT_TRUE(byTag.at("first").succeeded);
  EXPECT_EQ(bodyText(byTag.at("first")), "hello");
  EXPECT_EQ(byTag.at("second").statusCode, 500);
  EXPECT_EQ(byTag.at("after").url, url("/ok"));
  EXPECT_EQ(bodyText(byTag.at("after")), "hello");
}

TEST(HttpClient, RelativeRequestsFailWithoutABaseAddressOrOnceItIsAbandoned) {
  engine::HttpClient client;
  std::vector<engine::HttpResponse> replies;
  auto keep = [&replies](const engine::HttpResponse& r) { replies.push_back(r); };
  client.send({"/Tindarels/userInfo.php", "never awaited", keep});
  // Without awaitBaseAddress() there is nothing to wait for, so a relative address fails on the
  // next poll.
  client.poll();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].succeeded);

  client.awaitBaseAddress();
  client.send({"/Tindarels/userInfo.php", "held", keep});
  client.poll();
  EXPECT_EQ(replies.size(), 1u);
  // Fails the request already held and also those sent later, each with this text as its error.
  client.abandonBaseAddress("the server did not start");
  client.send({"/Tindarels/InsertScore.php", "later", keep});
  client.poll();
  ASSERT_EQ(replies.size(), 3u);
  // Starts at 1 to pass over the first failure, which happened before any reason was given.
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(replies[i].succeeded);
    EXPECT_EQ(replies[i].statusCode, 0);
    EXPECT_EQ(replies[i].error, "the server did not start");
  }
  EXPECT_EQ(client.pending(), 0u);
}

TEST(HttpClient, LogsShowTheValueOfAKeyQueryValueAsStars) {
  // The name must match in full, so "monkey" is left alone, as is "key=1" in a path. Repeated keys
  // are each masked, an empty value also shows stars, and a fragment after the value survives.
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"http://h/p?userID=1&key=00ff&status=1", "http://h/p?userID=1&key=***&status=1"},
      {"http://h/p?key=00ff", "http://h/p?key=***"},
      {"http://h/p?a=1&key=00ff#top", "http://h/p?a=1&key=***#top"},
      {"http://h/p?monkey=1&key=", "http://h/p?monkey=1&key=***"},
      {"http://h/key=1", "http://h/key=1"},
      {"/Tindarels/endGame.php?key=00ff&key=11", "/Tindarels/endGame.php?key=***&key=***"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::urlForLog(c.url), c.logged) << c.url;

  // Every line the client writes about a request goes through it.
  const RawSocket closed(false);
  engine::LogCapture log;
  engine::HttpClient client;
  int replies = 0;
  client.send({closed.url("/Tindarels/endGame.php?userID=7&key=0123456789abcdef"), "",
               [&](const engine::HttpResponse&) { ++replies; }});
  client.send(
      {"ftp://h/p?key=0123456789abcdef", "", [&](const engine::HttpResponse&) { ++replies; }});
  ASSERT_TRUE(pollUntil(client, [&] { return replies == 2; }));
  EXPECT_EQ(log.count("0123456789abcdef"), 0);
  // One from the refused connection and one from the refused scheme, so both failure paths mask
  // the value.
  EXPECT_EQ(log.count("key=***"), 2);
}

}  // namespace

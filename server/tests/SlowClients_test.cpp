// Slow and idle clients: connections that drip a request slowly, or sit idle, hold no worker, and
// a request still gets no more than a whole-request deadline to arrive; on either engine.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "ServerFixture.h"
#include "StoreEngines.h"
#include "protocol/GameRequests.h"
#include "records/FieldText.h"

namespace {

using Clock = std::chrono::steady_clock;
using servertest::RawClient;
using servertest::ServerTest;

class SlowClientTest : public servertest::EngineServerTest {
 protected:
  int port() const { return std::stoi(base_.substr(base_.rfind(':') + 1)); }
  std::string accountUrl() {
    records::_filetag info{};
    records::setFieldText(info.userID, "70000000012");
    info.gold = 5000;
    return protocol::accountReportUrl(base_, info, 0);
  }
};

// Fifty clients send a request line and then one header line every 2 s; a game request sent
// meanwhile is answered at once.
TEST_P(SlowClientTest, DrippingClientsDoNotStopTheServerAnsweringOthers) {
  constexpr int kDrippers = 50;
  std::vector<std::unique_ptr<RawClient>> drippers;
  for (int i = 0; i < kDrippers; ++i) {
    drippers.push_back(std::make_unique<RawClient>(port()));
    ASSERT_TRUE(drippers.back()->connected());
    drippers.back()->send(
        "GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 HTTP/1.1\r\n");
  }
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    int line = 0;
    while (dripping) {
      for (auto& d : drippers) d->send("X-Drip-" + std::to_string(line) + ": 1\r\n");
      ++line;
      for (int i = 0; i < 200 && dripping; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  // Requests across two rounds of drips, while every dripper holds its connection.
  double slowestMs = 0;
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto sent = Clock::now();
    const engine::HttpResponse reply = fetch(accountUrl());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    EXPECT_EQ(reply.statusCode, 200);
    slowestMs = std::max(slowestMs, ms);
  }
  dripping = false;
  drip.join();
  for (auto& d : drippers) {
    EXPECT_FALSE(d->closedByServer(0)) << "the drippers were held all along";
    EXPECT_EQ(d->answer(), "") << "a dripper's half-arrived request was answered";
  }
  // A worker held by a dripper would keep the request waiting for the dripper's whole-request
  // deadline; three quarters of it are a loaded machine's margin.
  const double heldWorkerMs = static_cast<double>(limits_.requestDeadline.count());
  EXPECT_LT(slowestMs, heldWorkerMs / 4)
      << "answered well within a held worker's time while " << kDrippers << " clients drip";
  RecordProperty("slowest_answer_ms", std::to_string(slowestMs));
  std::printf("slowest answer while %d clients drip: %.1f ms\n", kDrippers, slowestMs);
}

// A client that keeps dripping faster than any per-read timeout still gets only the whole-request
// deadline, and is told so.
TEST_P(SlowClientTest, ARequestThatDoesNotArriveWithinTheDeadlineIsAnswered408AndClosed) {
  limits_.requestDeadline = std::chrono::milliseconds(1500);
  startServer();
  RawClient slow(port());
  ASSERT_TRUE(slow.connected());
  slow.send("GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 HTTP/1.1\r\n");
  const auto start = Clock::now();
  bool closed = false;
  for (int line = 0; line < 40 && !closed; ++line) {
    slow.send("X-Drip-" + std::to_string(line) + ": 1\r\n");
    closed = slow.closedByServer(200);
  }
  EXPECT_TRUE(closed) << "still open after 8 s of dripping";
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(slow.answer().rfind("HTTP/1.1 408", 0), 0u) << slow.answer();

  // A silent connection gets the same deadline.
  RawClient silent(port());
  EXPECT_TRUE(silent.closedByServer(6000));
}

// Many idle keep-alive connections hold no worker, and are closed after their idle time.
TEST_P(SlowClientTest, IdleKeepAliveConnectionsHoldNoWorkerAndAreClosedWhenIdleTooLong) {
  limits_.keepAliveIdle = std::chrono::milliseconds(3000);
  limits_.workers = 2;
  startServer();
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 30; ++i) {
    idle.push_back(std::make_unique<RawClient>(port()));
    ASSERT_TRUE(idle.back()->send(
        "GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 HTTP/1.1\r\n"
        "Host: x\r\n\r\n"));
  }
  // Two workers answer thirty requests in turn, so a busy machine may take a while over the last:
  // each connection is given its answer's time before it is asked whether it is still open.
  for (auto& c : idle) {
    const std::string answer = c->nextAnswer(2000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
    EXPECT_FALSE(c->closedByServer(0)) << "kept alive after: " << answer;
  }
  const auto sent = Clock::now();
  EXPECT_EQ(fetch(accountUrl()).statusCode, 200);
  // Idle connections that held the two workers would keep it waiting for their 3 s idle close.
  EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(2000))
      << "30 idle connections, 2 workers";
  for (auto& c : idle) EXPECT_TRUE(c->closedByServer(6000)) << "idle too long";
}

// What a connection sends is read exactly: a body announced by Content-Length is taken whole,
// requests sent together are answered in order, and a head past the limit is refused.
TEST_P(SlowClientTest, RequestsSentTogetherOrInPiecesAreEachAnsweredOnce) {
  RawClient c(port());
  const std::string ranking =
      "GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_TRUE(
      c.send("POST /Tindarels/userInfo.php HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\n"
             "GET / HTTP/" +
             ranking));
  for (const char piece : ranking) {
    c.send(std::string(1, piece));
    if (piece == '\n') std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  c.closedByServer(500);
  std::size_t answers = 0;
  for (std::size_t at = 0; (at = c.answer().find("HTTP/1.1 ", at)) != std::string::npos; ++at) {
    ++answers;
  }
  EXPECT_EQ(answers, 3u) << c.answer();

  RawClient huge(port());
  huge.send("GET /Tindarels/userInfo.php?userID=" + std::string(20'000, 'a') + " HTTP/1.1\r\n");
  EXPECT_TRUE(huge.closedByServer(3000));
  EXPECT_EQ(huge.answer().rfind("HTTP/1.1 431", 0), 0u) << huge.answer().substr(0, 100);
}

// A request the library refuses before reading all of its head (a malformed request line, a header
// line over its limit), or whose body it has no use for (a GET's), gets one answer, and the next
// request on the connection gets its own: what is left of a request is never read as requests of
// its own, each with an answer that a client would take for the answer to its next request.
TEST_P(SlowClientTest, EveryRequestOnAKeptConnectionGetsExactlyOneAnswerOfItsOwn) {
  const std::string ranking =
      "GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 HTTP/1.1\r\nHost: x\r\n"
      "Connection: keep-alive\r\n\r\n";
  const std::string smuggled = "GET /xe/ad/tindarels/adv_96.txt HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string hostile[] = {
      // A second '?' in the target: the library refuses the request line.
      "GET /Tindarels/rankingResult.php?userID=a?b&status=4 HTTP/1.1\r\nHost: x\r\n"
      "Connection: keep-alive\r\n\r\n",
      // A raw NUL and an unknown method.
      std::string("GET /Tindarels/userInfo.php?status=1") + '\0' + " HTTP/1.1\r\nHost: x\r\n\r\n",
      "BREW /pot HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n",
      // A header line over the library's limit, in a head within the server's.
      "GET /Tindarels/rankingResult.php HTTP/1.1\r\nX-Long: " + std::string(9000, 'a') +
          "\r\nHost: x\r\nAccept: */*\r\n\r\n",
      // A GET whose announced body is a whole request.
      "GET /Tindarels/none.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
          std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled,
  };
  RawClient c(port());
  ASSERT_TRUE(c.connected());
  for (const std::string& request : hostile) {
    const std::string shown = request.substr(0, 60);
    ASSERT_TRUE(c.send(request)) << shown;
    const std::string refused = c.nextAnswer(5000);
    EXPECT_EQ(refused.rfind("HTTP/1.1 4", 0), 0u) << shown << " -> " << refused.substr(0, 200);
    ASSERT_TRUE(c.send(ranking)) << shown;
    const std::string answer = c.nextAnswer(5000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << "after " << shown << ": " << answer;
    EXPECT_NE(answer.find("{\"error\":\"no such battle or seat\"}"), std::string::npos)
        << "after " << shown << ": " << answer;
  }
  // The last request closes the connection: nothing came that no request asked for.
  ASSERT_TRUE(
      c.send("GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 HTTP/1.1\r\nHost: x\r\n"
             "Connection: close\r\n\r\n"));
  EXPECT_TRUE(c.closedByServer(5000));
  EXPECT_EQ(c.nextAnswer(0).rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(c.answer(), "") << "answers no request asked for";

  // A request whose end the server cannot tell (a chunked body) is refused, the last on its
  // connection, and says so.
  RawClient chunked(port());
  ASSERT_TRUE(chunked.send(
      "GET /Tindarels/none.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\n0\r\n\r\n"));
  const std::string answer = chunked.nextAnswer(5000);
  EXPECT_EQ(answer.rfind("HTTP/1.1 501", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
  EXPECT_TRUE(chunked.closedByServer(5000));
  EXPECT_EQ(chunked.answer(), "") << "answers no request asked for";
}

TINDARELS_ON_EVERY_ENGINE(SlowClientTest);

}  // namespace

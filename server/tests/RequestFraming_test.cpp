// The server's front reads where each request ends once, strictly, and alone: no request hidden
// in another's body is ever run, a head over the limit is refused however it arrives, and
// requests whose end the front cannot tell are refused there, holding no worker.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BufferedHttpServer.h"
#include "RawClient.h"
#include "ServerFixture.h"
#include "StoreEngines.h"

namespace {

using gameserver::RequestFramer;
using servertest::RawClient;
using servertest::ServerTest;
using Verdict = RequestFramer::Verdict;

constexpr std::size_t kHead = 16 * 1024, kBody = 64 * 1024;

struct HeadCase {
  const char* what;
  std::string bytes;
  Verdict verdict;
  int status = 0;        // Refused
  std::size_t size = 0;  // Complete: the request's bytes after the skipped empty lines
};

const std::string kGet = "GET /x HTTP/1.1\r\nHost: a\r\n";

const HeadCase kHeads[] = {
    {"a head without a body", kGet + "\r\n", Verdict::Complete, 0, kGet.size() + 2},
    {"a body by Content-Length", kGet + "Content-Length: 3\r\n\r\nabcGET", Verdict::Complete, 0,
     kGet.size() + 21 + 3},
    {"white space around the length", kGet + "content-length:\t 3 \r\n\r\nabc", Verdict::Complete,
     0, kGet.size() + 23 + 3},
    {"a body still coming", kGet + "Content-Length: 10\r\n\r\nabc", Verdict::Incomplete},
    {"a head still coming", kGet + "X-Drip: 1\r\n", Verdict::Incomplete},
    {"a CR that may yet get its LF", kGet + "X-Drip: 1\r", Verdict::Incomplete},
    {"a bare LF ending the request line", "GET /x HTTP/1.1\nHost: a\r\n\r\n", Verdict::Refused,
     400},
    {"a bare LF before Content-Length", kGet + "X: 1\nContent-Length: 5\r\n\r\nhello",
     Verdict::Refused, 400},
    {"a bare LF ending the head", kGet + "\n", Verdict::Refused, 400},
    {"a bare CR inside a line", kGet + "X: 1\rContent-Length: 5\r\n\r\nhello", Verdict::Refused,
     400},
    {"white space before the colon", kGet + "Content-Length : 5\r\n\r\nhello", Verdict::Refused,
     400},
    {"a folded line", kGet + "X: 1\r\n Content-Length: 5\r\n\r\nhello", Verdict::Refused, 400},
    {"a line without a colon", kGet + "Content-Length 5\r\n\r\nhello", Verdict::Refused, 400},
    {"an empty field name", kGet + ": 5\r\n\r\n", Verdict::Refused, 400},
    {"a NUL in a value", kGet + std::string("X: a\0b\r\n\r\n", 10), Verdict::Refused, 400},
    {"a signed length", kGet + "Content-Length: +5\r\n\r\nhello", Verdict::Refused, 400},
    {"a list of lengths", kGet + "Content-Length: 5, 5\r\n\r\nhello", Verdict::Refused, 400},
    {"an empty length", kGet + "Content-Length:\r\n\r\n", Verdict::Refused, 400},
    {"a length sent twice, the same", kGet + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello",
     Verdict::Refused, 400},
    {"a length sent twice, differing", kGet + "Content-Length: 0\r\ncontent-length: 5\r\n\r\nhello",
     Verdict::Refused, 400},
    {"a length past the payload limit", kGet + "Content-Length: 65537\r\n\r\n", Verdict::Refused,
     413},
    {"a length past any number", kGet + "Content-Length: 99999999999999999999999\r\n\r\n",
     Verdict::Refused, 413},
    {"chunked", kGet + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
     Verdict::Refused, 501},
    {"chunked and a length", kGet + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
     Verdict::Refused, 501},
    {"any transfer coding", kGet + "transfer-encoding: identity\r\n\r\n", Verdict::Refused, 501},
    {"a head over the limit", kGet + "X: " + std::string(kHead, 'a') + "\r\n\r\n", Verdict::Refused,
     431},
    {"a head over the limit, not ended", kGet + "X: " + std::string(kHead, 'a'), Verdict::Refused,
     431},
    {"a bare LF before the request line", "\nGET /x HTTP/1.1\r\n\r\n", Verdict::Refused, 400},
    {"empty lines past the limit",
     [] {
       std::string lines;
       while (lines.size() <= kHead) lines += "\r\n";
       return lines;
     }(),
     Verdict::Refused, 431},
};

// Each form, given whole and given a byte at a time, is read the same.
TEST(RequestFramer, ReadsEachHeadFormTheSameWholeOrAByteAtATime) {
  for (const HeadCase& c : kHeads) {
    SCOPED_TRACE(c.what);
    RequestFramer whole(kHead, kBody);
    const RequestFramer::Frame frame = whole.frame(c.bytes);
    EXPECT_EQ(frame.verdict, c.verdict);
    EXPECT_EQ(frame.status, c.status) << frame.why;
    if (c.verdict == Verdict::Complete) {
      EXPECT_EQ(frame.size, c.size);
    }

    RequestFramer piecewise(kHead, kBody);
    RequestFramer::Frame last;
    for (std::size_t n = 1; n <= c.bytes.size(); ++n) {
      last = piecewise.frame(std::string_view(c.bytes).substr(0, n));
      if (last.verdict != Verdict::Incomplete) break;
    }
    EXPECT_EQ(last.verdict, frame.verdict);
    EXPECT_EQ(last.status, frame.status);
    EXPECT_EQ(last.size, frame.size);
  }
}

TEST(RequestFramer, SkipsEmptyLinesBeforeARequestAndStartsAfreshAfterReset) {
  RequestFramer framer(kHead, kBody);
  const std::string two = "\r\n\r\n" + kGet + "\r\n" + kGet + "\r\n";
  const RequestFramer::Frame first = framer.frame(two);
  ASSERT_EQ(first.verdict, Verdict::Complete);
  EXPECT_EQ(first.skipped, 4u);
  EXPECT_EQ(first.size, kGet.size() + 2);
  framer.reset();
  const RequestFramer::Frame second =
      framer.frame(std::string_view(two).substr(first.skipped + first.size));
  EXPECT_EQ(second.verdict, Verdict::Complete);
  EXPECT_EQ(second.size, kGet.size() + 2);
}

class FrontTest : public ServerTest, public ::testing::WithParamInterface<servertest::Engine> {
 protected:
  std::string newDatabase() override {
    return GetParam() == servertest::Engine::Sqlite ? ServerTest::newDatabase()
                                                    : servertest::freshDatabase(GetParam());
  }
  int port() const { return std::stoi(base_.substr(base_.rfind(':') + 1)); }
};

// An account report that, were it ever run, would leave a player "smuggled" in the database.
const std::string kHidden =
    "GET /Tindarels/userInfo.php?userID=smuggled&Coin=1&Gold=2&BuyMoney=7&status=1 HTTP/1.1\r\n"
    "Host: x\r\n\r\n";
const std::string kHiddenLength = std::to_string(kHidden.size());

// Each way of hiding a request in another's body: answered once, with a refusal, the connection
// closed, and the hidden request never run.
TEST_P(FrontTest, ARequestHiddenInABodyIsNeverRun) {
  const std::string get = "GET /Tindarels/none.php HTTP/1.1\r\nHost: x\r\n";
  const struct {
    const char* what;
    std::string request;
  } kForms[] = {
      {"a bare LF before the length", get + "X: 1\nContent-Length: 0\r\n\r\n" + kHidden},
      {"a space before the colon",
       get + "Content-Length : " + kHiddenLength + "\r\n\r\n" + kHidden},
      {"a folded line", get + "X: 1\r\n Content-Length: " + kHiddenLength + "\r\n\r\n" + kHidden},
      {"a signed length", get + "Content-Length: +" + kHiddenLength + "\r\n\r\n" + kHidden},
      {"two lengths",
       get + "Content-Length: 0\r\nContent-Length: " + kHiddenLength + "\r\n\r\n" + kHidden},
      {"chunked", get + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + kHidden},
      {"chunked and a length", get + "Transfer-Encoding: chunked\r\nContent-Length: " +
                                   kHiddenLength + "\r\n\r\n" + kHidden},
  };
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.what);
    RawClient c(port());
    ASSERT_TRUE(c.send(form.request));
    const std::string answer = c.nextAnswer(5000);
    EXPECT_TRUE(answer.rfind("HTTP/1.1 400", 0) == 0 || answer.rfind("HTTP/1.1 501", 0) == 0)
        << answer;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(c.closedByServer(5000));
    EXPECT_EQ(c.answer(), "") << "a second answer";
  }
  // Sent on its own, the same request is run: the test would see it.
  EXPECT_EQ(store_->totals("smuggled").result, gameserver::StoreResult::NotFound);
  RawClient plain(port());
  ASSERT_TRUE(plain.send(kHidden));
  EXPECT_EQ(plain.nextAnswer(5000).rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(store_->totals("smuggled").result, gameserver::StoreResult::Done);
}

// The head limit holds however the bytes arrive: 60 KB in one write as well as in pieces.
TEST_P(FrontTest, AHeadOverTheLimitIsRefusedWith431EvenInOneWrite) {
  const std::string huge =
      "GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 "
      "HTTP/1.1\r\nHost: x\r\nX-Big: " +
      std::string(60'000, 'a') + "\r\n\r\n";
  RawClient once(port());
  ASSERT_TRUE(once.send(huge));
  EXPECT_EQ(once.nextAnswer(5000).rfind("HTTP/1.1 431", 0), 0u);
  EXPECT_TRUE(once.closedByServer(5000));

  RawClient pieces(port());
  for (std::size_t at = 0; at < huge.size(); at += 8000) {
    if (!pieces.send(huge.substr(at, 8000))) break;  // refused and closed on the way
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(pieces.nextAnswer(5000).rfind("HTTP/1.1 431", 0), 0u);
  EXPECT_EQ(server_->front().counters().headTooLarge, 2u);
}

TINDARELS_ON_EVERY_ENGINE(FrontTest);

// Connections that send a request whose end the front cannot tell (chunked, two lengths) and
// then keep sending: each is refused at once and holds no worker, so with as many attackers as
// workers and more, a game's requests are answered as they come.
class FrontAttackTest : public ServerTest, public ::testing::WithParamInterface<int> {
 protected:
  int port() const { return std::stoi(base_.substr(base_.rfind(':') + 1)); }
};

TEST_P(FrontAttackTest, RequestsWhoseEndCannotBeToldHoldNoWorker) {
  const int attackers = GetParam();
  limits_.workers = 2;
  startServer();
  const std::string heads[] = {
      "POST /Tindarels/userInfo.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
      "POST /Tindarels/userInfo.php HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n"
      "Content-Length: 99\r\n\r\n",
  };
  std::vector<std::unique_ptr<RawClient>> attacking;
  for (int i = 0; i < attackers; ++i) {
    attacking.push_back(std::make_unique<RawClient>(port()));
    ASSERT_TRUE(attacking.back()->connected());
    attacking.back()->send(heads[i % 2]);
  }
  std::atomic<bool> going{true};
  std::thread trickle([&] {
    while (going) {
      for (auto& a : attacking) a->send("1\r\nx\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  for (auto& a : attacking) {
    const std::string answer = a->nextAnswer(5000);
    EXPECT_TRUE(answer.rfind("HTTP/1.1 501", 0) == 0 || answer.rfind("HTTP/1.1 400", 0) == 0)
        << answer;
  }
  // A worker held by an attacker would keep these waiting for its whole-request deadline.
  const auto heldWorkerCost = limits_.requestDeadline;
  for (int i = 0; i < 10; ++i) {
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(base_ + "/Tindarels/rankingResult.php?userID=a&uniqueID=&status=4").statusCode,
              404);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, heldWorkerCost / 4);
  }
  going = false;
  trickle.join();
  const gameserver::FrontCounters counted = server_->front().counters();
  EXPECT_EQ(counted.transferCoding + counted.malformed, static_cast<std::uint64_t>(attackers));
}

INSTANTIATE_TEST_SUITE_P(Attackers, FrontAttackTest, ::testing::Values(8, 50));

}  // namespace

/*
 * Runs the advertising-text request against a loopback HTTP server and checks what lands in the
 * globals m_strIOS, m_strAOS and m_strText and in the log. The fixture's server answers with body_
 * and status_, which a test sets through answer() before fetchFrom() sends the message and polls
 * the client until nothing is pending. The three globals outlive a test, so SetUp fills them with
 * old values, which makes an untouched one recognisable, and TearDown empties them. The last test
 * sends the same message inside the game harness, where the address comes from the settings.
 */
#include "net/CXLayerNetWork.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/testing/GameHarness.h"
#include "battle/logic/LoopbackServer.h"
#include "engine/io/Log.h"
#include "net/logic/AdvData.h"

namespace {

using testing_net::LoopbackServer;
using testing_net::pollUntil;

constexpr const char* kAlert = "message box: Alert: You need internet to play game one.";
constexpr const char* kAdvText = "id1\tgame.one\nSpin big\nWin more\nPlay now\n#\n";

// An advertising server whose text file answers what the test sets.
class CXLayerNetWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // cpp-httplib runs handlers on its own worker threads, so body_ and status_ are read here
    // under the same mutex that answer() takes on the test's thread.
    server_.http().Get("/xe/ad/tindarels/adv_96.txt",
                       [this](const httplib::Request&, httplib::Response& res) {
                         std::lock_guard lock(mutex_);
                         res.status = status_;
                         res.set_content(body_, "text/plain");
                       });
    m_strIOS = "oldIOS";
    m_strAOS = "old.package";
    m_strText = "old\nold\nold\n";
  }
  void TearDown() override {
    m_strIOS.clear();
    m_strAOS.clear();
    m_strText.clear();
  }

  // Call it before the request goes out; the lock spans both assignments, so the handler sees a
  // body and status that belong together.
  void answer(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    status_ = status;
  }

  // Sends message 11 from a layer that its scene drops at once, as when the player leaves the
  // screen before the reply; returns once the reply was handled.
  void fetchFrom(const std::string& server) {
    // The weak pointer watches the layer without owning it. The inner block drops the test's own
    // reference, so afterwards expired() tells whether the pending request still holds the layer.
    std::weak_ptr<CXLayerNetWork> watch;
    {
      auto layer = CXLayerNetWork::create(client_, net::makeAdvAddresses(server));
      // A failed ASSERT leaves only fetchFrom; the calling test goes on with its own checks.
      ASSERT_NE(layer, nullptr);
      watch = layer;
      layer->OnSendMessage(CXLayerNetWork::kAdvertisingText, 0, 0);
    }
    EXPECT_FALSE(watch.expired()) << "the request keeps the layer alive";
    ASSERT_TRUE(pollUntil(client_, [&] { return client_.pending() == 0; }));
    EXPECT_TRUE(watch.expired()) << "and lets it go after the reply";
  }

  LoopbackServer server_;
  engine::HttpClient client_;
  std::mutex mutex_;
  std::string body_ = kAdvText;
  int status_ = 200;
};

TEST_F(CXLayerNetWorkTest, TheAdvertisingTextReachesTheParserEvenAfterTheSceneLeft) {
  engine::LogCapture log;
  fetchFrom(server_.base());

  EXPECT_EQ(m_strIOS, "id1");
  EXPECT_EQ(m_strAOS, "game.one");
  EXPECT_EQ(m_strText, "Spin big\nWin more\nPlay now\n");
  const std::string url = server_.base() + "/xe/ad/tindarels/adv_96.txt";
  EXPECT_TRUE(log.contains("CXLayerNetWork::OnGetConnect: \n" + url + " \n\n"));
  EXPECT_TRUE(log.contains("db response completed"));
  EXPECT_TRUE(log.contains("response code: 200 "));
  // The body holds tabs and line feeds, which the log shows escaped, so the expected text has to
  // go through the same escaping.
  EXPECT_EQ(log.levelOf("Http Test, dump data:\n " + engine::escapeForLog(kAdvText)),
            engine::LogLevel::Trace);
  EXPECT_TRUE(log.contains("#start "));
  EXPECT_EQ(log.count(kAlert), 0);
}

TEST_F(CXLayerNetWorkTest, ANoReplyKeepsTheOldTextsAndOnlyAFailureAlertsThePlayer) {
  std::string closedBase;
  {
    // The server is gone at the end of this block and only its address is kept, so a connection
    // there finds no listener.
    LoopbackServer gone;
    closedBase = gone.base();
  }
  struct Case {
    const char* name;
    std::string body;
    int status;
    bool closed;
    bool alert;
  };
  // An empty body with status 200 is a success with nothing to parse, hence no alert. The 404 case
  // carries a well-formed record on purpose: the old texts staying shows that the status decides
  // before the body is looked at.
  const std::vector<Case> cases = {
      {"empty body", "", 200, false, false},
      {"not found page", "id9\tgame.nine\nA\nB\nC\n", 404, false, true},
      {"server error", "oops", 500, false, true},
      {"no server", "", 200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.body, c.status);
    engine::LogCapture log;
    fetchFrom(c.closed ? closedBase : server_.base());
    EXPECT_EQ(m_strIOS, "oldIOS");
    EXPECT_EQ(m_strAOS, "old.package");
    EXPECT_EQ(m_strText, "old\nold\nold\n");
    EXPECT_EQ(log.count("#start"), 0) << "no parse";
    EXPECT_EQ(log.count(kAlert), c.alert ? 1 : 0);
    EXPECT_EQ(log.count("response failed"), c.alert ? 1 : 0);
  }
}

TEST_F(CXLayerNetWorkTest, OnlyTheAdvertisingMessageSendsARequest) {
  auto layer = CXLayerNetWork::create(client_, net::makeAdvAddresses(server_.base()));
  ASSERT_NE(layer, nullptr);
  engine::LogCapture log;
  for (const int code : {0, 1, 2, 12}) {
    layer->OnSendMessage(code, 0, "UserID");
  }
  // Nothing was queued, so the check needs no polling first.
  EXPECT_EQ(client_.pending(), 0u);
  EXPECT_EQ(log.count("has no request; nothing sent"), 4);

  layer->OnSendMessage(CXLayerNetWork::kAdvertisingText, 0, "ignored");
  ASSERT_TRUE(pollUntil(client_, [&] { return client_.pending() == 0; }));
  // One request in total also shows that the four codes above never reached the server.
  ASSERT_EQ(server_.received().size(), 1u);
  EXPECT_EQ(server_.received()[0].path, "/xe/ad/tindarels/adv_96.txt");
}

TEST_F(CXLayerNetWorkTest, NoResponseGivesAnEmptyText) {
  auto layer = CXLayerNetWork::create(client_, net::makeAdvAddresses(server_.base()));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetResponseData(nullptr), "");
  // A missing response counts as an empty text, and the old values must survive it.
  layer->OnGetFinishedAdvData(layer.get(), nullptr);
  EXPECT_EQ(m_strIOS, "oldIOS");
}

}  // namespace

namespace {

TEST(CXLayerNetWorkInTheGame, UsesTheGameClientAndTheAdvertisingServerOfTheSettings) {
  LoopbackServer server;
  server.http().Get("/xe/ad/tindarels/adv_96.txt",
                    [](const httplib::Request&, httplib::Response& res) {
                      res.set_content(kAdvText, "text/plain");
                    });
  app::testing::GameHarnessOptions options;
  // This address ends in a slash while the fixture's does not; the request still has to arrive at
  // the exact path registered above.
  options.settings.adServerUrl = server.base() + "/";
  app::testing::GameHarness game(options);
  auto layer = CXLayerNetWork::create();
  ASSERT_NE(layer, nullptr);
  layer->OnSendMessage(CXLayerNetWork::kAdvertisingText, 0, 0);
  // The frame limit keeps a lost reply from hanging the test: after 2000 frames, each with a pause
  // of at least 1 ms, the loop ends and the check below fails.
  for (int frame = 0; frame < 2000 && game.http().pending() > 0; ++frame) {
    game.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(m_strAOS, "game.one");
  // This test has no fixture to empty the globals for the tests that follow.
  m_strIOS.clear();
  m_strAOS.clear();
  m_strText.clear();
}

}  // namespace

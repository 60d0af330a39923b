/*
 * Runs the more-games screen in the game harness against a loopback advertising server and checks
 * its draws, the pages it asks the host to open and its log. start() builds the game, stores a PNG
 * for the server to hand out and enters the screen; stepUntilAnswered() then steps frames until
 * the text request is over, so a test that looks at the text or taps the area calls it first. The
 * parsed text lives in globals that outlast a screen, so the fixture empties them before and after
 * each test. One test without the fixture checks storePageUrl alone.
 */
#include "net/MoreGame.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/GameHarness.h"
#include "battle/logic/LoopbackServer.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/TextureCache.h"
#include "engine/io/Log.h"
#include "lobby/HelloWorld.h"
#include "net/CXLayerNetWork.h"
#include "net/logic/AdvData.h"

namespace {

using app::testing::GameHarness;
using testing_net::LoopbackServer;

constexpr const char* kAlert = "message box: Alert: You need internet to play game one.";
constexpr const char* kAdvText =
    "ios-7\tgame.one\nSpin big\nWin more\nPlay the third line now\n#\n";
// What the screen draws from kAdvText: the record's three text lines, each with its line feed,
// without the first line and the end mark.
constexpr const char* kShownText = "Spin big\nWin more\nPlay the third line now\n";
// A fixed package prefix followed by the second field of kAdvText.
constexpr const char* kStorePage = "market://details?id=com.orvelworks.game.one";

// A real PNG of w x h pixels.
std::string pngOf(int w, int h, const std::string& scratchDir) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // ASSERT macros return without a value, so a function that returns a string can only use EXPECT.
  EXPECT_NE(surface, nullptr);
  SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 40, 160, 40, 255));
  const std::string path = scratchDir + "scratch.png";
  EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0);
  SDL_FreeSurface(surface);
  // The picture was saved to a file, so its bytes are read back from there and the file is
  // removed, leaving no scratch picture in the directory.
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return bytes;
}

// Both addresses get the same base, so neither keeps its default during a test.
app::testing::GameHarnessOptions serversAt(const std::string& base) {
  app::testing::GameHarnessOptions options;
  options.settings.serverUrl = base;
  options.settings.adServerUrl = base;
  return options;
}

// The more-games screen with the advertising server on loopback (or, for `dead`, at an address
// where nothing listens any more).
class MoreGameTest : public ::testing::Test {
 protected:
  MoreGameTest() {
    engine::setLogToStderr(false);
    m_strIOS.clear();
    m_strAOS.clear();
    m_strText.clear();
    server_.http().Get("/xe/ad/tindarels/adv_96.txt",
                       [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(kAdvText, "text/plain");
                       });
    server_.http().Get("/xe/ad/tindarels/adv_96.png",
                       [this](const httplib::Request&, httplib::Response& res) {
                         // start() writes picture_ on the test's thread while this handler runs on
                         // a server thread. The text above needs no lock because it is a constant.
                         std::lock_guard lock(mutex_);
                         res.set_content(picture_, "image/png");
                       });
  }
  ~MoreGameTest() override {
    // The game goes before the globals are emptied, so that no reply it still handles can fill
    // them again.
    game_.reset();
    m_strIOS.clear();
    m_strAOS.clear();
    m_strText.clear();
  }

  // The order matters: the harness must exist first because it supplies the directory for the PNG,
  // and the PNG must be in place before the screen is entered. The returned screen belongs to the
  // game, so the reference is good only while that screen lives.
  MoreGame& start(const std::string& base) {
    game_ = std::make_unique<GameHarness>(serversAt(base));
    {
      std::lock_guard lock(mutex_);
      picture_ = pngOf(60, 48, game_->dataDir());
    }
    EXPECT_TRUE(game_->run(app::SceneId::MoreGame));
    MoreGame* screen = game_->layer<MoreGame>();
    EXPECT_NE(screen, nullptr);
    return *screen;
  }

  // Steps frames until the text request has been answered (or a generous deadline passes).
  void stepUntilAnswered() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A frame is stepped before pending() is first looked at. The deadline turns a request that
    // never ends into a failure instead of an endless loop.
    do {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the text request never ended";
      game_->step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (game_->http().pending() > 0);
    // One more frame, so that frame() shows what the reply has changed.
    game_->step(1);
  }

  LoopbackServer server_;
  std::mutex mutex_;
  std::string picture_;
  std::unique_ptr<GameHarness> game_;
};

TEST_F(MoreGameTest, ShowsThePictureAndTheParsedTextAndKeepsItsRequestLayer) {
  MoreGame& screen = start(server_.base());
  stepUntilAnswered();

  const engine::DrawRecord* text = game_->frame().findText(kShownText);
  ASSERT_NE(text, nullptr) << "the three lines of the advertising text";
  EXPECT_EQ(text->name, "Arial Bold");
  EXPECT_FLOAT_EQ(text->position.x, 650);
  EXPECT_FLOAT_EQ(text->position.y, 1010);
  // An anchor of 1 by 0.5 places the position at the middle of the text's right edge: the text
  // ends at x 650 and is centred on y 1010.
  EXPECT_FLOAT_EQ(text->anchor.x, 1.f);
  EXPECT_FLOAT_EQ(text->anchor.y, 0.5f);
  EXPECT_EQ(text->color, engine::kWhite);

  const engine::DrawRecord* picture = nullptr;
  for (const engine::DrawRecord& d : game_->frame().draws) {
    // Only the end of the name is compared, which leaves room for a directory in front of it.
    if (d.kind == engine::DrawKind::Picture && d.name.ends_with("adv_1522.png")) picture = &d;
  }
  ASSERT_NE(picture, nullptr) << "the downloaded picture";
  EXPECT_FLOAT_EQ(picture->position.x, 120);
  EXPECT_FLOAT_EQ(picture->position.y, 980);
  // At this scale the 60 x 48 picture covers 120 x 96 on the screen.
  EXPECT_FLOAT_EQ(picture->scale.x, 2.f);
  EXPECT_FLOAT_EQ(picture->scale.y, 2.f);

  // The cast gives null both when no child carries the tag and when the child is of another type.
  const auto request =
      std::dynamic_pointer_cast<CXLayerNetWork>(screen.childByTag(MoreGame::kRequestLayerTag));
  EXPECT_NE(request, nullptr) << "the request layer stays a child with its tag";
  EXPECT_NE(game_->frame().findPicture("main_lobbuy_up.png"), nullptr);
}

TEST_F(MoreGameTest, OnlyATouchBeginningStrictlyInsideTheAdvertisingAreaOpensTheStorePage) {
  start(server_.base());
  stepUntilAnswered();
  ASSERT_EQ(m_strAOS, "game.one");

  struct Case {
    engine::Vec2 point;
    bool opens;
  };
  // The cases bound the area to 0 < x < 720 and 880 < y < 1073 with the borders left out: y 880.5
  // opens the page and y 880 does not, y 1072.5 opens it and y 1073 does not.
  const Case cases[] = {
      {{360, 975}, true},   {{0.5f, 880.5f}, true}, {{719.5f, 1072.5f}, true},
      {{0, 975}, false},    {{720, 975}, false},    {{360, 880}, false},
      {{360, 1073}, false}, {{360, 879}, false},    {{360, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    // The host's list grows over the cases, so each case compares with the length before its own
    // tap.
    const std::size_t before = game_->host().urlsOpened().size();
    game_->tap(c.point);
    const std::vector<std::string> urls = game_->host().urlsOpened();
    ASSERT_EQ(urls.size(), before + (c.opens ? 1 : 0));
    if (c.opens) {
      EXPECT_EQ(urls.back(), kStorePage);
    }
  }

  // A touch that only moves or ends in the area opens nothing.
  const std::size_t before = game_->host().urlsOpened().size();
  // The touch begins at y 300, below the area, and is then moved to a point that would open the
  // page if the touch had begun there.
  game_->touchDown({360, 300});
  game_->step(1);
  game_->touchMove({360, 975});
  game_->step(1);
  game_->touchUp({360, 975});
  game_->step(1);
  EXPECT_EQ(game_->host().urlsOpened().size(), before);
}

// The player sees the touch was taken: the sign shows over the picture, then goes.
TEST_F(MoreGameTest, ATouchThatOpensTheStorePageShowsASignForAMoment) {
  start(server_.base());
  stepUntilAnswered();
  EXPECT_EQ(game_->frame().findText(MoreGame::kTapSignText), nullptr);
  game_->tap({360, 975});
  ASSERT_EQ(game_->host().urlsOpened().size(), 1u);
  game_->step(1);
  const engine::DrawRecord* sign = game_->frame().findText(MoreGame::kTapSignText);
  ASSERT_NE(sign, nullptr);
  const auto& draws = game_->frame().draws;
  // Compares addresses, which works because the records lie in one array in drawing order: a lower
  // address was drawn earlier. When no picture was drawn there is nothing to cover, and the result
  // is true.
  const auto after = [&](const engine::DrawRecord* d) {
    for (const engine::DrawRecord& r : draws) {
      if (r.kind == engine::DrawKind::Picture && r.name.ends_with("adv_1522.png")) return &r < d;
    }
    return true;
  };
  EXPECT_TRUE(after(sign)) << "drawn over the advertising picture";
  // After this many further frames the sign has to be gone.
  game_->step(MoreGame::kTapSignFrames);
  EXPECT_EQ(game_->frame().findText(MoreGame::kTapSignText), nullptr);
}

TEST_F(MoreGameTest, AnAdvertisedSuffixThatIsNoPackageNameOpensNothing) {
  start(server_.base());
  stepUntilAnswered();
  // The suffix is read when the touch comes, not when the text was parsed, so replacing the global
  // is enough. An ampersand would start another parameter in the page's address.
  m_strAOS = "game.one&referrer=evil";
  engine::LogCapture log;
  game_->tap({360, 975});
  EXPECT_TRUE(game_->host().urlsOpened().empty());
  EXPECT_EQ(log.count("is not a package name; no page opened"), 1);

  // An empty suffix is accepted and opens an address that ends with the prefix's dot. The list
  // holds one page because the refused tap above added none.
  m_strAOS.clear();
  game_->tap({360, 975});
  ASSERT_EQ(game_->host().urlsOpened().size(), 1u);
  EXPECT_EQ(game_->host().urlsOpened()[0], "market://details?id=com.orvelworks.");
}

TEST(StorePageUrl, TakesOnlyPackageNames) {
  struct Case {
    std::string suffix;
    bool taken;
  };
  // The limit itself is still taken and one byte more is not. The explicit length 6 keeps the NUL
  // and the x behind it; without it the string would end at the NUL and pass as a plain name. The
  // last case holds a two-byte UTF-8 letter, which is refused.
  const std::vector<Case> cases = {
      {"game.one", true},
      {"Game_2.x", true},
      {"", true},
      {std::string(net::kMaxPackageSuffixBytes, 'a'), true},
      {std::string(net::kMaxPackageSuffixBytes + 1, 'a'), false},
      {"game one", false},
      {"game&id=2", false},
      {"game?x", false},
      {"game#x", false},
      {"game\"x", false},
      {"game/../x", false},
      {std::string("game\0x", 6), false},
      {"g\xC3\xA9me", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    const std::optional<std::string> url = net::storePageUrl(c.suffix);
    // This must stop the test on a mismatch, since the url is dereferenced below.
    ASSERT_EQ(url.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(*url, "market://details?id=com.orvelworks." + c.suffix);
    }
  }
}

TEST_F(MoreGameTest, WithoutAServerTheAlertShowsAndTheScreenWorksOnWithThePreviousAdvertisement) {
  std::string deadBase;
  {
    LoopbackServer gone;
    deadBase = gone.base();
  }
  // What an earlier visit parsed.
  net::OnDownloadAdvData(kAdvText);

  // The capture begins before the screen is entered, so an alert raised on entering is counted
  // too.
  engine::LogCapture log;
  // The measured time covers building the game as well as entering the screen.
  const auto began = std::chrono::steady_clock::now();
  start(deadBase);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3))
      << "a dead server must not hold up the screen for long";
  stepUntilAnswered();

  // One alert for the whole visit, however many frames were stepped.
  EXPECT_EQ(log.count(kAlert), 1);
  EXPECT_NE(game_->frame().findText(kShownText), nullptr) << "the previous text stays";
  for (const std::string& p : game_->frame().pictures()) {
    EXPECT_FALSE(p.ends_with("adv_1522.png")) << "no picture without a download";
  }
  game_->tap({360, 975});
  ASSERT_EQ(game_->host().urlsOpened().size(), 1u);
  EXPECT_EQ(game_->host().urlsOpened()[0], kStorePage) << "the previous suffix";
}

TEST_F(MoreGameTest, TheBackButtonReturnsToTheLobbyThroughTheFade) {
  MoreGame& screen = start(server_.base());
  stepUntilAnswered();
  const engine::DrawRecord* button = game_->frame().findPicture("main_lobbuy_up.png");
  ASSERT_NE(button, nullptr);
  EXPECT_FLOAT_EQ(button->position.x, 550);
  EXPECT_FLOAT_EQ(button->position.y, 1065);
  EXPECT_FLOAT_EQ(button->scale.x, 1.5f);
  EXPECT_FLOAT_EQ(button->scale.y, 1.5f);

  // The button lies over the top of the advertising area and takes the touch.
  const engine::TexturePtr picture =
      game_->director().textureCache().addImage("main_lobbuy_up.png");
  // The button's position is its lower left corner, so the centre lies half the scaled size
  // further on: a picture 100 wide would have its centre at 550 + 100 * 1.5 / 2 = 625.
  const engine::Vec2 centre{550 + picture->width() * 1.5f / 2, 1065 + picture->height() * 1.5f / 2};
  game_->tap(centre);
  EXPECT_TRUE(game_->host().urlsOpened().empty());
  EXPECT_EQ(game_->layer<MoreGame>(), &screen) << "the fade has only begun";

  // Sixty frames have to be enough for the fade to end and the lobby's layer to take over.
  game_->step(60);
  EXPECT_NE(game_->layer<HelloWorld>(), nullptr);
}

}  // namespace

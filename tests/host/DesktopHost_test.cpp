/*
 * Checks how the desktop host opens links and looks after the threads it starts. A link is first
 * turned into a web page address or rejected; an accepted address goes to an opener program found
 * on PATH, or into a message box of the director when there is none. DesktopOpenerTest controls
 * PATH and can install a fake opener that records its arguments in files. The opener runs apart
 * from the test, so its effects are awaited with waitFor.
 */
#include "host/DesktopHost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Director.h"
#include "engine/io/Log.h"
#include "engine/testing/Harness.h"

namespace {

namespace fs = std::filesystem;
using host::DesktopHost;
using host::HostCall;

// Waits up to five seconds for `done`.
template <class Done>
bool waitFor(Done done) {
  // One last check after the final sleep catches a condition that became true during it.
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST(DesktopPage, WebLinksStayAndStoreLinksBecomeTheStoresWebPage) {
  // A store link yields a page only as "details" with a single id: an empty id, one with a space
  // or semicolon, a second parameter or a search gives none. Neither does the upper-case HTTPS
  // address.
  struct Case {
    const char* url;
    const char* page;  // null: no page
  } cases[] = {
      {"market://details?id=com.orvelworks.slots",
       "https://play.google.com/store/apps/details?id=com.orvelworks.slots"},
      {"market://details?id=com.orvelworks.",
       "https://play.google.com/store/apps/details?id=com.orvelworks."},
      {"https://example.test/a?b=1", "https://example.test/a?b=1"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"market://details?id=", nullptr},
      {"market://details?id=com.x;rm -rf ~", nullptr},
      {"market://details?id=com.x&referrer=y", nullptr},
      {"market://search?q=slots", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"HTTPS://EXAMPLE.TEST", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> page = host::desktopPageFor(c.url);
    if (c.page) {
      EXPECT_EQ(page, std::optional<std::string>(c.page)) << c.url;
    } else {
      EXPECT_FALSE(page) << c.url << " gave " << page.value_or("");
    }
  }
}

// PATH holds only a folder of the test's, with or without a fake opener that
// writes its argument count and arguments, one per line, to a file.
class DesktopOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's
    // folders. Whatever an earlier run left under the same name is removed first.
    dir_ = fs::temp_directory_path() /
           ("tindarels-opener-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // A fake opener, found first on PATH (the system's folders follow, for its
  // mv): each call writes calls/PID whole.
  void installOpener() {
    ::setenv("PATH", ((dir_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    fs::create_directories(dir_ / "calls");
    const fs::path opener = dir_ / "bin" / "xdg-open";
    // The script writes to a .tmp file named after its process id and then renames it, so a
    // finished name always has full contents. printf repeats its format for each argument: one URL
    // gives "1", a line feed, the URL and another line feed. The temporary stream closes at the
    // end of the statement, so the script is complete before it is made executable.
    std::ofstream(opener) << "#!/bin/sh\n"
                             "n=$$\n"
                             "printf '%s\\n' \"$#\" \"$@\" > '"
                          << (dir_ / "calls").string() << "/'$n.tmp\n"
                          << "mv '" << (dir_ / "calls").string() << "/'$n.tmp '"
                          << (dir_ / "calls").string() << "/'$n\n";
    fs::permissions(opener, fs::perms::owner_all);
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    if (!fs::exists(dir_ / "calls")) return out;
    for (const auto& e : fs::directory_iterator(dir_ / "calls")) {
      // Still being written; it counts once the script has renamed it.
      if (e.path().extension() == ".tmp") continue;
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }

  fs::path dir_;
  std::string savedPath_;
};

TEST_F(DesktopOpenerTest, AStoreLinkOpensTheStoresWebPageAsOneArgumentOfTheOpener) {
  installOpener();
  ASSERT_EQ(host::findDesktopOpener(), (dir_ / "bin" / "xdg-open").string());
  DesktopHost h;
  // Made does not mean that the opener has finished, so its record is awaited below.
  EXPECT_EQ(h.openUrl("market://details?id=com.orvelworks.slots"), HostCall::Made);
  ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }));
  EXPECT_EQ(calls()[0], "1\nhttps://play.google.com/store/apps/details?id=com.orvelworks.slots\n");
}

TEST_F(DesktopOpenerTest, AWebLinkFromTheNetworkReachesTheOpenerWholeAndNoShellRunsIt) {
  installOpener();
  DesktopHost h;
  // The space, "&", "$(...)", ";", backquotes and "|" would all mean something to a shell. Had one
  // read this text, the touch commands would have created the two files looked for below, or the
  // opener would have received something other than this one argument.
  const std::string hostile = "https://example.test/a b?x=1&y=$(touch " + (dir_ / "ran").string() +
                              ");`touch " + (dir_ / "ran2").string() + "`|cat";
  EXPECT_EQ(h.openUrl(hostile), HostCall::Made);
  ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }));
  EXPECT_EQ(calls()[0], "1\n" + hostile + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
  EXPECT_FALSE(fs::exists(dir_ / "ran2"));
}

TEST_F(DesktopOpenerTest, OnlyWebPagesReachTheOpener) {
  installOpener();
  DesktopHost h;
  engine::LogCapture log;
  for (const char* url : {"file:///etc/passwd", "market://details?id=a b", "ftp://example.test/"})
    EXPECT_EQ(h.openUrl(url), HostCall::NotProvided) << url;
  EXPECT_EQ(log.count("host: no desktop page for"), 3);
  // Gives an opener started by mistake time to leave its record; without the pause the check could
  // pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(calls().empty());
}

TEST_F(DesktopOpenerTest, WithoutAnOpenerTheAddressIsShownInAMessageBox) {
  engine::testkit::Harness harness;  // a director of its own
  harness.director().setShowsMessageBoxes(true);
  DesktopHost h;
  // The PATH folder is empty here because installOpener() was not called. Showing the box still
  // counts as Made, and the box holds the web page address, not the store link.
  EXPECT_EQ(h.openUrl("market://details?id=com.orvelworks.slots"), HostCall::Made);
  const engine::MessageBoxEntry* box = harness.director().messageBoxes().front();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->message, "https://play.google.com/store/apps/details?id=com.orvelworks.slots");
  EXPECT_EQ(h.threadsKept(), 0u);
}

TEST_F(DesktopOpenerTest, FinishedPurchaseAndOpenerThreadsAreNotKept) {
  installOpener();
  DesktopHost h;
  // Atomic because the listener may run on the purchase threads while the test's thread reads the
  // count.
  std::atomic<int> completed{0};
  h.setPurchaseListener([&](int) { ++completed; });
  // The remainder keeps the product index within range for all 30 purchases.
  for (int i = 0; i < 30; ++i) h.completePurchaseFromStoreThread(i % host::kProductCount);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(h.openUrl("https://example.test/" + std::to_string(i)), HostCall::Made);
  // Every opener process has its own id and so its own file, which makes five files the sign that
  // all five calls were recorded.
  ASSERT_TRUE(waitFor([&] { return completed == 30 && calls().size() == 5; }));
  // The openers have written their call; they end and are reaped just after.
  EXPECT_TRUE(waitFor([&] { return h.threadsKept() == 0; })) << h.threadsKept() << " kept";
}

}  // namespace

/*
 * Downloads from a loopback server into a temporary directory and checks the file, the log and the
 * names left behind. Each path of the server stands for one outcome, such as a whole picture, a
 * redirect, a wrong status, a broken transfer or a late answer. The rule under test is that the
 * target changes only after a complete, accepted picture has arrived, and that a failure leaves
 * neither a changed file nor a temporary one. The signature check is also tested alone.
 */
#include "net/logic/UrlDownload.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "battle/logic/LoopbackServer.h"
#include "engine/io/Log.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_net::LoopbackServer;

// A signature followed by filler, 608 bytes in all: enough for the downloader, which looks at the
// head and does not decode the picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(600, 'p');
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'j');
// Differs from kPng in content and length, so a comparison shows whether the file was replaced.
const std::string kOldPicture =
    std::string("\x89PNG\r\n\x1a\n", 8) + "the picture of the last visit";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file when
  // the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

class UrlDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tindarels-download-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and is read only afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    picture_ = dir_ / "adv_1522.png";

    auto& http = server_.http();
    http.Get("/adv_96.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kPng, "image/png");
    });
    http.Get("/adv_96.jpg", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kJpeg, "image/jpeg");
    });
    http.Get("/moved.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/adv_96.png");
    });
    http.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(kPng, "image/png");  // a picture, but not the one asked for
    });
    http.Get("/page.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>maintenance</html>", "text/html");
    });
    http.Get("/cut.png", [](const httplib::Request&, httplib::Response& res) {
      // Promises the whole picture, sends its first 100 bytes and hangs up.
      res.set_content_provider(kPng.size(), "image/png",
                               [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // Returning false after the first 100 of 608 promised bytes ends
                                 // the connection, so the client sees a transfer shorter than
                                 // announced.
                                 if (offset == 0) sink.write(kPng.data(), 100);
                                 return false;
                               });
    });
    http.Get("/to-file.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    http.Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(gateMutex_);
      // Holds the answer until TearDown() sets released_, or for 20 seconds at most, far longer
      // than the 300 ms the client waits.
      gate_.wait_for(lock, 20s, [this] { return released_; });
      res.set_content(kPng, "image/png");
    });
  }

  void TearDown() override {
    {
      // Releases a handler still waiting in "/slow.png", so that the server does not have to sit
      // out its 20 seconds. The flag is set under the mutex so the waiting thread cannot miss it.
      std::lock_guard lock(gateMutex_);
      released_ = true;
    }
    gate_.notify_all();
    fs::remove_all(dir_);
  }

  std::string url(const std::string& path) const { return server_.base() + path; }

  // The names in the directory: a failed download must leave no temporary file.
  std::vector<std::string> directoryNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  LoopbackServer server_;
  fs::path dir_;
  fs::path picture_;
  std::mutex gateMutex_;
  std::condition_variable gate_;
  bool released_ = false;
};

TEST_F(UrlDownload, AWholePictureReplacesThePreviousOne) {
  struct Case {
    const char* path;
    const std::string& bytes;
  };
  for (const Case& c :
       {Case{"/adv_96.png", kPng}, Case{"/moved.png", kPng}, Case{"/adv_96.jpg", kJpeg}}) {
    SCOPED_TRACE(c.path);
    writeFile(picture_, kOldPicture);
    EXPECT_TRUE(net::downloadToFile(url(c.path), picture_.string()));
    EXPECT_EQ(readFile(picture_), c.bytes);
    // Exactly one name: the picture itself, with no temporary file beside it.
    EXPECT_EQ(directoryNames(), std::vector<std::string>{"adv_1522.png"});
  }
}

TEST_F(UrlDownload, AFailedDownloadKeepsThePreviousPicture) {
  std::string closedBase;
  {
    LoopbackServer gone;
    closedBase = gone.base();
  }
  net::DownloadOptions quick;
  // Keeps the "/slow.png" case short; the default limit is not used in this test.
  quick.totalTimeout = 300ms;
  struct Case {
    const char* name;
    std::string url;
    const char* logged;
  };
  // Each case names the piece of log text that must appear once. The 404 answer carries a real
  // picture, so only its status can be the reason to refuse it.
  const std::vector<Case> cases = {
      {"not found", url("/missing.png"), "answered status 404"},
      {"cut off halfway", url("/cut.png"), "failed"},
      {"not a picture", url("/page.png"), "is not a PNG or JPEG picture"},
      {"redirected to a local file", url("/to-file.png"), "failed"},
      {"no server", closedBase + "/adv_96.png", "failed"},
      {"no answer in time", url("/slow.png"), "failed"},
      {"not http", "file:///etc/hostname", "failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so one that damaged the file could not affect the next.
    writeFile(picture_, kOldPicture);
    engine::LogCapture log;
    EXPECT_FALSE(net::downloadToFile(c.url, picture_.string(), quick));
    EXPECT_EQ(readFile(picture_), kOldPicture);
    EXPECT_EQ(directoryNames(), std::vector<std::string>{"adv_1522.png"});
    EXPECT_EQ(log.count(c.logged), 1) << (log.lines().empty() ? "" : log.lines().back());
  }
}

TEST_F(UrlDownload, AFirstDownloadThatFailsLeavesNoFile) {
  EXPECT_FALSE(net::downloadToFile(url("/cut.png"), picture_.string()));
  EXPECT_TRUE(directoryNames().empty());
}

TEST_F(UrlDownload, RefusedAddressesAndFilesStartNoTransfer) {
  const std::string base = url("/adv_96.png?pad=");
  // Pads the query until the address has exactly the permitted 299 bytes. The path stays
  // "/adv_96.png", so the server still finds its handler.
  const std::string longest = base + std::string(net::kMaxDownloadUrlBytes - base.size(), 'x');
  EXPECT_TRUE(net::downloadToFile(longest, picture_.string()));
  // Sets the baseline: the one request of the accepted address. The same count at the end shows
  // that the two refused calls sent nothing.
  ASSERT_EQ(server_.received().size(), 1u);

  engine::LogCapture log;
  EXPECT_FALSE(net::downloadToFile(longest + "x", picture_.string()));
  EXPECT_TRUE(log.contains("download: address of 300 bytes refused (at most 299)"));
  // The address is good, but the target's directory does not exist, so creating the file fails
  // before any transfer begins.
  EXPECT_FALSE(net::downloadToFile(url("/adv_96.png"), (dir_ / "no-such-dir" / "a.png").string()));
  EXPECT_EQ(log.count("cannot create a file"), 1);
  EXPECT_EQ(server_.received().size(), 1u) << "neither reached the server";
}

TEST(PictureSignature, OnlyPngAndJpegHeadsPass) {
  struct Case {
    std::string head;
    bool picture;
  };
  // Covers both accepted signatures, one cut after 6 of its 8 bytes, another picture format and an
  // empty head, which must be refused without reading a byte.
  const std::vector<Case> cases = {
      {std::string("\x89PNG\r\n\x1a\n", 8), true},
      {std::string("\xFF\xD8\xFF", 3), true},
      {std::string("\x89PNG\r\n", 6), false},  // cut inside the signature
      {"GIF89a", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.head.data());
    EXPECT_EQ(net::looksLikePicture({bytes, c.head.size()}), c.picture) << c.head;
  }
}

}  // namespace

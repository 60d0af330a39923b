/*
 * Creates the picture layer against a loopback server and checks the size of the sprite it yields
 * and the file adv_1522.png it leaves in the harness's writable directory. create() downloads
 * before it returns, so serve() must set the answer first and the result can be checked at once.
 * The file outlives each sprite, which is why a later failed download can still show a picture,
 * and why tests that want none remove it.
 */
#include "net/CXLayerUrlDownload.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "battle/logic/LoopbackServer.h"
#include "engine/testing/Harness.h"
#include "net/logic/AdvAddresses.h"

namespace {

using testing_net::LoopbackServer;

// A real PNG of w x h pixels, as the advertising server would hold it.
std::string pngOf(int w, int h, const std::string& scratchDir) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  EXPECT_NE(surface, nullptr);
  SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
  const std::string path = scratchDir + "source.png";
  EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0);
  SDL_FreeSurface(surface);
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The scratch file shares the directory with the downloaded picture, so it is removed once its
  // bytes are in memory.
  std::filesystem::remove(path);
  return bytes;
}

class CXLayerUrlDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.http().Get("/xe/ad/tindarels/adv_96.png",
                       [this](const httplib::Request&, httplib::Response& res) {
                         std::lock_guard lock(mutex_);
                         res.status = status_;
                         res.set_content(picture_, "image/png");
                       });
  }

  // Replaces the answer for the following requests; the lock is needed because the handler reads
  // both values on a server thread.
  void serve(std::string bytes, int status = 200) {
    std::lock_guard lock(mutex_);
    picture_ = std::move(bytes);
    status_ = status;
  }

  std::string pictureUrl() const { return net::makeAdvAddresses(server_.base()).pictureUrl; }

  engine::testkit::Harness harness_;
  LoopbackServer server_;
  std::mutex mutex_;
  std::string picture_;
  int status_ = 200;
};

TEST_F(CXLayerUrlDownloadTest, EachVisitShowsTheLatestWholePicture) {
  serve(pngOf(6, 4, harness_.writableDir()));
  auto first = CXLayerUrlDownload::create(pictureUrl());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->contentSize().width, 6);
  EXPECT_EQ(first->contentSize().height, 4);
  EXPECT_TRUE(std::filesystem::exists(harness_.writableDir() + "adv_1522.png"));

  // The next visit downloads again over the same file and shows the new picture.
  serve(pngOf(10, 3, harness_.writableDir()));
  auto second = CXLayerUrlDownload::create(pictureUrl());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->contentSize().width, 10);
  EXPECT_EQ(second->contentSize().height, 3);

  // A failed download keeps that picture on screen.
  serve(pngOf(2, 2, harness_.writableDir()).substr(0, 40), 404);
  auto third = CXLayerUrlDownload::create(pictureUrl());
  ASSERT_NE(third, nullptr);
  // Still the width of the second picture: the 404 answer did not overwrite the file of the
  // previous visit.
  EXPECT_EQ(third->contentSize().width, 10);
}

TEST_F(CXLayerUrlDownloadTest, NoPictureGivesNoSprite) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  const std::string png = pngOf(4, 4, harness_.writableDir());
  // The first case has whole bytes but a bad status, the second a good status but only the first
  // 30 bytes, so the status check and the decoding are each tested alone.
  for (const Case& c :
       {Case{"not found", png, 404}, Case{"a damaged picture", png.substr(0, 30), 200}}) {
    SCOPED_TRACE(c.name);
    // Without this a picture left by an earlier download would be shown and create() would not
    // return null.
    std::filesystem::remove(harness_.writableDir() + "adv_1522.png");
    serve(c.bytes, c.status);
    EXPECT_EQ(CXLayerUrlDownload::create(pictureUrl()), nullptr);
  }
}

TEST_F(CXLayerUrlDownloadTest, APictureRefusedForItsSizeIsDeletedFromTheDataFolder) {
  // 1,200 comment segments, then a frame header claiming 20000 x 20000 pixels.
  std::string jpeg("\xFF\xD8", 2);
  // The explicit lengths matter here and below, since the literals hold NUL bytes at which a plain
  // conversion would stop. This loop adds 1200 * 5 = 6000 bytes ahead of the frame header.
  for (int i = 0; i < 1200; ++i) jpeg += std::string("\xFF\xFE\x00\x03x", 5);
  jpeg += std::string("\xFF\xC0\x00\x0B\x08\x4E\x20\x4E\x20\x01\x01\x11\x00\xFF\xD9", 15);
  serve(jpeg);
  engine::LogCapture log;
  EXPECT_EQ(CXLayerUrlDownload::create(pictureUrl()), nullptr);
  // Were the refused file kept, the next visit whose download fails would find it again.
  EXPECT_FALSE(std::filesystem::exists(harness_.writableDir() + "adv_1522.png"));
  EXPECT_EQ(log.count("claims 20000 x 20000 pixels"), 1);

  // A good picture the next time is shown again.
  serve(pngOf(5, 5, harness_.writableDir()));
  auto sprite = CXLayerUrlDownload::create(pictureUrl());
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->contentSize().width, 5);
}

}  // namespace

// The advertising files as the game's more-games screen reads them: its parser for the text, its
// download for the picture.

#include "Advertising.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Png.h"
#include "ServerFixture.h"
#include "net/logic/AdvAddresses.h"
#include "net/logic/AdvData.h"
#include "net/logic/UrlDownload.h"

namespace {

using servertest::ServerTest;
using servertest::TempFolder;

struct PictureSize {
  int width = 0, height = 0;
};

// What an image loader makes of the file; nothing when it is no picture.
std::optional<PictureSize> loadPicture(const std::string& path) {
  // IMG_Load goes by the file's content and gives null for a file it can't decode, so an error
  // page saved under a .png name counts as no picture.
  SDL_Surface* surface = IMG_Load(path.c_str());
  if (surface == nullptr) return std::nullopt;
  // The size is copied out before the surface is freed; reading surface->w afterwards would touch
  // released memory.
  const PictureSize size{surface->w, surface->h};
  SDL_FreeSurface(surface);
  return size;
}

void write(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // next fetch. Opening truncates, which lets a second call replace a file.
  std::ofstream(path, std::ios::binary) << bytes;
}

class AdvertisingTest : public ServerTest {
 protected:
  void SetUp() override {}  // each test starts the server with its own folder
  ~AdvertisingTest() override {
    // The parser leaves its result in these strings instead of returning it. Clearing them keeps
    // one test's texts from satisfying the next test's checks.
    m_strIOS.clear();
    m_strAOS.clear();
    m_strText.clear();
  }

  // Fetches both files as the more-games screen does; the picture lands in `scratch`.
  std::optional<PictureSize> fetchAdvertisement(const TempFolder& scratch) {
    // Needs a running server. SetUp starts none here, so a test calls startServer before its first
    // fetch.
    const net::AdvAddresses addresses = net::makeAdvAddresses(base_);
    const engine::HttpResponse text = fetch(addresses.textUrl);
    // EXPECT, since an ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(text.statusCode, 200);
    net::OnDownloadAdvData(body(text));
    const std::string picture = scratch.file("adv_1522.png");
    if (!net::downloadToFile(addresses.pictureUrl, picture)) return std::nullopt;
    return loadPicture(picture);
  }
};

TEST_F(AdvertisingTest, TheBuiltInAdvertisementIsOneRecordAndAPictureForTheWholeArea) {
  startServer();
  TempFolder scratch;
  // Google Test allows one stdout capture at a time, so each CaptureStdout needs its
  // GetCapturedStdout before another begins.
  testing::internal::CaptureStdout();
  const std::optional<PictureSize> picture = fetchAdvertisement(scratch);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m_strIOS, "tindarels-classic");
  EXPECT_EQ(m_strAOS, "tindarels.classic");
  EXPECT_EQ(m_strText, "Tindarels Classic\nThree reels, one lever\nTouch to get it free!\n");
  ASSERT_TRUE(picture) << "a picture the game downloads and loads";
  EXPECT_EQ(picture->width, gameserver::kGeneratedPictureWidth);
  EXPECT_EQ(picture->height, gameserver::kGeneratedPictureHeight);
}

TEST_F(AdvertisingTest, AFolderReplacesEachFileItHoldsAndIsReadAfreshEachTime) {
  TempFolder ads;
  // A record is one line with the two identifiers, parted by a tab, then three lines of text. Here
  // m_strAOS becomes "first.game" and m_strText "A\nB\nC\n".
  write(ads.file("adv_96.txt"), "ios-1\tfirst.game\nA\nB\nC\n");
  startServer(ads.path().string());
  TempFolder scratch;
  testing::internal::CaptureStdout();
  std::optional<PictureSize> picture = fetchAdvertisement(scratch);
  EXPECT_EQ(m_strAOS, "first.game");
  EXPECT_EQ(m_strText, "A\nB\nC\n");
  ASSERT_TRUE(picture) << "a picture the folder lacks is the built-in one";
  EXPECT_EQ(picture->width, gameserver::kGeneratedPictureWidth);

  // Edited while the server runs.
  std::vector<std::uint8_t> red(7 * 5 * 4, 0xFF);
  write(ads.file("adv_96.png"), gameserver::encodePng(7, 5, red));
  // With two records in the file, the strings end up holding the second one, and the closing "#"
  // line adds nothing to its text.
  write(ads.file("adv_96.txt"), "ios-1\tfirst.game\nA\nB\nC\nios-2\tsecond.game\nD\nE\nF G\n#\n");
  picture = fetchAdvertisement(scratch);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m_strAOS, "second.game");
  EXPECT_EQ(m_strText, "D\nE\nF G\n");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 7);
  EXPECT_EQ(picture->height, 5);
}

TEST(Png, EncodesPicturesAnImageLoaderReadsAndRefusesMismatchedSizes) {
  TempFolder scratch;
  // Wider than one stored deflate block, to cross a block boundary.
  const int w = 200, h = 100;
  // 200 x 100 pixels of 4 bytes are 80,000 bytes, while a stored block holds at most 65,535.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  // The byte pattern shifts by 28 per pixel and by 224 per row (modulo 256), so a picture moved by
  // one pixel or one row fails the comparison below.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  write(scratch.file("big.png"), gameserver::encodePng(w, h, pixels));
  SDL_Surface* surface = IMG_Load(scratch.file("big.png").c_str());
  ASSERT_NE(surface, nullptr) << IMG_GetError();
  // The loader picks its own pixel format. RGBA32 puts the bytes in the order R, G, B, A on any
  // machine, which is the order of `pixels`.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  ASSERT_NE(rgba, nullptr);
  // Rows are stepped by pitch, as SDL may pad them beyond 200 * 4 bytes.
  const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + 57 * rgba->pitch;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(row[130 * 4 + i], pixels[(57 * w + 130) * 4 + i]) << "channel " << i;
  }
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(surface);

  // A 2 x 2 picture needs 16 bytes, so 15 are refused with an empty result. In the next case the
  // sizes agree at zero, and it is the empty picture itself that is refused.
  EXPECT_TRUE(gameserver::encodePng(2, 2, std::vector<std::uint8_t>(15)).empty());
  EXPECT_TRUE(gameserver::encodePng(0, 0, {}).empty());
}

}  // namespace

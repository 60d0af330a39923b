// Runs scripts/contact-sheet.sh against this build and checks what it writes:
// a picture of every screen state it names, each a real 720 x 1280 screen,
// and the overview with all of them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0;
  int height = 0;
  std::size_t colours = 0;  // distinct colours on a 16-pixel grid
};

Picture load(const fs::path& png) {
  Picture p;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return p;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!s) return p;
  p.width = s->w;
  p.height = s->h;
  std::set<Uint32> colours;
  for (int y = 0; y < s->h; y += 16) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; x += 16) colours.insert(row[x]);
  }
  SDL_FreeSurface(s);
  p.colours = colours.size();
  return p;
}

TEST(ContactSheet, OneCommandWritesEveryScreenAndTheOverview) {
  const fs::path out =
      fs::temp_directory_path() / ("tindarels-sheet-" + std::to_string(::getpid()));
  fs::remove_all(out);
  const std::string command = std::string("TINDARELS_BUILD='") + TINDARELS_BUILD_DIR + "' bash '" +
                              TINDARELS_SOURCE_DIR + "/scripts/contact-sheet.sh' '" + out.string() +
                              "' > '" + out.string() + ".log' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "see " << out << ".log";

  std::vector<fs::path> screens;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".png" && !e.path().filename().string().starts_with("overview"))
      screens.push_back(e.path());
  // The states a reader must find: every scene, and the popups and moments that the layout
  // has to fit.
  for (const char* name : {"lobby",
                           "lobby-options",
                           "lobby-shop",
                           "lobby-profile",
                           "lobby-exit",
                           "machine-1",
                           "machine-2",
                           "machine-3",
                           "machine-4",
                           "machine-spinning",
                           "machine-big-win",
                           "machine-lines",
                           "machine-free-spins",
                           "machine-pays",
                           "machine-pay-lines",
                           "machine-shop-buying",
                           "machine-pay-help",
                           "cards",
                           "cards-win",
                           "cards-loss",
                           "cards-retry",
                           "treasure",
                           "treasure-won",
                           "treasure-top-bet",
                           "battle-lobby",
                           "battle-machine",
                           "battle-time-over",
                           "ranking-provisional",
                           "ranking-final",
                           "more-games"})
    EXPECT_TRUE(fs::exists(out / (std::string(name) + ".png"))) << name;

  for (const fs::path& png : screens) {
    const Picture p = load(png);
    EXPECT_EQ(p.width, 720) << png;
    EXPECT_EQ(p.height, 1280) << png;
    EXPECT_GT(p.colours, 4u) << png << " is nearly one flat colour";
  }
  // Eight screens to a row, each a fifth of its size with a caption under it.
  const int rows = static_cast<int>((screens.size() + 7) / 8);
  const Picture overview = load(out / "overview.png");
  EXPECT_EQ(overview.width, 8 + 8 * (144 + 8));
  EXPECT_EQ(overview.height, 8 + rows * (256 + 22 + 8));
  EXPECT_GT(overview.colours, 50u);
  fs::remove_all(out);
  fs::remove(out.string() + ".log");
}

}  // namespace

// The treasure board's prize labels against the generated art: every prize of every bet level,
// on every machine and in both forms of the game, lies inside the opened box's light window, at
// the place and in the font the screen draws it with.
#include "bonus/TreasureScene.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "BonusSceneTest.h"
#include "bonus/logic/TreasureBoard.h"
#include "engine/BitmapFont.h"

namespace bonus_test {
namespace {

namespace fs = std::filesystem;

const fs::path kArt = TINDARELS_TEST_ASSETS;

std::optional<engine::BitmapFont> numberFont() {
  std::ifstream in(kArt / "number.fnt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  auto data = engine::parseBitmapFont(text, "number.fnt");
  if (!data) return std::nullopt;
  return engine::BitmapFont("number.fnt", std::move(*data), {});
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The opened box as RGBA bytes.
Surface openedBox() {
  Surface loaded(IMG_Load((kArt / "minigame02_boxopen.png").c_str()));
  if (!loaded) return nullptr;
  return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0));
}

// True when every pixel of the box picture under the design rectangle `r` (the box's lower left
// at `corner`) is the opaque light window the prize is printed on.
bool insideWindow(const SDL_Surface& box, engine::Vec2 corner, const engine::Rect& r) {
  const int x0 = static_cast<int>(r.x - corner.x), x1 = static_cast<int>(r.x + r.w - corner.x);
  // Picture rows run downwards from the box's top edge.
  const int y0 = box.h - static_cast<int>(r.y + r.h - corner.y);
  const int y1 = box.h - static_cast<int>(r.y - corner.y);
  if (x0 < 0 || y0 < 0 || x1 > box.w || y1 > box.h) return false;
  const auto* pixels = static_cast<const unsigned char*>(box.pixels);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = pixels + y * box.pitch + x * 4;
      if (p[3] < 255 || p[0] < 200 || p[1] < 170) return false;
    }
  }
  return true;
}

class TreasureSceneTest : public BonusSceneTest {};

TEST_F(TreasureSceneTest, EveryPrizeLabelLiesInsideTheOpenedBoxOnEveryMachineAndBet) {
  const std::optional<engine::BitmapFont> font = numberFont();
  ASSERT_TRUE(font) << "no number.fnt among the generated art";
  const Surface box = openedBox();
  ASSERT_TRUE(box) << IMG_GetError();

  for (const bool battle : {false, true}) {
    for (int machine = 1; machine <= 4; ++machine) {
      for (int bet = 0; bet < static_cast<int>(bonus::WinGolds.size()); ++bet) {
        SCOPED_TRACE(testing::Message() << (battle ? "battle" : "free play") << ", machine "
                                        << machine << ", bet level " << bet);
        restart();
        records::_filetag player = playerRecord();
        player.SymbolType = machine;
        player.betIndex = bet;
        writePlayer(player);
        if (battle) {
          records::_Battletag record = battleRecord();
          record.SymbolType = machine;
          record.Bet = bet;
          writeBattle(record);
        }
        ASSERT_TRUE(game().run(battle ? app::SceneId::MiniGameTreasureBattle
                                      : app::SceneId::MiniGameTreasure));
        game().tap(boxCentre(2, 1));

        // The opened box and the label drawn on it give the form's place for a prize.
        const engine::DrawRecord* opened = game().frame().findPicture("minigame02_boxopen.png");
        ASSERT_NE(opened, nullptr);
        const engine::DrawRecord* label = nullptr;
        for (const engine::DrawRecord& d : game().frame().draws) {
          if (d.kind == engine::DrawKind::Text && d.name == "number.fnt") label = &d;
        }
        ASSERT_NE(label, nullptr) << "the opened box shows its prize";
        for (const int prize : bonus::WinGolds[static_cast<std::size_t>(bet)]) {
          const std::string text = std::to_string(prize);
          const engine::Size size = font->measure(text, 0.f);
          const engine::Rect rect{label->position.x - label->anchor.x * size.width,
                                  label->position.y - label->anchor.y * size.height, size.width,
                                  size.height};
          EXPECT_TRUE(insideWindow(*box, opened->position, rect))
              << text << " at " << rect.x << "," << rect.y << " size " << rect.w << " x "
              << rect.h << " on the box at " << opened->position.x << "," << opened->position.y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace bonus_test

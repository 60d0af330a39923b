/*
 * Loads the generated files again and compares them with the catalogue and with two tables of
 * layout facts. verify() runs the checks one after another, and each appends a readable line to a
 * shared list instead of stopping, so one run shows every problem found. Pictures are checked for
 * size, the machine frame for its see-through openings, fonts for their metrics and the room their
 * texts need, and sounds for their length. A check that cannot load its file gives up on that file
 * alone.
 */
#include "Verify.h"

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "FontAtlas.h"

namespace assetgen {
namespace {

// Builds an owned string from up to three pieces; calls are nested where a message needs more.
std::string text(std::string_view a, std::string_view b = "", std::string_view c = "") {
  std::string s(a);
  s += b;
  s += c;
  return s;
}

// Points of the machine frame (design coordinates) that must be see-through
// (sea, coin box, reels) or opaque (panel, bars, columns beside the reels).
struct FramePoint {
  // y counts upwards from the bottom edge, as the names show: "bottom left" of the reel window is
  // 167 and "top right" 613. checkFrame() turns it into a row.
  int x, y;
  // True demands alpha 0, false alpha 255; a half-transparent pixel fails both.
  bool clear;
  std::string_view where;
};
constexpr std::array<FramePoint, 12> kFramePoints = {{
    {360, 390, true, "reel window centre"},
    {55, 167, true, "reel window, bottom left"},
    {666, 613, true, "reel window, top right"},
    {360, 975, true, "sea window centre"},
    {12, 750, true, "sea window, bottom left (coin strip)"},
    {708, 1200, true, "sea window, top right"},
    {100, 100, false, "bottom panel"},
    {360, 680, false, "middle band with the shop and lobby buttons"},
    {360, 1270, false, "top bar"},
    {25, 400, false, "column left of the reels"},
    {700, 400, false, "column right of the reels"},
    {3, 1000, false, "left edge beside the sea"},
}};

// Texts the screens print in a bitmap font, and the room they have there.
struct Fit {
  // Compared with BitmapFont::name; a row whose name matches no font is passed over without a
  // message.
  std::string_view font;
  std::string_view sample;
  float scale;
  // In pixels, after scaling; a text exactly this wide still passes.
  int room;
  std::string_view where;
};
// The odd spellings belong to the texts being measured: correcting them here alone would check a
// different width.
constexpr std::array<Fit, 11> kFits = {{
    {"yang", "Do you like to exit game for NextTime?", 1.0f, 560, "exit question panel"},
    {"yang", "Thank you very much for palying our", 1.0f, 560, "exit question panel"},
    {"yang", "You are playing in the current game.", 1.0f, 560, "leave question panel"},
    {"yang", "You can play to reel more than one Spin", 1.0f, 620,
     "spin warning, right-aligned at x 700"},
    {"yang", "Playing FreeSpin", 0.9f, 260, "free-spin notice between the buttons and the gold"},
    {"arial", "20(Free:10)", 1.1f, 235, "spin counter between the logo and x 695"},
    {"arial", "1,234,567", 1.2f, 205, "gold display 452..660"},
    {"arial", "100,000", 1.2f, 214, "coin display ending at x 270"},
    {"arial", "5x", 1.5f, 80, "award label over one 80-pixel strip cell"},
    {"arial", "09:", 1.2f, 53, "battle clock minutes at x 240..293"},
    {"number", "5000", 1.0f, 112, "prize inside an open 122-pixel box"},
}};

void checkSize(const std::string& dir, const std::string& name, int width, int height,
               std::vector<std::string>& problems) {
  SDL_Surface* s = IMG_Load((dir + "/" + name).c_str());
  if (s == nullptr) {
    problems.push_back(text(name, ": cannot be loaded: ", IMG_GetError()));
    return;
  }
  if (s->w != width || s->h != height)
    problems.push_back(
        text(name, ": size is ", std::to_string(s->w) + " x " + std::to_string(s->h)));
  SDL_FreeSurface(s);
}

// The picture, and its denser copy when it has one: the copy must be exactly its density times
// the picture's size (the game ignores a copy of any other size).
void checkPicture(const std::string& dir, const Item& item, std::vector<std::string>& problems) {
  // Sizes come from the catalogue entry, not from the file.
  const int w = item.picture->width, h = item.picture->height;
  checkSize(dir, item.name, w, h, problems);
  // A density of 1 means there is no denser copy. With k = 2 a 100 x 50 picture needs a copy of
  // 200 x 100.
  if (const int k = densityOf(item.name); k > 1)
    checkSize(dir, std::string(kDenserFolder) + item.name, k * w, k * h, problems);
}

// The folder of denser copies holds the catalogue's and nothing else.
void checkDenserFolder(const std::string& dir, std::vector<std::string>& problems) {
  // With `ec` a missing folder does not throw but gives an empty walk; copies that ought to be
  // there are reported by checkPicture().
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(dir + "/" + std::string(kDenserFolder), ec)) {
    const std::string name = entry.path().filename().string();
    if (densityOf(name) == 1)
      problems.push_back(text(kDenserFolder, name, ": not in the catalogue"));
  }
}

void checkFrame(const std::string& dir, std::vector<std::string>& problems) {
  SDL_Surface* raw = IMG_Load((dir + "/main_back.png").c_str());
  if (raw == nullptr) return;  // reported by checkPicture
  // RGBA32 puts the bytes in the order red, green, blue, alpha on every platform, so alpha is
  // always the fourth, however the file was stored.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (s == nullptr) return;
  SDL_LockSurface(s);
  for (const FramePoint& p : kFramePoints) {
    // Surface rows run down from the top: in a picture 1280 high, y = 100 is row 1179.
    const int row = s->h - 1 - p.y;
    // Rows are stepped by `pitch`, in bytes, since a row may be padded beyond width * 4.
    const auto* px = static_cast<const unsigned char*>(s->pixels) + row * s->pitch + p.x * 4;
    const int alpha = px[3];
    if (p.clear ? alpha != 0 : alpha != 255)
      problems.push_back(
          text("main_back.png: ", p.where, p.clear ? " is not transparent" : " is not opaque"));
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
}

void checkFont(const std::string& dir, const BitmapFont& font, std::vector<std::string>& problems) {
  const std::string name = text(font.name, ".fnt");
  const std::optional<FontMetrics> m = readFontMetrics(dir + "/" + name);
  if (!m) {
    problems.push_back(text(name, ": cannot be read"));
    return;
  }
  // The base is the distance from the top of the line to the baseline, so it must lie within the
  // line height.
  if (m->lineHeight <= 0 || m->base <= 0 || m->base > m->lineHeight)
    problems.push_back(text(name, ": bad line height or base"));
  // The printable ASCII range; each gap is reported by its code and the rest are still checked.
  for (int id = 32; id <= 126; ++id) {
    const auto it = m->chars.find(id);
    if (it == m->chars.end()) {
      problems.push_back(text(name, ": missing character ", std::to_string(id)));
      continue;
    }
    const FontMetrics::Char& c = it->second;
    // The far edges may touch the atlas border: x = 500 with width 12 fits an atlas 512 wide.
    if (c.x < 0 || c.y < 0 || c.x + c.width > m->scaleW || c.y + c.height > m->scaleH)
      problems.push_back(text(name, ": character outside the atlas: ", std::to_string(id)));
  }
  // Letters without descenders stand on the baseline: their dark edge ends
  // `outline` pixels below it. A wrong offset shows as dancing text.
  for (char id : std::string_view("H0xE7")) {
    const auto it = m->chars.find(id);
    // Already reported by the loop above, which covers these letters too.
    if (it == m->chars.end()) continue;
    // The glyph box includes the outline, so that is taken off to find the letter's foot: offset 6
    // + height 30 - outline 2 = 34.
    const int bottom = it->second.yoffset + it->second.height - font.outline;
    // One pixel either way is allowed.
    if (std::abs(bottom - m->base) > 1)
      problems.push_back(text(name, ": off the baseline: ", std::string(1, id)));
  }
  SDL_Surface* page = IMG_Load((dir + "/" + m->page).c_str());
  // The metrics' coordinates only hold for an atlas of the stated size. A null page is caught
  // first, before its size is read.
  if (page == nullptr || page->w != m->scaleW || page->h != m->scaleH)
    problems.push_back(text(name, ": atlas missing or of the wrong size: ", m->page));
  if (page != nullptr) SDL_FreeSurface(page);
  for (const Fit& fit : kFits) {
    if (fit.font != font.name) continue;
    // Widths are measured at scale 1 and then scaled: 200 pixels at 1.1 make 220, which fits a
    // room of 235.
    const float width = static_cast<float>(m->width(fit.sample)) * fit.scale;
    if (width > static_cast<float>(fit.room))
      problems.push_back(
          text(name, ": \"", text(fit.sample, "\" is too wide for the ", fit.where)));
  }
}

void checkSound(const std::string& dir, const Sound& sound, std::vector<std::string>& problems) {
  const std::string name = text(sound.stem, ".wav");
  SDL_AudioSpec format;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV((dir + "/" + name).c_str(), &format, &buffer, &length) == nullptr) {
    problems.push_back(text(name, ": cannot be loaded: ", SDL_GetError()));
    return;
  }
  // `length` is in bytes, and the 2 stands for 16-bit samples as writeWav() stores them: at 22050
  // Hz mono, 66150 bytes last 1.5 s.
  const float seconds =
      static_cast<float>(length) / static_cast<float>(format.freq * format.channels * 2);
  // The allowance is 2% plus 10 ms, so a sound of 1 s may be off by 0.03 s; the fixed part keeps
  // very short clicks from failing over rounding.
  if (std::fabs(seconds - sound.seconds) > 0.02f * sound.seconds + 0.01f)
    problems.push_back(text(name, ": lasts ", std::to_string(seconds) + " s"));
  // SDL allocated the buffer, so SDL must free it.
  SDL_FreeWAV(buffer);
}

}  // namespace

std::vector<std::string> verify(const std::string& dir, const std::vector<Item>& pictures) {
  std::vector<std::string> problems;
  std::set<std::string> seen;
  for (const Item& item : pictures) {
    // insert() reports false for a name already present: two entries would write the same file,
    // and one picture would be lost.
    if (!seen.insert(item.name).second) problems.push_back(text(item.name, ": named twice"));
    checkPicture(dir, item, problems);
  }
  checkDenserFolder(dir, problems);
  // Runs after the pictures, whose check already reports a frame that cannot be loaded.
  checkFrame(dir, problems);
  for (const BitmapFont& font : bitmapFonts()) checkFont(dir, font, problems);
  for (const Sound& sound : sounds()) checkSound(dir, sound, problems);
  return problems;
}

}  // namespace assetgen

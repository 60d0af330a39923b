/*
 * Sets lines of text onto a canvas with SDL_ttf. Fonts opens each combination of file, size and
 * outline once and keeps the handle for later calls, so measuring and drawing share the same
 * fonts. letter() scales its request to the canvas density, shrinks the size until the block fits,
 * then renders each line as white text whose alpha stamp() blends in the wanted colour, the edge
 * first and the fill over it. SDL_ttf must be initialised before the first font is requested.
 */
#include "Lettering.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <vector>

namespace assetgen {

// Fonts must be closed while SDL_ttf is still running, so this object has to go before TTF_Quit.
// Entries for files that failed to open are null and are passed over.
Fonts::~Fonts() {
  for (auto& [key, font] : open_)
    if (font != nullptr) TTF_CloseFont(font);
}

TTF_Font* Fonts::get(bool bold, int size, int outline) {
  return get(std::string(bold ? kBoldFile : kSansFile), size, outline);
}

// The outline is a setting of the font handle itself, so plain and outlined text of one size need
// separate handles, hence its place in the key.
TTF_Font* Fonts::get(const std::string& file, int size, int outline) {
  const auto key = std::make_tuple(file, size, outline);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(file.c_str(), size);
  if (font == nullptr) {
    std::fprintf(stderr, "assetgen: cannot open font %s: %s\n", file.c_str(), TTF_GetError());
  } else if (outline > 0) {
    TTF_SetFontOutline(font, outline);
  }
  // A failure is stored as null too, so a missing file is tried and logged once per size and
  // outline, not on each call.
  open_[key] = font;
  return font;
}

int textWidth(Fonts& fonts, std::string_view line, bool bold, int size) {
  TTF_Font* font = fonts.get(bold, size);
  if (font == nullptr) return 0;
  int w = 0;
  int h = 0;
  // SDL_ttf wants a terminated string, which a string_view does not promise.
  const std::string s(line);
  if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

namespace {

// Gives at least one line, even for empty text, and keeps empty ones: "A\n\nB" yields "A", "" and
// "B".
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Blends the coverage of an SDL_ttf surface (white text) onto the canvas in `colour`.
void stamp(Canvas& canvas, SDL_Surface* surface, int x, int y, Rgba colour) {
  if (surface == nullptr) return;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb == nullptr) return;
  SDL_LockSurface(argb);
  const auto* base = static_cast<const unsigned char*>(argb->pixels);
  for (int sy = 0; sy < argb->h; ++sy) {
    // Rows are found through the pitch, since a surface may pad them beyond its width.
    const auto* row = reinterpret_cast<const Uint32*>(base + sy * argb->pitch);
    for (int sx = 0; sx < argb->w; ++sx) {
      const float coverage = static_cast<float>((row[sx] >> 24) & 0xff) / 255.0f;
      if (coverage > 0.0f) canvas.blend(x + sx, y + sy, colour, coverage);
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
}

}  // namespace

void letter(Canvas& canvas, Fonts& fonts, std::string_view text, float x, float y, Type type,
            Align align, float maxWidth, float maxHeight) {
  // Everything below is in pixels of the canvas: a denser canvas gets the
  // same text set in a font that many times the size.
  const int k = canvas.density();
  const float kf = static_cast<float>(k);
  x *= kf;
  y *= kf;
  maxWidth *= kf;
  maxHeight *= kf;
  type.size *= k;
  type.outline *= k;
  const std::vector<std::string> lines = splitLines(text);
  int size = type.size;
  auto blockFits = [&](int s) {
    TTF_Font* font = fonts.get(type.bold, s);
    // A missing font counts as fitting, which ends the search for a size; letter() then returns
    // without drawing.
    if (font == nullptr) return true;
    const float height =
        static_cast<float>(TTF_FontLineSkip(font) * static_cast<int>(lines.size()));
    if (height > maxHeight) return false;
    for (const std::string& line : lines)
      if (static_cast<float>(textWidth(fonts, line, type.bold, s) + 2 * type.outline) > maxWidth)
        return false;
    return true;
  };
  if (!blockFits(size)) {
    // Jump close to the fitting size first: each size tried opens a font.
    int widest = 1;
    for (const std::string& line : lines)
      widest = std::max(widest, textWidth(fonts, line, type.bold, size));
    const float room = std::max(1.0f, maxWidth - 2.0f * static_cast<float>(type.outline));
    // With size 40, a widest line of 300 and room for 204, the jump lands on 27; the loop below
    // then steps down one at a time, also covering blocks that are too tall.
    size =
        std::clamp(static_cast<int>(static_cast<float>(size) * room / static_cast<float>(widest)),
                   8 * k, size);
    while (size > 8 * k && !blockFits(size)) --size;
  }
  // Small text gets an edge of at most one picture unit, so that it does not clog the letters.
  const int outline = size < 14 * k ? std::min(type.outline, k) : type.outline;

  TTF_Font* font = fonts.get(type.bold, size);
  TTF_Font* edge = outline > 0 ? fonts.get(type.bold, size, outline) : nullptr;
  if (font == nullptr) return;
  const int skip = TTF_FontLineSkip(font);
  const int ascent = TTF_FontAscent(font);
  // Centre capitals on y: a capital stands about 0.73 of the size above the baseline.
  const float capsCentre = static_cast<float>(ascent) - 0.365f * static_cast<float>(size);
  // With ascent 38 and size 40, capsCentre is 23.4; a single line at y 50 starts at 26.6, its
  // baseline falls on 64.6 and its capitals span about 35.4 to 64.6.
  const float blockTop =
      y - static_cast<float>(skip * (static_cast<int>(lines.size()) - 1)) * 0.5f - capsCentre;

  const SDL_Color white{255, 255, 255, 255};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty line draws nothing but still takes its row, because the position comes from i.
    if (lines[i].empty()) continue;
    const int w = textWidth(fonts, lines[i], type.bold, size);
    float left = x;
    if (align == Align::Centre) left = x - static_cast<float>(w) * 0.5f;
    if (align == Align::Right) left = x - static_cast<float>(w);
    const int px = static_cast<int>(std::lround(left));
    const int py =
        static_cast<int>(std::lround(blockTop + static_cast<float>(skip) * static_cast<float>(i)));
    if (edge != nullptr) {
      SDL_Surface* s = TTF_RenderUTF8_Blended(edge, lines[i].c_str(), white);
      // The outlined rendering is larger by the outline on each side, so it starts that much
      // further up and left to sit evenly round the fill.
      stamp(canvas, s, px - outline, py - outline, type.edge);
      SDL_FreeSurface(s);
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[i].c_str(), white);
    stamp(canvas, s, px, py, type.fill);
    SDL_FreeSurface(s);
  }
}

}  // namespace assetgen

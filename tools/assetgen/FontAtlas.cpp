/*
 * Turns installed TrueType faces into bitmap fonts and reads their metrics back. For each
 * printable ASCII character makeGlyph lays the white fill over a dark rim and crops the result;
 * writeBitmapFont then picks a spot for each crop, draws the atlas and writes the matching text
 * description. Glyph images and spots are parallel lists, so index i must mean the same character
 * in both. Fonts come from the caller's Fonts cache, which keeps ownership, and SDL_ttf has to be
 * initialised before a font is opened. readFontMetrics parses only the values needed to lay out
 * text.
 */
#include "FontAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace assetgen {
namespace {

constexpr int kFirst = 32;  // printable ASCII
constexpr int kLast = 126;
constexpr int kAtlasWidth = 512;
constexpr int kPadding = 2;

// One glyph as white fill over a dark edge, cropped to its visible pixels.
struct GlyphImage {
  int id = 0;
  // Stays 0 by 0 for a glyph with nothing to draw; such a glyph still gets its line in the .fnt
  // file, because the advance matters.
  Canvas picture{0, 0};
  // Offsets run from the pen position and the top of the line to the corner of the cropped
  // picture, rim included, so they can be negative.
  int xoffset = 0;
  int yoffset = 0;
  int xadvance = 0;
};

struct Bounds {
  int x0, y0, x1, y1;  // x1, y1 exclusive; empty when x1 <= x0
};

// Starts with inverted bounds, so the first visible pixel sets all four sides and a surface
// without one stays empty. A single pixel at (3, 5) gives 3, 5, 4, 6. The surface must be
// ARGB8888, since alpha is read from the top byte.
Bounds alphaBounds(SDL_Surface* s) {
  Bounds b{s->w, s->h, 0, 0};
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // The pitch counts bytes and may exceed four times the width, so the row is found in bytes
    // before the cast.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) +
                                                      y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if (((row[x] >> 24) & 0xff) != 0) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  }
  SDL_UnlockSurface(s);
  return b;
}

// Converts to ARGB8888 because alphaBounds and coverage read alpha from the top byte. The caller
// frees the result, which is null when either step fails.
SDL_Surface* renderGlyph(TTF_Font* font, int id) {
  SDL_Surface* raw =
      TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(id), SDL_Color{255, 255, 255, 255});
  if (raw == nullptr) return nullptr;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  return argb;
}

// Positions outside the surface count as empty, which lets makeGlyph probe the smaller body at
// negative coordinates. The caller holds the lock.
float coverage(SDL_Surface* s, int x, int y) {
  if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  const auto* row =
      reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) + y * s->pitch);
  return static_cast<float>((row[x] >> 24) & 0xff) / 255.0f;
}

std::optional<GlyphImage> makeGlyph(TTF_Font* fill, TTF_Font* edge, int outline, int id) {
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(fill, static_cast<Uint32>(id), &minx, &maxx, &miny, &maxy, &advance) != 0)
    return std::nullopt;
  GlyphImage g;
  g.id = id;
  // The advance comes from the font without outline, so a rim does not widen the spacing of the
  // text.
  g.xadvance = advance;
  if (maxx <= minx || maxy <= miny) return g;  // a space: advance only

  SDL_Surface* body = renderGlyph(fill, id);
  SDL_Surface* rim = edge != nullptr ? renderGlyph(edge, id) : nullptr;
  if (body == nullptr) return std::nullopt;
  // The rim is the larger surface, so it sets the canvas size when there is one.
  const int w = rim != nullptr ? rim->w : body->w;
  const int h = rim != nullptr ? rim->h : body->h;
  const int k = rim != nullptr ? outline : 0;  // the fill sits k pixels in from the rim's corner

  SDL_LockSurface(body);
  if (rim != nullptr) SDL_LockSurface(rim);
  Canvas whole(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The rim goes down first; the fill then covers its middle and leaves dark only around the
      // letter.
      if (rim != nullptr) whole.blend(x, y, kInk, coverage(rim, x, y));
      whole.blend(x, y, kWhite, coverage(body, x - k, y - k));
    }
  if (rim != nullptr) SDL_UnlockSurface(rim);
  SDL_UnlockSurface(body);

  // Place the crop by the glyph's own metrics: the body's visible left edge is
  // minx from the pen, its visible top is (ascent - maxy) below the line top.
  const Bounds inBody = alphaBounds(body);
  // These bounds are in canvas coordinates and include the rim, while inBody is in body
  // coordinates and needs k added to compare.
  Bounds all{w, h, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (whole.at(x, y).a > 0.0f) {
        all.x0 = std::min(all.x0, x);
        all.y0 = std::min(all.y0, y);
        all.x1 = std::max(all.x1, x + 1);
        all.y1 = std::max(all.y1, y + 1);
      }
  if (rim != nullptr) SDL_FreeSurface(rim);
  SDL_FreeSurface(body);
  if (all.x1 <= all.x0 || inBody.x1 <= inBody.x0) return g;

  g.picture = Canvas(all.x1 - all.x0, all.y1 - all.y0);
  g.picture.draw(whole, -all.x0, -all.y0);
  // With minx 1, inBody.x0 1, k 2 and all.x0 1, the fill starts 2 columns into the crop, so
  // xoffset is 1 - 2 = -1 and the rim reaches left of the pen. The next line does the same from
  // the line top.
  g.xoffset = minx - (inBody.x0 + k - all.x0);
  g.yoffset = (TTF_FontAscent(fill) - maxy) - (inBody.y0 + k - all.y0);
  return g;
}

}  // namespace

// Renders and packs everything before writing. The atlas is saved first, so a failed PNG leaves no
// new .fnt pointing at it.
std::vector<std::string> writeBitmapFont(const BitmapFont& font, const std::string& dir,
                                         Fonts& fonts) {
  // The narrow face wins over the bold flag.
  const std::string face = font.narrow ? kNarrowBoldFile : font.bold ? kBoldFile : kSansFile;
  TTF_Font* fill = fonts.get(face, font.size);
  TTF_Font* edge = font.outline > 0 ? fonts.get(face, font.size, font.outline) : nullptr;
  // A null edge is normal for outline 0 and a failure only when an outline was asked for.
  if (fill == nullptr || (font.outline > 0 && edge == nullptr)) return {};

  std::vector<GlyphImage> glyphs;
  for (int id = kFirst; id <= kLast; ++id) {
    std::optional<GlyphImage> g = makeGlyph(fill, edge, font.outline, id);
    // One glyph that cannot be made gives up the whole font, so an atlas never lacks a character
    // of the range.
    if (!g) {
      std::fprintf(stderr, "assetgen: %s has no glyph %d\n", std::string(font.name).c_str(), id);
      return {};
    }
    glyphs.push_back(std::move(*g));
  }

  // Shelf packing, left to right, rows as tall as their tallest glyph.
  struct Spot {
    int x, y;
  };
  std::vector<Spot> spots;
  int x = kPadding, y = kPadding, shelf = 0;
  for (const GlyphImage& g : glyphs) {
    const int gw = g.picture.width();
    // The right margin counts too: at x 490 a glyph 20 wide ends at 512 with its padding and fits,
    // at 491 it moves to the next shelf.
    if (x + gw + kPadding > kAtlasWidth) {
      x = kPadding;
      y += shelf + kPadding;
      shelf = 0;
    }
    spots.push_back({x, y});
    x += gw + kPadding;
    shelf = std::max(shelf, g.picture.height());
  }
  // Doubling keeps the height a power of two; 130 rows needed give 256.
  int atlasHeight = 64;
  while (atlasHeight < y + shelf + kPadding) atlasHeight *= 2;

  Canvas atlas(kAtlasWidth, atlasHeight);
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    atlas.draw(glyphs[i].picture, spots[i].x, spots[i].y);

  const std::string name(font.name);
  // The page is named without its folder, so the .fnt and its atlas can be moved together.
  const std::string page = name + "_0.png";
  if (!atlas.savePng(dir + "/" + page)) return {};

  std::ostringstream out;
  out << "info face=\""
      << (font.narrow ? "Liberation Sans Narrow Bold"
          : font.bold ? "DejaVu Sans Bold"
                      : "DejaVu Sans")
      << "\" size=" << font.size << " bold=" << (font.bold ? 1 : 0)
      << " italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1"
      << " padding=0,0,0,0 spacing=" << kPadding << "," << kPadding << " outline=" << font.outline
      << "\n";
  out << "common lineHeight=" << TTF_FontLineSkip(fill) << " base=" << TTF_FontAscent(fill)
      << " scaleW=" << kAtlasWidth << " scaleH=" << atlasHeight << " pages=1 packed=0\n";
  out << "page id=0 file=\"" << page << "\"\n";
  out << "chars count=" << glyphs.size() << "\n";
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphImage& g = glyphs[i];
    out << "char id=" << g.id << " x=" << spots[i].x << " y=" << spots[i].y
        << " width=" << g.picture.width() << " height=" << g.picture.height()
        << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset << " xadvance=" << g.xadvance
        << " page=0 chnl=15\n";
  }
  const std::string fnt = name + ".fnt";
  std::ofstream file(dir + "/" + fnt);
  file << out.str();
  if (!file) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", fnt.c_str());
    return {};
  }
  return {fnt, page};
}

// The cast keeps bytes above 127 from becoming negative ids. Characters the font lacks add
// nothing.
int FontMetrics::width(std::string_view text) const {
  int w = 0;
  for (char ch : text) {
    auto it = chars.find(static_cast<unsigned char>(ch));
    if (it != chars.end()) w += it->second.xadvance;
  }
  return w;
}

namespace {

// Value of key=number in a line of "key=value" pairs; -1 when absent.
int field(const std::string& line, const std::string& key) {
  // The leading space makes a key match from its start, not as the tail of a longer one. A stored
  // value of -1, possible for an offset, looks the same as an absent key.
  const std::string needle = " " + key + "=";
  const std::size_t at = line.find(needle);
  if (at == std::string::npos) return -1;
  return std::atoi(line.c_str() + at + needle.size());
}

}  // namespace

// Empty only when the file cannot be opened; lines missing from the file leave the defaults.
std::optional<FontMetrics> readFontMetrics(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  FontMetrics m;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("common ", 0) == 0) {
      m.lineHeight = field(line, "lineHeight");
      m.base = field(line, "base");
      m.scaleW = field(line, "scaleW");
      m.scaleH = field(line, "scaleH");
    } else if (line.rfind("page ", 0) == 0) {
      const std::size_t q = line.find("file=\"");
      if (q != std::string::npos) {
        const std::size_t end = line.find('"', q + 6);
        m.page = line.substr(q + 6, end - q - 6);
      }
    } else if (line.rfind("char ", 0) == 0) {
      // The prefix with its space passes over the "chars count" line. The values must stay in the
      // order of Char's fields, and a repeated id keeps the last line.
      m.chars[field(line, "id")] = {field(line, "x"),       field(line, "y"),
                                    field(line, "width"),   field(line, "height"),
                                    field(line, "xoffset"), field(line, "yoffset"),
                                    field(line, "xadvance")};
    }
  }
  return m;
}

}  // namespace assetgen

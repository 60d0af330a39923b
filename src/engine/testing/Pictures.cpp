/*
 * Makes throwaway test files: a temporary directory that deletes itself, PNG pictures, and a
 * bitmap font built on them. Every picture goes through writePicture, which asks a callback for
 * each pixel; the font writes its page picture first and then the text file that describes it. The
 * writers report failure by returning false.
 */
#include "engine/testing/Pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace engine::testkit {

TempDir::TempDir() {
  char pattern[] = "/tmp/tindarels-test-XXXXXX";
  if (mkdtemp(pattern)) path_ = std::string(pattern) + "/";
}

TempDir::~TempDir() {
  // The path stays empty when mkdtemp failed, and then there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool writePicture(const std::string& path, int width, int height,
                  const std::function<Color4B(int x, int y)>& colour) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by pitch, not width * 4, because SDL may pad them. RGBA32 means bytes in
    // the order r, g, b, a on any endianness.
    auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < width; ++x) {
      const Color4B c = colour(x, y);
      row[x * 4 + 0] = c.r;
      row[x * 4 + 1] = c.g;
      row[x * 4 + 2] = c.b;
      row[x * 4 + 3] = c.a;
    }
  }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

bool writeSolidPicture(const std::string& path, int width, int height, Color4B colour) {
  return writePicture(path, width, height, [colour](int, int) { return colour; });
}

bool writeBitmapFont(const std::string& dir, const std::string& name, int glyphWidth,
                     int lineHeight) {
  constexpr std::string_view kGlyphs = "0123456789,x ";
  // With glyphWidth 10 the advance is 12, so the 13 glyphs need a page 156 wide, and 'x' (index
  // 11) starts at 132.
  const int advance = glyphWidth + 2;
  const int pageWidth = advance * static_cast<int>(kGlyphs.size());
  if (!writeSolidPicture(dir + name + ".png", pageWidth, lineHeight, {255, 255, 255, 255})) {
    return false;
  }
  std::ofstream out(dir + name + ".fnt");
  out << "info face=\"Test\" size=" << lineHeight << " bold=0\n";
  out << "common lineHeight=" << lineHeight << " base=" << lineHeight - 4 << " scaleW=" << pageWidth
      << " scaleH=" << lineHeight << " pages=1\n";
  out << "page id=0 file=\"" << name << ".png\"\n";
  out << "chars count=" << kGlyphs.size() << "\n";
  for (std::size_t i = 0; i < kGlyphs.size(); ++i) {
    // The space has an empty box but keeps the full advance, so it still moves the pen.
    const bool space = kGlyphs[i] == ' ';
    out << "char id=" << static_cast<int>(kGlyphs[i]) << " x=" << static_cast<int>(i) * advance
        << " y=0 width=" << (space ? 0 : glyphWidth) << " height=" << (space ? 0 : lineHeight)
        << " xoffset=0 yoffset=0 xadvance=" << advance << " page=0 chnl=15\n";
  }
  return static_cast<bool>(out);
}

}  // namespace engine::testkit

// Placeholder-art generator: writes every picture, bitmap font and sound the
// game names into OUTPUT_DIR, then MANIFEST.txt listing each file written,
// one per line. Exits non-zero when a file could not be written or fails the
// read-back checks, so a broken asset stops the build.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Advertising.h"
#include "Catalogue.h"
#include "FontAtlas.h"
#include "Lettering.h"
#include "Painters.h"
#include "Synth.h"
#include "Verify.h"

namespace {

using namespace assetgen;

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The edit box of the profile names this font file; a copy of DejaVu Sans
// stands in for it.
constexpr const char* kEditBoxFont = "fonts/Paint Boy.ttf";

bool savePicture(const Canvas& picture, const std::string& dir, const Item& item,
                 std::string_view folder = "") {
  const std::string path = dir + "/" + std::string(folder) + item.name;
  // The sea frames are loaded again at every frame of the game: keep them small.
  const int quality = item.picture->look == Look::Sea ? 80 : 90;
  return endsWith(item.name, ".jpg") ? picture.saveJpg(path, quality) : picture.savePng(path);
}

// Makes the folder of the denser copies, holding none but the catalogue's:
// a copy left from an earlier catalogue would be paired with a picture that
// no longer has one.
bool prepareDenserFolder(const std::string& dir) {
  const std::filesystem::path folder = dir + "/" + std::string(kDenserFolder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && densityOf(name) == 1) std::filesystem::remove(entry.path(), ec);
  }
  return true;
}

bool generate(const std::string& dir, std::vector<std::string>& written) {
  Fonts fonts;
  const std::vector<Item> items = expandPictures();
  std::vector<char> saved(items.size(), 0);
  // Per item: 1 when its denser copy was written, 0 when it has none or it failed.
  std::vector<char> denserSaved(items.size(), 0);
  bool ok = prepareDenserFolder(dir);

  // The sea frames and the sounds need no text, so a second thread makes
  // them while this one paints everything that uses SDL_ttf (which is not
  // thread-safe). Each thread writes its own slots of `saved`.
  std::vector<char> soundSaved(sounds().size(), 0);
  {
    std::jthread worker([&] {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].picture->look != Look::Sea) continue;
        Canvas sea(items[i].picture->width, items[i].picture->height);
        paintSea(sea, items[i].number);
        saved[i] = savePicture(sea, dir, items[i]);
      }
      for (std::size_t i = 0; i < sounds().size(); ++i) {
        const Sound& sound = sounds()[i];
        soundSaved[i] = writeWav(dir + "/" + std::string(sound.stem) + ".wav", synthesise(sound));
      }
    });
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].picture->look == Look::Sea) continue;
      saved[i] = savePicture(paint(items[i], fonts), dir, items[i]);
      if (const int density = densityOf(items[i].name); density > 1) {
        denserSaved[i] = savePicture(paint(items[i], fonts, density), dir, items[i], kDenserFolder);
        ok = ok && denserSaved[i];
      }
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (saved[i]) written.push_back(items[i].name);
    if (denserSaved[i]) written.push_back(std::string(kDenserFolder) + items[i].name);
    ok = ok && saved[i];
  }

  for (const BitmapFont& font : bitmapFonts()) {
    const std::vector<std::string> files = writeBitmapFont(font, dir, fonts);
    if (files.empty()) ok = false;
    written.insert(written.end(), files.begin(), files.end());
  }
  for (std::size_t i = 0; i < sounds().size(); ++i) {
    if (soundSaved[i]) written.push_back(std::string(sounds()[i].stem) + ".wav");
    ok = ok && soundSaved[i];
  }
  // The text that goes with the advertising picture, so that a server serving this folder finds
  // both files: the server's own built-in text.
  {
    const std::string name(gameserver::kAdvertisingTextFile);
    std::ofstream text(dir + "/" + name, std::ios::binary);
    text << gameserver::kBuiltInAdvertisingText;
    if (text.flush()) {
      written.push_back(name);
    } else {
      std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
      ok = false;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(dir + "/fonts", ec);
  std::filesystem::copy_file(kSansFile, dir + "/" + kEditBoxFont,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot copy %s: %s\n", kEditBoxFont, ec.message().c_str());
    ok = false;
  } else {
    written.emplace_back(kEditBoxFont);
  }

  for (const std::string& problem : verify(dir, items)) {
    std::fprintf(stderr, "assetgen: check failed: %s\n", problem.c_str());
    ok = false;
  }
  return ok;
}

bool writeManifest(const std::string& dir, const std::vector<std::string>& written) {
  std::ofstream out(dir + "/MANIFEST.txt");
  for (const std::string& name : written) out << name << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "assetgen: cannot start SDL_ttf: %s\n", TTF_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  std::vector<std::string> written;
  bool ok = generate(dir, written);
  ok = writeManifest(dir, written) && ok;

  IMG_Quit();
  TTF_Quit();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "assetgen: %zu files in %s in %.1f s%s\n", written.size(), dir.c_str(),
               seconds, ok ? "" : " (with errors)");
  return ok ? 0 : 1;
}

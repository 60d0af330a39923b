/*
 * Turns text into textures and keeps them for reuse, and loads bitmap fonts once by name. render
 * picks a face by requested font and size, looks the text up in that face's cache, and rasterises
 * it only on a miss. All faces share one capacity and one use counter, so the least recently used
 * text goes first, whichever font it belongs to. Failures are remembered as well as successes,
 * which keeps missing fonts and unrenderable texts from being retried and logged every frame.
 */
#include "engine/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/TextureCache.h"
#include "engine/Utf8.h"
#include "engine/backend/RenderDevice.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// One row of the two tables below: a requested font name and the file that stands in for it.
struct SystemFont {
  std::string_view name;
  std::string_view file;
};

// Names are compared without regard to case.
constexpr std::array<SystemFont, 16> kSystemFonts{{
    {"Arial", "DejaVuSans.ttf"},
    {"Arial Bold", "DejaVuSans-Bold.ttf"},
    {"Arial-BoldMT", "DejaVuSans-Bold.ttf"},
    {"Helvetica", "DejaVuSans.ttf"},
    {"Helvetica Bold", "DejaVuSans-Bold.ttf"},
    {"Helvetica-Bold", "DejaVuSans-Bold.ttf"},
    {"Verdana", "DejaVuSans.ttf"},
    {"Marker Felt", "DejaVuSans-BoldOblique.ttf"},
    {"Thonburi", "DejaVuSans.ttf"},
    {"Georgia", "DejaVuSerif.ttf"},
    {"Times New Roman", "DejaVuSerif.ttf"},
    {"Times", "DejaVuSerif.ttf"},
    {"Courier", "DejaVuSansMono.ttf"},
    {"Courier New", "DejaVuSansMono.ttf"},
    {"DejaVu Sans", "DejaVuSans.ttf"},
    {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
}};
// The last resort for unknown names, missing font files and files that fail to open.
constexpr std::string_view kDefaultFontFile = "DejaVuSans.ttf";

// Fonts with the widths of the common system fonts (fonts-liberation), used
// before the DejaVu ones when installed: text laid out for those fonts then
// fits the room it was given (DejaVu Sans is about a tenth wider than Arial).
constexpr std::string_view kMetricFontDir = "/usr/share/fonts/truetype/liberation/";
// Consulted only for names that kSystemFonts also lists, so a new name here needs a row there too.
constexpr std::array<SystemFont, 11> kMetricFonts{{
    {"Arial", "LiberationSans-Regular.ttf"},
    {"Arial Bold", "LiberationSans-Bold.ttf"},
    {"Arial-BoldMT", "LiberationSans-Bold.ttf"},
    {"Helvetica", "LiberationSans-Regular.ttf"},
    {"Helvetica Bold", "LiberationSans-Bold.ttf"},
    {"Helvetica-Bold", "LiberationSans-Bold.ttf"},
    {"Times New Roman", "LiberationSerif-Regular.ttf"},
    {"Times", "LiberationSerif-Regular.ttf"},
    {"Courier", "LiberationMono-Regular.ttf"},
    {"Courier New", "LiberationMono-Regular.ttf"},
    {"Georgia", "LiberationSerif-Regular.ttf"},
}};

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter too: std::tolower is undefined for negative char values, which UTF-8 bytes can be.
bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  // The length test keeps the substr offset from wrapping below zero.
  return s.size() >= suffix.size() && equalNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool isFontFileName(std::string_view name) {
  return endsWithNoCase(name, ".ttf") || endsWithNoCase(name, ".otf") ||
         endsWithNoCase(name, ".ttc");
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports an unreadable path as false instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

// Keeps the slash, so a file name can be appended directly: "fonts/a.fnt" gives "fonts/", and a
// bare name gives an empty string.
std::string dirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// An empty result means the name is unknown. The view refers to a string literal, so it stays
// valid.
std::string_view systemFontFile(std::string_view name) {
  for (const SystemFont& f : kSystemFonts) {
    if (equalNoCase(f.name, name)) return f.file;
  }
  return {};
}

// Hashes a view, so render can look a text up without first copying it into a string.
std::size_t TextSystem::KeyHash::operator()(const KeyView& k) const noexcept {
  std::size_t h = std::hash<std::string_view>{}(k.text);
  h ^= static_cast<std::size_t>(k.wrap) * 0x9E3779B97F4A7C15ull + static_cast<std::size_t>(k.align);
  return h;
}

TextSystem::TextSystem(RenderDevice& device, TextureCache& textures, std::string_view assetsDir,
                       std::string systemFontDir, std::size_t capacity)
    : device_(device),
      textures_(textures),
      assets_(AssetPaths::fromList(assetsDir)),
      systemFontDir_(std::move(systemFontDir)),
      capacity_(std::max<std::size_t>(capacity, 1)) {
  // Paths are built by plain concatenation, so a directory needs its closing slash; an empty one
  // stays empty.
  if (!systemFontDir_.empty() && systemFontDir_.back() != '/') systemFontDir_ += '/';
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) logError("text: the font engine failed to start: %s", TTF_GetError());
}

TextSystem::~TextSystem() {
  // The order matters: cached textures go first, then the fonts, and TTF_Quit last, because a font
  // must not be closed after the library has shut down.
  for (auto& f : faces_) {
    f->cache.clear();
    if (f->font) TTF_CloseFont(f->font);
  }
  faces_.clear();
  if (ttfReady_) TTF_Quit();
}

// Chooses a path in steps: a font file name is looked for among the assets; a known system name
// tries the metric fonts, then its own table entry; anything else gets the default. The system
// directory's files are not checked here, as face handles a failed open.
std::string TextSystem::resolveFont(std::string_view font) {
  auto logOnce = [&](const char* what) {
    // Keyed by the requested name and shared with face, so a font used at several sizes is
    // reported once.
    if (loggedFonts_.find(font) != loggedFonts_.end()) return;
    logWarning("font %.*s: %s, using %.*s", static_cast<int>(font.size()), font.data(), what,
               static_cast<int>(kDefaultFontFile.size()), kDefaultFontFile.data());
    loggedFonts_.emplace(std::string(font), true);
  };
  if (isFontFileName(font)) {
    std::string path = assets_.locate(font);
    if (fileExists(path)) return path;
    logOnce("missing font file");
  } else if (const std::string_view file = systemFontFile(font); !file.empty()) {
    for (const SystemFont& metric : kMetricFonts) {
      if (!equalNoCase(metric.name, font)) continue;
      std::string path = std::string(kMetricFontDir) + std::string(metric.file);
      if (fileExists(path)) return path;
    }
    return systemFontDir_ + std::string(file);
  } else {
    logOnce("unknown system font");
  }
  return systemFontDir_ + std::string(kDefaultFontFile);
}

// Finds or opens the font for one request and size. The request is compared exactly, so "arial"
// and "Arial" get separate faces although both resolve to the same file.
TextSystem::Face& TextSystem::face(std::string_view font, int size) {
  for (auto& f : faces_) {
    if (f->size == size && f->request == font) return *f;
  }
  auto f = std::make_unique<Face>();
  f->request = std::string(font);
  f->size = size;
  if (ttfReady_) {
    const std::string path = resolveFont(font);
    f->font = TTF_OpenFont(path.c_str(), size);
    if (!f->font) {
      // A damaged font file falls back like a missing one.
      const std::string fallback = systemFontDir_ + std::string(kDefaultFontFile);
      if (loggedFonts_.find(font) == loggedFonts_.end()) {
        logWarning("font %s: cannot open %s (%s), using %s", f->request.c_str(), path.c_str(),
                   TTF_GetError(), fallback.c_str());
        loggedFonts_.emplace(f->request, true);
      }
      // When the default itself has just failed, opening it again would be pointless.
      if (path != fallback) f->font = TTF_OpenFont(fallback.c_str(), size);
    }
  }
  // Stored even without a font, so the failed open is not repeated. Faces are held by pointer, so
  // references handed out earlier survive the vector's growth.
  faces_.push_back(std::move(f));
  return *faces_.back();
}

// Scans every entry of every face for the smallest lastUse; the cost is paid only when a new text
// meets a full cache.
void TextSystem::evictOne() {
  Face* oldestFace = nullptr;
  decltype(Face::cache)::iterator oldestEntry;
  std::uint64_t oldest = UINT64_MAX;
  for (auto& f : faces_) {
    for (auto it = f->cache.begin(); it != f->cache.end(); ++it) {
      if (it->second.lastUse < oldest) {
        oldest = it->second.lastUse;
        oldestFace = f.get();
        oldestEntry = it;
      }
    }
  }
  if (!oldestFace) {
    // Nothing was found, so the count is set to match; otherwise the loop in render, which waits
    // for it to fall, would never end.
    entries_ = 0;
    return;
  }
  oldestFace->cache.erase(oldestEntry);
  --entries_;
  ++stats_.evictions;
}

TextSystem::Rendered TextSystem::render(std::string_view font, float size, std::string_view text,
                                        float wrapWidth, TextAlign align) {
  // Sizes are whole points: 17.5 rounds to 18, and anything below 1 becomes 1.
  const int pt = std::clamp(static_cast<int>(std::lround(size)), 1, kMaxFontSize);
  Face& f = face(font, pt);
  // The flag separates having no usable font (true) from having nothing to show (false); both come
  // with a null texture.
  if (!f.font) return {nullptr, true};
  if (text.empty()) return {nullptr, false};
  const bool multiline = text.find('\n') != std::string_view::npos;
  // Zero stands for no width limit. A positive width below 1 is raised to 1, so that truncation
  // cannot turn it into that zero.
  const int wrap =
      wrapWidth > 0.f ? static_cast<int>(std::clamp(wrapWidth, 1.f, float{kMaxTextExtent})) : 0;
  // A line break also needs the wrapped renderer, which with a width of 0 breaks only at newlines.
  const bool wrapped = wrap > 0 || multiline;
  // Alignment has no effect on a single unwrapped line, so it is stored as Left: the same word
  // asked for centred and right-aligned shares one texture.
  const KeyView view{text, wrap, wrapped ? align : TextAlign::Left};
  ++tick_;
  if (auto it = f.cache.find(view); it != f.cache.end()) {
    it->second.lastUse = tick_;
    ++stats_.hits;
    // A null texture in an entry marks a text that failed before; it counts as a hit and is not
    // tried again.
    return {it->second.texture ? &it->second.texture : nullptr, false};
  }

  // What is rendered: the text, cut to what a texture can hold.
  std::string shown(utf8::prefix(text, kMaxTextCharacters));
  if (!wrapped) {
    int extent = 0, count = 0;
    // Asks how many characters fit into the widest texture. If fewer than the text has, the tail
    // is dropped before rasterising.
    if (TTF_MeasureUTF8(f.font, shown.c_str(), kMaxTextExtent, &extent, &count) == 0 &&
        count >= 0 && static_cast<std::size_t>(count) < utf8::length(shown)) {
      // The count is in characters and resize wants bytes, so prefix converts it and no multi-byte
      // character is split.
      shown.resize(utf8::prefix(shown, static_cast<std::size_t>(count)).size());
    }
  }
  // Rendered in white, so one cached texture can serve any tint.
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  if (wrapped) {
    TTF_SetFontWrappedAlign(f.font, view.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                    : view.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                     : TTF_WRAPPED_ALIGN_LEFT);
    surface =
        TTF_RenderUTF8_Blended_Wrapped(f.font, shown.c_str(), white, static_cast<Uint32>(wrap));
  } else {
    surface = TTF_RenderUTF8_Blended(f.font, shown.c_str(), white);
  }
  ++stats_.rasterised;
  TexturePtr texture;
  if (surface) {
    // Lines wrapped past the tallest texture keep their top.
    SDL_Surface* top = surface;
    // The smaller surface borrows the pixels of the full one and keeps its pitch, so rows still
    // start in the right place; nothing is copied.
    if (surface->w > kMaxTextExtent || surface->h > kMaxTextExtent) {
      top = SDL_CreateRGBSurfaceWithFormatFrom(
          surface->pixels, std::min(surface->w, kMaxTextExtent),
          std::min(surface->h, kMaxTextExtent), surface->format->BitsPerPixel, surface->pitch,
          surface->format->format);
    }
    if (top) texture = device_.createTexture(top, shown, Texture::Kind::Text);
    // The borrowing surface is freed before the one that owns the pixels.
    if (top != surface) SDL_FreeSurface(top);
    SDL_FreeSurface(surface);
    if (top != surface || shown.size() < text.size()) {
      logWarning("text: \"%.40s...\" (%zu bytes) cut to the %d x %d pixels a texture holds",
                 shown.c_str(), text.size(), kMaxTextExtent, kMaxTextExtent);
    }
  } else {
    logWarning("text: cannot render \"%.200s\": %s", shown.c_str(), TTF_GetError());
  }
  // A text that cannot be rendered is remembered too: it is not tried (and
  // logged) again every frame.
  while (entries_ >= capacity_) evictOne();
  // Room was made first, so the new entry cannot be the one evicted. The key holds the whole text,
  // not the cut one, so that the next lookup with the same text finds it.
  auto [it, inserted] = f.cache.emplace(Key{std::string(text), view.wrap, view.align},
                                        Entry{std::move(texture), tick_});
  if (inserted) ++entries_;
  // The pointer leads into the cache entry, which a later render may evict, so it should not be
  // kept across calls.
  return {it->second.texture ? &it->second.texture : nullptr, false};
}

// Returns null when the font cannot be used. That result is stored too, so the file is read and
// reported only once; the object belongs to this map.
const BitmapFont* TextSystem::bitmapFont(std::string_view fnt) {
  if (auto it = bitmapFonts_.find(fnt); it != bitmapFonts_.end()) return it->second.get();
  std::string name(fnt);
  const std::string path = assets_.locate(name);
  std::unique_ptr<BitmapFont> font;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    logWarning("missing bitmap font: %s (drawn with a TTF font instead)", name.c_str());
  } else {
    std::ostringstream text;
    text << in.rdbuf();
    if (auto data = parseBitmapFont(text.str(), name)) {
      std::vector<TexturePtr> pages;
      bool ok = true;
      for (const std::string& page : data->pageFiles) {
        // Page names are relative to the .fnt file, so its directory is put in front.
        TexturePtr t = textures_.addImage(dirOf(path) + page);
        // One missing page rejects the whole font, since some of its glyphs would have no picture.
        if (t->isPlaceholder()) ok = false;
        pages.push_back(std::move(t));
      }
      if (ok) {
        font = std::make_unique<BitmapFont>(name, std::move(*data), std::move(pages));
      } else {
        logWarning("bitmap font %s: page picture missing (drawn with a TTF font instead)",
                   name.c_str());
      }
    }
  }
  return bitmapFonts_.emplace(std::move(name), std::move(font)).first->second.get();
}

TextStats TextSystem::stats() const {
  TextStats s = stats_;
  // The live count is kept apart from the running totals and filled in only for the copy.
  s.entries = entries_;
  return s;
}

}  // namespace engine

#include "engine/TextureCache.h"

#include <SDL_image.h>

#include <cstdint>
#include <fstream>
#include <optional>

#include "engine/backend/RenderDevice.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

constexpr int kPlaceholderSize = 64;

// Pictures wider or taller than this are refused before they are decoded: a
// damaged or hostile file (a downloaded advertisement, say) can claim a size
// whose pixels would take gigabytes, and no renderer takes such a texture.
constexpr std::uint32_t kMaxPictureExtent = 8192;

// Larger picture files are refused unread: no picture of the game comes near.
constexpr std::size_t kMaxPictureFile = 64u << 20;

enum class Format { Png, Jpeg };

struct Header {
  Format format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

// The format and size a PNG or JPEG file's header gives, read as its decoder
// reads them: a PNG's first chunk, which must be its header; a JPEG's first
// frame header, after every segment before it however many there are.
// Nothing when the file is neither, or its header cannot be read whole.
std::optional<Header> readHeader(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    if (b.substr(12, 4) != "IHDR") return std::nullopt;
    return Header{Format::Png, bigEndian(b, 16, 4), bigEndian(b, 20, 4)};
  }
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF ||
      static_cast<unsigned char>(b[1]) != 0xD8) {
    return std::nullopt;
  }
  std::size_t at = 2;
  while (at < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    while (at < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) ++at;  // fill bytes
    if (at >= b.size()) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(b[at++]);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) {
      return std::nullopt;  // a second start, the end or the pixels before any frame header
    }
    if (at + 2 > b.size()) return std::nullopt;
    const std::uint32_t length = bigEndian(b, at, 2);
    if (length < 2) return std::nullopt;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 7 > b.size()) return std::nullopt;
      return Header{Format::Jpeg, bigEndian(b, at + 5, 2), bigEndian(b, at + 3, 2)};
    }
    at += length;
  }
  return std::nullopt;
}

// The file's bytes; nothing when it cannot be read or is too large a file.
std::optional<std::string> readFile(const std::string& path, bool& tooLarge) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  if (static_cast<std::uint64_t>(size) > kMaxPictureFile) {
    tooLarge = true;
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

TexturePtr makePlaceholder(RenderDevice& device) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPlaceholderSize, kPlaceholderSize, 32,
                                                  SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 90, 0, 90, 255));
  const SDL_Rect inner{4, 4, kPlaceholderSize - 8, kPlaceholderSize - 8};
  SDL_FillRect(s, &inner, SDL_MapRGBA(s->format, 255, 0, 255, 255));
  TexturePtr t = device.createTexture(s, "<missing>", Texture::Kind::Placeholder);
  SDL_FreeSurface(s);
  return t;
}

}  // namespace

TextureCache::TextureCache(RenderDevice& device, std::string_view assetsDir)
    : device_(device),
      assets_(AssetPaths::fromList(assetsDir)),
      assetsDir_(assets_.list()),
      placeholder_(makePlaceholder(device)) {
  if (!placeholder_) {
    // Without even a placeholder the device is unusable; keep an inert texture.
    placeholder_ = std::make_shared<Texture>(nullptr, nullptr, kPlaceholderSize, kPlaceholderSize,
                                             "<missing>", Texture::Kind::Placeholder);
  }
}

TextureCache::~TextureCache() = default;

SDL_Surface* TextureCache::decode(const std::string& name, const std::string& path) {
  bool tooLarge = false;
  const std::optional<std::string> bytes = readFile(path, tooLarge);
  if (!bytes) {
    if (tooLarge) refuse(name, "a file of more than 64 MB");
    return nullptr;  // missing
  }
  const std::optional<Header> header = readHeader(*bytes);
  if (!header) {
    refuse(name, "not a PNG or JPEG picture whose size can be read");
    return nullptr;
  }
  if (header->width == 0 || header->height == 0 || header->width > kMaxPictureExtent ||
      header->height > kMaxPictureExtent) {
    logWarning("picture %s claims %u x %u pixels, more than %u each way; not loaded", name.c_str(),
               header->width, header->height, kMaxPictureExtent);
    refused_.emplace(name, true);
    loggedMissing_.emplace(name, true);
    return nullptr;
  }
  // Decoded from the bytes checked, by the decoder of the format checked.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  SDL_Surface* surface =
      rw ? IMG_LoadTyped_RW(rw, 1, header->format == Format::Png ? "PNG" : "JPG") : nullptr;
  if (!surface) {
    refuse(name, IMG_GetError());
    return nullptr;
  }
  if (static_cast<std::uint32_t>(surface->w) != header->width ||
      static_cast<std::uint32_t>(surface->h) != header->height) {
    SDL_FreeSurface(surface);
    refuse(name, "decoded at another size than its header gives");
    return nullptr;
  }
  return surface;
}

void TextureCache::refuse(const std::string& name, const char* why) {
  logWarning("picture %s refused: %s", name.c_str(), why);
  refused_.emplace(name, true);
  loggedMissing_.emplace(name, true);
}

void TextureCache::attachDenser(Texture& picture, const std::string& name,
                                const std::string& path) {
  // The folder the picture was found in: locate() gives that folder followed
  // by the name; an absolute name is its own path and has no folder of ours.
  if (name.front() == '/' || path.size() < name.size() ||
      path.compare(path.size() - name.size(), name.size(), name) != 0) {
    return;
  }
  std::string denseName(kDenserFolder);
  denseName += name;
  refused_.erase(denseName);
  const std::string densePath = path.substr(0, path.size() - name.size()) + denseName;
  SDL_Surface* surface = decode(denseName, densePath);
  if (!surface) return;  // none (the usual case), or refused and logged
  ++filesLoaded_;
  const int k = surface->w / picture.width();
  const bool whole = k >= 2 && k <= Texture::kMaxDensity && surface->w == k * picture.width() &&
                     surface->h == k * picture.height();
  if (!whole) {
    logWarning("picture %s is %d x %d, not 2, 3 or 4 times %s (%d x %d); not used",
               denseName.c_str(), surface->w, surface->h, name.c_str(), picture.width(),
               picture.height());
    refused_.emplace(denseName, true);
    SDL_FreeSurface(surface);
    return;
  }
  TexturePtr dense = device_.createTexture(surface, denseName, Texture::Kind::Picture);
  SDL_FreeSurface(surface);
  picture.setDenser(std::move(dense), k);
}

const TexturePtr& TextureCache::load(std::string_view name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  std::string key(name);
  TexturePtr texture;
  refused_.erase(key);
  const std::string path = key.empty() ? std::string() : assets_.locate(key);
  if (SDL_Surface* surface = key.empty() ? nullptr : decode(key, path)) {
    ++filesLoaded_;
    texture = device_.createTexture(surface, key, Texture::Kind::Picture);
    SDL_FreeSurface(surface);
    if (texture) attachDenser(*texture, key, path);
  }
  if (!texture) {
    if (loggedMissing_.find(name) == loggedMissing_.end()) {
      logWarning("missing picture: %s", key.c_str());
      loggedMissing_.emplace(key, true);
    }
    texture = placeholder_;
  }
  return textures_.emplace(std::move(key), std::move(texture)).first->second;
}

bool TextureCache::refused(std::string_view name) const {
  return refused_.find(name) != refused_.end();
}

TexturePtr TextureCache::addImage(std::string_view name) {
  return load(name);
}

const Texture& TextureCache::image(std::string_view name) {
  return *load(name);
}

bool TextureCache::removeTexture(std::string_view name) {
  const auto it = textures_.find(name);
  if (it == textures_.end()) return false;
  textures_.erase(it);
  return true;
}

void TextureCache::removeAll() {
  textures_.clear();
}

bool TextureCache::contains(std::string_view name) const {
  return textures_.find(name) != textures_.end();
}

}  // namespace engine

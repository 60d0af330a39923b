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

struct Claimed {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size a PNG or JPEG file claims in its header; nothing for other files
// (they are left to the decoder) or a header that cannot be read.
std::optional<Claimed> claimedSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto byte = [&in]() -> int { return in.get(); };
  auto be = [&](int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<std::uint8_t>(byte());
    return v;
  };
  unsigned char head[8] = {};
  if (!in.read(reinterpret_cast<char*>(head), 2)) return std::nullopt;
  if (head[0] == 0x89 && head[1] == 'P') {
    // Signature (8 bytes), IHDR length and type (8), then width and height.
    in.seekg(16);
    const std::uint32_t w = be(4), h = be(4);
    if (!in) return std::nullopt;
    return Claimed{w, h};
  }
  if (head[0] == 0xFF && head[1] == 0xD8) {
    // Segments up to the first frame header.
    for (int segments = 0; segments < 1000 && in; ++segments) {
      int marker = byte();
      if (marker != 0xFF) return std::nullopt;
      while (marker == 0xFF) marker = byte();
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
      if (marker == 0xD9 || marker == 0xDA || marker < 0) return std::nullopt;
      const std::uint32_t length = be(2);
      const bool frame =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        byte();  // precision
        const std::uint32_t h = be(2), w = be(2);
        if (!in) return std::nullopt;
        return Claimed{w, h};
      }
      if (length < 2) return std::nullopt;
      in.seekg(length - 2, std::ios::cur);
    }
  }
  return std::nullopt;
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

const TexturePtr& TextureCache::load(std::string_view name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  std::string key(name);
  const std::string path = assets_.locate(key);
  TexturePtr texture;
  const std::optional<Claimed> claimed = key.empty() ? std::nullopt : claimedSize(path);
  const bool tooLarge =
      claimed && (claimed->width > kMaxPictureExtent || claimed->height > kMaxPictureExtent);
  if (tooLarge) {
    logWarning("picture %s claims %u x %u pixels, more than %u each way; not loaded", key.c_str(),
        claimed->width, claimed->height, kMaxPictureExtent);
    loggedMissing_.emplace(key, true);
  } else if (SDL_Surface* surface = key.empty() ? nullptr : IMG_Load(path.c_str())) {
    ++filesLoaded_;
    texture = device_.createTexture(surface, key, Texture::Kind::Picture);
    SDL_FreeSurface(surface);
  }
  if (!texture) {
    if (loggedMissing_.find(name) == loggedMissing_.end()) {
      log("missing picture: %s", key.c_str());
      loggedMissing_.emplace(key, true);
    }
    texture = placeholder_;
  }
  return textures_.emplace(std::move(key), std::move(texture)).first->second;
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

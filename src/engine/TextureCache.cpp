#include "engine/TextureCache.h"

#include <SDL_image.h>

#include "engine/backend/RenderDevice.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

constexpr int kPlaceholderSize = 64;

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
  if (SDL_Surface* surface = key.empty() ? nullptr : IMG_Load(path.c_str())) {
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

#pragma once
// Pictures by file name, loaded once and kept until removed.
//
// Names are looked up in the assets directory (an absolute path is used as
// it is). A picture that is missing or cannot be read never fails the caller:
// it gets the placeholder, a 64 x 64 magenta box, and the name is logged once.
// So does a PNG or JPEG whose header claims more than 8192 pixels either way:
// it is refused before it is decoded, whatever memory its pixels would take.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/StringMap.h"
#include "engine/Texture.h"
#include "engine/io/AssetPaths.h"

namespace engine {

class RenderDevice;

class TextureCache {
 public:
  TextureCache(RenderDevice& device, std::string_view assetsDir);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The picture's texture (the placeholder when it cannot be loaded). Never null.
  TexturePtr addImage(std::string_view name);
  // As addImage, without a reference count change; valid until the cache changes.
  const Texture& image(std::string_view name);
  // Forgets the picture and frees its texture unless a node still holds it.
  // A missing picture is looked for again after this. True if it was cached.
  bool removeTexture(std::string_view name);
  void removeAll();
  bool contains(std::string_view name) const;
  std::size_t size() const { return textures_.size(); }

  const TexturePtr& placeholder() const { return placeholder_; }
  const std::string& assetsDir() const { return assetsDir_; }
  // Picture files decoded so far (a steady frame decodes none).
  std::uint64_t filesLoaded() const { return filesLoaded_; }

 private:
  const TexturePtr& load(std::string_view name);

  RenderDevice& device_;
  AssetPaths assets_;
  std::string assetsDir_;
  StringMap<TexturePtr> textures_;
  TexturePtr placeholder_;
  StringMap<bool> loggedMissing_;
  std::uint64_t filesLoaded_ = 0;
};

}  // namespace engine

#pragma once
// Pictures by file name, loaded once and kept until removed.
//
// Names are looked up in the assets directory (an absolute path is used as
// it is). A picture that is missing or cannot be read never fails the caller:
// it gets the placeholder, a 64 x 64 magenta box, and the name is logged once.
//
// Pictures are PNG or JPEG files. A file is refused (and gets the
// placeholder) when its header does not give its size, when that size is
// more than 8192 pixels either way, or when it decodes to another size: the
// decoder only runs on a header checked, so no file, however hostile (a
// downloaded advertisement, say), makes it take more memory than 8192 x 8192
// pixels.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/StringMap.h"
#include "engine/Texture.h"
#include "engine/io/AssetPaths.h"

struct SDL_Surface;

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
  // True when the picture's last load found a file and refused it for what
  // is in it (rather than finding none).
  bool refused(std::string_view name) const;

 private:
  const TexturePtr& load(std::string_view name);
  // The file's pixels, or null (refusals logged).
  SDL_Surface* decode(const std::string& name, const std::string& path);
  void refuse(const std::string& name, const char* why);

  RenderDevice& device_;
  AssetPaths assets_;
  std::string assetsDir_;
  StringMap<TexturePtr> textures_;
  TexturePtr placeholder_;
  StringMap<bool> loggedMissing_;
  StringMap<bool> refused_;
  std::uint64_t filesLoaded_ = 0;
};

}  // namespace engine

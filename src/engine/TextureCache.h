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
//
// A picture "<name>" found in an assets folder may come with a denser copy,
// "hd/<name>" in the same folder: the same picture painted at 2, 3 or 4
// times its size on both axes, used where the picture is drawn scaled up
// (see Texture). The texture still reports the plain picture's size. A
// denser copy is only taken from the folder the plain picture came from, so
// real art that replaces a picture in a folder before the placeholders is
// never paired with a placeholder's denser copy. A denser copy is checked
// as any picture file is; one refused, or whose size is not an exact whole
// multiple of the plain picture's, is ignored (logged) and the plain
// picture is drawn from its own pixels. Pictures named by an absolute path
// (a downloaded advertisement) have no denser copy.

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
  // The sub-folder of an assets folder that holds denser copies.
  static constexpr std::string_view kDenserFolder = "hd/";

  // Picture files decoded so far, denser copies included (a steady frame
  // decodes none).
  std::uint64_t filesLoaded() const { return filesLoaded_; }
  // True when the picture's last load found a file and refused it for what
  // is in it (rather than finding none). A refused denser copy is asked for
  // by its own name, "hd/<name>".
  bool refused(std::string_view name) const;

 private:
  const TexturePtr& load(std::string_view name);
  // The file's pixels, or null (refusals logged).
  SDL_Surface* decode(const std::string& name, const std::string& path);
  void refuse(const std::string& name, const char* why);
  // Loads the denser copy of `picture` (found at `path`) when there is a
  // fitting one.
  void attachDenser(Texture& picture, const std::string& name, const std::string& path);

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

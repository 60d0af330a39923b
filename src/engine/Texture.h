#pragma once
// A picture on the render device, shared by everything that draws it.
//
// Textures are held by std::shared_ptr: the texture cache holds one reference
// per file name, and every sprite, label or cut rectangle holds its own, so a
// texture removed from the cache while a node still shows it lives on until
// that node lets it go. A texture outliving its device is inert (draws
// nothing); it never touches a destroyed renderer.

#include <memory>
#include <string>

struct SDL_Texture;

namespace engine {

struct DeviceLife;

class Texture {
 public:
  enum class Kind { Picture, Placeholder, Text, Target };

  Texture(std::shared_ptr<DeviceLife> life, SDL_Texture* handle, int width, int height,
          std::string name, Kind kind);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The file name it was loaded from, the text it shows, or a made-up name.
  const std::string& name() const { return name_; }
  Kind kind() const { return kind_; }
  bool isPlaceholder() const { return kind_ == Kind::Placeholder; }

  // Null once the device is gone.
  SDL_Texture* handle() const;

 private:
  std::shared_ptr<DeviceLife> life_;
  SDL_Texture* handle_;
  int width_;
  int height_;
  std::string name_;
  Kind kind_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine

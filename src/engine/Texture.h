#pragma once
// A picture on the render device, shared by everything that draws it.
//
// Textures are held by std::shared_ptr: the texture cache holds one reference
// per file name, and every sprite, label or cut rectangle holds its own, so a
// texture removed from the cache while a node still shows it lives on until
// that node lets it go. A texture outliving its device is inert (draws
// nothing); it never touches a destroyed renderer.
//
// A picture may come with a denser copy of itself: the same picture with
// density() pixels per picture unit on both axes (2, 3 or 4). width() and
// height() stay in picture units whatever pixels back them, so every layout,
// anchor, content size and touch area is the same with or without the copy;
// source rectangles are given in picture units too. The device draws from
// the denser pixels where the picture lands larger than its own size, and
// from its own pixels elsewhere, so a picture drawn at its size looks the
// same with or without a denser copy.

#include <SDL_rect.h>

#include <memory>
#include <string>

#include "engine/backend/Compositor.h"

struct SDL_Texture;

namespace engine {

struct DeviceLife;

class Texture {
 public:
  enum class Kind { Picture, Placeholder, Text, Target };
  // The densest copy a picture may have: pixels per picture unit each way.
  static constexpr int kMaxDensity = 4;

  // `opaque`: the pixels have no alpha channel, so a copy drawn at full
  // opacity needs no blending.
  Texture(std::shared_ptr<DeviceLife> life, SDL_Texture* handle, int width, int height,
          std::string name, Kind kind, bool opaque = false);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // In picture units (pixels of the picture's own size).
  int width() const { return width_; }
  int height() const { return height_; }
  // The file name it was loaded from, the text it shows, or a made-up name.
  const std::string& name() const { return name_; }
  Kind kind() const { return kind_; }
  bool isPlaceholder() const { return kind_ == Kind::Placeholder; }
  bool opaque() const { return opaque_; }

  // Pixels per picture unit of the denser copy; 1 without one.
  int density() const { return denser_ ? density_ : 1; }
  // The denser copy: a picture of density() times the size (its width() and
  // height() are its pixels), or null.
  const Texture* denser() const { return denser_.get(); }
  // Gives the picture its denser copy, whose size must be exactly `density`
  // (2..4) times this one's on both axes; anything else is ignored (false).
  bool setDenser(std::shared_ptr<Texture> denser, int density);
  // The pixels to draw with where one picture unit covers `scale` pixels of
  // the target (the larger of the two axes): the denser copy when the picture
  // is drawn larger than its size and has one, otherwise this texture.
  const Texture& pixelsFor(float scale) const;

  // A picture drawn again and again at one size other than its own keeps a
  // copy scaled to that size (the device makes it), so that such a frame
  // stretches nothing. One copy per picture: a picture drawn at a second
  // size is from then on stretched at each draw, as one whose size animates.
  struct Scaled {
    SDL_Rect source{};  // the part of this texture that was scaled
    int width = 0;
    int height = 0;
    bool overEdge = false;  // made for a draw over the target's edge
    std::unique_ptr<Texture> texture;
  };
  Scaled& scaled() const { return scaled_; }
  // The picture turned in equal steps, one cell per step, made by the device
  // for quad particles (null until then).
  std::unique_ptr<Texture>& turns() const { return turns_; }
  // Per cell of turns(): the part of it that is not fully transparent.
  std::unique_ptr<SDL_Rect[]>& turnedParts() const { return turnedParts_; }
  bool scaleVaries() const { return scaleVaries_; }
  void setScaleVaries() const {
    scaleVaries_ = true;
    scaled_.texture.reset();
  }

  // Null once the device is gone.
  SDL_Texture* handle() const;

  // The pixels themselves, where the device composes in software and
  // keeps them where its kernels read them; null otherwise (the device
  // then draws the texture through the renderer).
  const compose::Pixels* pixels() const { return pixels_.data ? &pixels_ : nullptr; }
  // Pixels with alpha get their runs (Compositor.h) at once.
  void setPixels(const compose::Pixels& pixels) const;
  // The device moves a render texture between a target it draws into and a
  // store its kernels read; the old handle is destroyed.
  void replaceHandle(SDL_Texture* handle) const;

 private:
  std::shared_ptr<DeviceLife> life_;
  mutable SDL_Texture* handle_;
  int width_;
  int height_;
  std::string name_;
  Kind kind_;
  bool opaque_;
  int density_ = 1;
  std::shared_ptr<Texture> denser_;
  mutable Scaled scaled_;
  mutable std::unique_ptr<Texture> turns_;
  mutable std::unique_ptr<SDL_Rect[]> turnedParts_;
  mutable bool scaleVaries_ = false;
  mutable compose::Pixels pixels_{};
  mutable compose::Runs runs_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine

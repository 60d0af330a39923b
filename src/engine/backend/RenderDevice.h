#pragma once
// The drawing code shared by every backend: textures, render targets and
// quads on one SDL renderer.
//
// Callers give positions in the design coordinates of the current target (y
// up). The device turns them into renderer pixels:
//   - on the design screen, design row y is pixel row 1280 - y;
//   - in a render texture, design row y is texture row y counted from the top.
// The second rule is what makes a picture drawn flipped into a render texture
// come out upright when a rectangle is cut from that texture later.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/Types.h"

namespace engine {

// Shared between the device and its textures, so that a texture freed after
// the device never calls into a destroyed renderer.
struct DeviceLife {
  SDL_Renderer* renderer = nullptr;
  bool alive = true;
  std::uint64_t texturesCreated = 0;
  std::int64_t texturesLive = 0;
};

struct QuadStyle {
  Color4B modulate{255, 255, 255, 255};
  bool flipX = false;
  bool flipY = false;
  BlendMode blend = BlendMode::Normal;
};

class RenderDevice {
 public:
  // The renderer stays owned by the backend; the screen target (null: the
  // renderer's own output) is 720 x 1280.
  RenderDevice(SDL_Renderer* renderer, SDL_Texture* screenTarget);
  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  SDL_Renderer* renderer() const { return life_->renderer; }

  // Takes no ownership of the surface. Null on failure (logged).
  TexturePtr createTexture(SDL_Surface* surface, std::string name, Texture::Kind kind);
  TexturePtr createTarget(int width, int height, std::string name);

  // Starts a frame: the design screen becomes the target, cleared to black.
  void beginFrame();

  // Render-texture nesting: draws go to the top of the stack until popTarget.
  bool pushTarget(const Texture& target);
  void popTarget();
  bool drawingOffscreen() const { return !targets_.empty(); }
  void clear(Color4B color);

  // Draws the source rectangle (texture pixels, origin top left) of texture
  // onto the box [0, size.width] x [0, size.height] mapped by m. Only the
  // part that can show on the target is drawn, so a picture scaled far past
  // the screen costs no more than the screen. A transform that is not a
  // number (a NaN or infinite position, scale or rotation) draws nothing;
  // that is logged once. The same holds for fillQuad and drawTriangles.
  void drawQuad(const Texture& texture, const SDL_Rect& source, const Affine& m, Size size,
                const QuadStyle& style);
  // Untextured convex quad, corners in order.
  void fillQuad(const Vec2 (&corners)[4], Color4B color);
  // Triangles in design coordinates of the current target (projected here).
  void drawTriangles(const Texture* texture, std::span<SDL_Vertex> vertices,
                     std::span<const int> indices, BlendMode blend);

  // Reads the design screen (a top-left origin pixel grid, 720 x 1280).
  SDL_Surface* readScreen();
  std::optional<Color4B> screenPixel(int x, int yFromTop);

  std::uint64_t texturesCreated() const { return life_->texturesCreated; }
  std::int64_t texturesLive() const { return life_->texturesLive; }

 private:
  Vec2 project(Vec2 p) const;
  // The texture's copy of source scaled to the size of dest (renderer
  // pixels), made at its first such draw; null when it is drawn at its own
  // size, at varying sizes, or cut by the clip rectangle.
  const Texture* scaledCopy(const Texture& texture, const SDL_Rect& source, const SDL_Rect& dest);
  void setTarget(SDL_Texture* target, Size size, bool yUp);
  // False (logged once) when a coordinate is not a finite number.
  bool finite(std::span<const float> values);

  std::shared_ptr<DeviceLife> life_;
  SDL_Texture* screen_;
  struct Target {
    SDL_Texture* texture = nullptr;
    Size size;
  };
  std::vector<Target> targets_;
  Size targetSize_ = kDesignSize;
  bool yUp_ = true;  // screen: design y up becomes pixel y down
  bool loggedNotFinite_ = false;
};

}  // namespace engine

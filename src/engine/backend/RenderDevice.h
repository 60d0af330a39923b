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
#include "engine/backend/Compositor.h"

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
  // renderer's own output) is 720 x 1280. `frame`: the ARGB8888 surface a
  // software renderer draws the screen into; with it the device composes
  // the screen itself with its own kernels (Compositor.h), putting down the
  // very bytes the renderer would, and leaves the renderer the draws the
  // kernels do not cover.
  RenderDevice(SDL_Renderer* renderer, SDL_Texture* screenTarget, SDL_Surface* frame = nullptr);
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

  // Draws the source rectangle (picture units, origin top left) of texture
  // onto the box [0, size.width] x [0, size.height] mapped by m. A picture
  // with a denser copy that lands larger than its size is drawn from the
  // denser pixels (the rectangle mapped to them), else from its own. Only the
  // part that can show on the target is drawn, so a picture scaled far past
  // the screen costs no more than the screen. A transform that is not a
  // number (a NaN or infinite position, scale or rotation) draws nothing;
  // that is logged once. The same holds for fillQuad and drawTriangles.
  void drawQuad(const Texture& texture, const SDL_Rect& source, const Affine& m, Size size,
                const QuadStyle& style);
  // Untextured convex quad, corners in order.
  void fillQuad(const Vec2 (&corners)[4], Color4B color);
  // Triangles in design coordinates of the current target (projected here).
  // Texture coordinates are fractions of the texture, so the caller picks the
  // pixels to draw from (Texture::pixelsFor).
  void drawTriangles(const Texture* texture, std::span<SDL_Vertex> vertices,
                     std::span<const int> indices, BlendMode blend);

  // Quad particles: many small copies of one picture, each turned, sized
  // and tinted. The picture is turned once into kTurnSteps cells; each
  // sprite is then a plain tinted copy of the nearest cell, so a frame turns
  // no picture and fills no triangle. Sprites wider than the picture are
  // copied from cells of its denser copy when it has one. False when they cannot be drawn so
  // (a render texture target, no texture): the caller draws triangles.
  static constexpr int kTurnSteps = 64;
  struct TurnedSprite {
    Vec2 centre;     // design coordinates of the current target
    float width;     // the picture's width on the target, design units
    float degrees;   // clockwise on the target
    Color4B colour;  // tint and opacity
  };
  bool drawTurnedSprites(const Texture& picture, std::span<const TurnedSprite> sprites,
                         BlendMode blend);

  // Reads the design screen (a top-left origin pixel grid, 720 x 1280).
  SDL_Surface* readScreen();
  std::optional<Color4B> screenPixel(int x, int yFromTop);

  std::uint64_t texturesCreated() const { return life_->texturesCreated; }
  std::int64_t texturesLive() const { return life_->texturesLive; }

 private:
  Vec2 project(Vec2 p) const;
  // Cuts a copy of source onto dest (renderer pixels, k per texel) to the
  // whole texels that land on the target; false when none do.
  bool cutSprite(SDL_Rect& source, SDL_FRect& dest, float k) const;
  // The picture's turned cells (made at the first call); null on failure.
  const Texture* turnsOf(const Texture& picture, int& cell);
  // The texture's copy of source scaled to the size of dest (renderer
  // pixels), made at its first such draw; null when it is drawn at its own
  // size, at varying sizes, or cut by the clip rectangle.
  const Texture* scaledCopy(const Texture& texture, const SDL_Rect& source, const SDL_Rect& dest);
  void setTarget(SDL_Texture* target, Size size, bool yUp);
  // False (logged once) when a coordinate is not a finite number.
  bool finite(std::span<const float> values);
  // A texture whose pixels the kernels read: created streaming in the
  // format the renderer would pick for the surface, pixels kept at hand.
  SDL_Texture* createComposable(SDL_Surface* surface, compose::Pixels& pixels);
  // A streaming texture of the given format and size, its pixels at hand.
  SDL_Texture* createStore(std::uint32_t format, int width, int height, compose::Pixels& pixels);
  // The copy of source (texture pixels) onto dest (renderer pixels) on the
  // screen by the kernels; false when they do not cover it (the renderer
  // then draws it). `copy`: the pixels replace the screen's.
  bool composeCopy(const Texture& texture, const SDL_Rect& source, const SDL_FRect& dest,
                   const QuadStyle& style, bool copy);
  // The render texture being drawn into (the renderer's target) becomes a
  // store of its pixels.
  void keepAsStore(const Texture& target);
  // The part of the screen draws may touch (the clip rectangle when set).
  SDL_Rect screenClip() const;
  bool composingScreen() const { return composing_ && targets_.empty(); }

  std::shared_ptr<DeviceLife> life_;
  SDL_Texture* screen_;
  struct Target {
    SDL_Texture* texture = nullptr;
    Size size;
    const Texture* owner = nullptr;
  };
  std::vector<Target> targets_;
  Size targetSize_ = kDesignSize;
  bool yUp_ = true;  // screen: design y up becomes pixel y down
  bool loggedNotFinite_ = false;
  bool composing_ = false;
  compose::Pixels frame_{};
};

}  // namespace engine

#include "engine/backend/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/io/Log.h"

namespace engine {
namespace {

constexpr float kEpsilon = 1e-4f;
constexpr double kPi = 3.14159265358979323846;

SDL_BlendMode toSdl(BlendMode blend) {
  return blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

// A blit: the source rectangle drawn onto dest (renderer pixels, before the
// turn), turned by angle degrees clockwise about dest's corner + pivot.
struct Blit {
  SDL_Rect source;
  SDL_FRect dest;
  SDL_FPoint pivot;
};

// Cuts a blit down to the part that can show on a target of the given size:
// the source shrinks to the whole texels that can reach the target and dest
// with it, so what is drawn lands exactly where it would have. The software
// renderer scales and turns through a scratch surface the size of dest, so
// without this a picture scaled to ten times the screen would need a scratch
// surface of a hundred screens. False when nothing of it shows.
bool cutToTarget(Blit& b, double angle, bool mirrorH, bool mirrorV, Size target) {
  const double cx = static_cast<double>(b.dest.x) + b.pivot.x;
  const double cy = static_cast<double>(b.dest.y) + b.pivot.y;
  const double r = angle * kPi / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  // Turning about the pivot, and back.
  auto turned = [&](double x, double y, double s) {
    const double dx = x - cx, dy = y - cy;
    return std::pair{cx + cs * dx - s * dy, cy + s * dx + cs * dy};
  };
  const double dx0 = b.dest.x, dy0 = b.dest.y;
  const double dx1 = dx0 + b.dest.w, dy1 = dy0 + b.dest.h;
  const double tw = target.width, th = target.height;

  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  const std::pair<double, double> corners[] = {{dx0, dy0}, {dx1, dy0}, {dx0, dy1}, {dx1, dy1}};
  for (const auto& [x, y] : corners) {
    const auto [px, py] = turned(x, y, sn);
    minX = std::min(minX, px), maxX = std::max(maxX, px);
    minY = std::min(minY, py), maxY = std::max(maxY, py);
  }
  if (maxX <= 0.0 || maxY <= 0.0 || minX >= tw || minY >= th) return false;
  if (minX >= -1.0 && minY >= -1.0 && maxX <= tw + 1.0 && maxY <= th + 1.0) return true;

  // The target's corners in the unturned frame of dest, and the part of dest within them.
  double vx0 = INFINITY, vy0 = INFINITY, vx1 = -INFINITY, vy1 = -INFINITY;
  const std::pair<double, double> screen[] = {{0.0, 0.0}, {tw, 0.0}, {0.0, th}, {tw, th}};
  for (const auto& [x, y] : screen) {
    const auto [ux, uy] = turned(x, y, -sn);
    vx0 = std::min(vx0, ux), vx1 = std::max(vx1, ux);
    vy0 = std::min(vy0, uy), vy1 = std::max(vy1, uy);
  }
  vx0 = std::max(vx0, dx0), vx1 = std::min(vx1, dx1);
  vy0 = std::max(vy0, dy0), vy1 = std::min(vy1, dy1);
  if (vx0 >= vx1 || vy0 >= vy1) return false;

  // Whole texels, counted from dest's left (top) edge; mirroring counts the
  // source from its other end.
  const double kx = b.dest.w / b.source.w, ky = b.dest.h / b.source.h;
  auto texels = [](double from, double to, double k, int count) {
    const double n = static_cast<double>(count);
    return std::pair{static_cast<int>(std::clamp(std::floor(from / k), 0.0, n)),
                     static_cast<int>(std::clamp(std::ceil(to / k), 0.0, n))};
  };
  const auto [i0, i1] = texels(vx0 - dx0, vx1 - dx0, kx, b.source.w);
  const auto [j0, j1] = texels(vy0 - dy0, vy1 - dy0, ky, b.source.h);
  if (i0 >= i1 || j0 >= j1) return false;

  const SDL_Rect s = b.source;
  b.source = {mirrorH ? s.x + s.w - i1 : s.x + i0, mirrorV ? s.y + s.h - j1 : s.y + j0, i1 - i0,
              j1 - j0};
  const double nx = dx0 + i0 * kx, ny = dy0 + j0 * ky;
  b.dest = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>((i1 - i0) * kx),
            static_cast<float>((j1 - j0) * ky)};
  b.pivot = {static_cast<float>(cx - nx), static_cast<float>(cy - ny)};
  return true;
}

}  // namespace

RenderDevice::RenderDevice(SDL_Renderer* renderer, SDL_Texture* screenTarget, SDL_Surface* frame)
    : life_(std::make_shared<DeviceLife>()), screen_(screenTarget) {
  life_->renderer = renderer;
  targets_.reserve(4);
  SDL_RendererInfo info{};
  if (frame && !screenTarget && frame->format->format == SDL_PIXELFORMAT_ARGB8888 &&
      frame->w == static_cast<int>(kDesignWidth) && frame->h == static_cast<int>(kDesignHeight) &&
      SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    composing_ = true;
    frame_ = {static_cast<std::uint32_t*>(frame->pixels), frame->pitch / 4, frame->w, frame->h,
              SDL_PIXELFORMAT_ARGB8888};
  }
}

RenderDevice::~RenderDevice() {
  // The renderer (destroyed by the backend right after) frees every texture;
  // textures still held elsewhere must not free theirs again.
  life_->alive = false;
}

SDL_Texture* RenderDevice::createStore(std::uint32_t format, int width, int height,
                                       compose::Pixels& pixels) {
  SDL_Texture* handle =
      SDL_CreateTexture(life_->renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!handle) return nullptr;
  // The software renderer's streaming texture is a surface whose pixels a
  // lock hands out as they are, for as long as the texture lives.
  void* data = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(handle, nullptr, &data, &pitch) != 0) {
    SDL_DestroyTexture(handle);
    return nullptr;
  }
  SDL_UnlockTexture(handle);
  pixels = {static_cast<std::uint32_t*>(data), pitch / 4, width, height, format};
  return handle;
}

SDL_Texture* RenderDevice::createComposable(SDL_Surface* surface, compose::Pixels& pixels) {
  // The format the renderer picks for this surface, asked of the renderer.
  SDL_Texture* probe = SDL_CreateTextureFromSurface(life_->renderer, surface);
  if (!probe) return nullptr;
  Uint32 format = 0;
  SDL_QueryTexture(probe, &format, nullptr, nullptr, nullptr);
  if (!compose::supports(format)) return probe;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
  SDL_Texture* handle = converted ? createStore(format, surface->w, surface->h, pixels) : nullptr;
  if (!handle) {
    if (converted) SDL_FreeSurface(converted);
    pixels = {};
    return probe;
  }
  SDL_DestroyTexture(probe);
  for (int y = 0; y < converted->h; ++y) {
    std::memcpy(pixels.row(y),
                static_cast<const std::uint8_t*>(converted->pixels) + y * converted->pitch,
                static_cast<std::size_t>(converted->w) * 4);
  }
  SDL_FreeSurface(converted);
  return handle;
}

TexturePtr RenderDevice::createTexture(SDL_Surface* surface, std::string name, Texture::Kind kind) {
  if (!surface) return nullptr;
  compose::Pixels pixels{};
  SDL_Texture* handle = composing_ ? createComposable(surface, pixels)
                                   : SDL_CreateTextureFromSurface(life_->renderer, surface);
  if (!handle) {
    logWarning("texture: cannot create %s: %s", name.c_str(), SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
  const bool opaque = surface->format->Amask == 0 && !SDL_HasColorKey(surface);
  auto texture = std::make_shared<Texture>(life_, handle, surface->w, surface->h, std::move(name),
                                           kind, opaque);
  texture->setPixels(pixels);
  return texture;
}

const Texture* RenderDevice::scaledCopy(const Texture& texture, const SDL_Rect& source,
                                        const SDL_Rect& dest) {
  if (texture.kind() != Texture::Kind::Picture || texture.scaleVaries()) return nullptr;
  if (dest.w == source.w && dest.h == source.h) return nullptr;
  // The software renderer stretches a copy in one of two ways, which pick
  // different source pixels: a copy over the target's edge is stretched
  // whole into a scratch picture first, any other straight onto the target,
  // cut by the clip rectangle. The copy made here is stretched the same way,
  // so that drawing it puts down the very pixels the stretch would (the
  // scene screenshots are compared pixel for pixel); a stretch cut by the
  // clip rectangle is left to the renderer.
  const bool overEdge = dest.x < 0 || dest.y < 0 ||
                        dest.x + dest.w > static_cast<int>(targetSize_.width) ||
                        dest.y + dest.h > static_cast<int>(targetSize_.height);
  if (!overEdge && SDL_RenderIsClipEnabled(life_->renderer)) {
    SDL_Rect clip{}, inside{};
    SDL_RenderGetClipRect(life_->renderer, &clip);
    if (!SDL_IntersectRect(&dest, &clip, &inside) || inside.w != dest.w || inside.h != dest.h) {
      return nullptr;
    }
  }
  // A picture with an alpha channel blended by a plain stretch comes out up
  // to two levels apart from the same copy blended unstretched (the two
  // blends round differently); it is stretched at each draw.
  if (!overEdge && !texture.opaque()) return nullptr;
  Texture::Scaled& scaled = texture.scaled();
  if (scaled.texture) {
    const SDL_Rect& s = scaled.source;
    if (s.x == source.x && s.y == source.y && s.w == source.w && s.h == source.h &&
        scaled.width == dest.w && scaled.height == dest.h && scaled.overEdge == overEdge) {
      return scaled.texture.get();
    }
    texture.setScaleVaries();
    return nullptr;
  }
  SDL_Texture* handle = texture.handle();
  Uint32 format = 0;
  // Only the formats pictures are loaded in, whose stretches are known.
  if (SDL_QueryTexture(handle, &format, nullptr, nullptr, nullptr) != 0 ||
      (format != SDL_PIXELFORMAT_ABGR8888 && format != SDL_PIXELFORMAT_RGB888) || dest.w <= 0 ||
      dest.h <= 0 || dest.w > 2 * static_cast<int>(kDesignWidth) ||
      dest.h > 2 * static_cast<int>(kDesignHeight)) {
    texture.setScaleVaries();
    return nullptr;
  }
  // Keeps `copy` (null: none could be made) as the picture's stretched copy for this draw.
  const auto keep = [&](SDL_Texture* copy) -> Texture* {
    if (!copy) {
      texture.setScaleVaries();
      return nullptr;
    }
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    scaled.source = source;
    scaled.width = dest.w;
    scaled.height = dest.h;
    scaled.overEdge = overEdge;
    scaled.texture = std::make_unique<Texture>(life_, copy, dest.w, dest.h, texture.name(),
                                               Texture::Kind::Picture, texture.opaque());
    return scaled.texture.get();
  };
  if (const compose::Pixels* pixels = texture.pixels()) {
    // Both stretches pick the same source pixels; a copy in the picture's
    // own format blends as the picture does.
    compose::Pixels into{};
    Texture* kept = keep(createStore(format, dest.w, dest.h, into));
    if (kept) {
      compose::stretchInto(*pixels, source, into);
      kept->setPixels(into);
    }
    return kept;
  }
  SDL_Renderer* renderer = life_->renderer;
  auto stretch = [&](SDL_Texture* from, const SDL_Rect& part, Uint32 into) -> SDL_Texture* {
    SDL_Texture* to = SDL_CreateTexture(renderer, into, SDL_TEXTUREACCESS_TARGET, dest.w, dest.h);
    if (!to) return nullptr;
    SDL_SetRenderTarget(renderer, to);
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(from, 255, 255, 255);
    SDL_SetTextureAlphaMod(from, 255);
    const SDL_Rect whole{0, 0, dest.w, dest.h};
    SDL_RenderCopy(renderer, from, &part, &whole);
    return to;
  };
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_Texture* copy = nullptr;
  if (overEdge) {
    // The scratch picture's stretch: within one pixel format.
    copy = stretch(handle, source, format);
  } else if (SDL_Texture* wide = stretch(handle, source, SDL_PIXELFORMAT_ARGB8888)) {
    // The stretch onto the target: across pixel formats; then back into the
    // picture's own format, which changes no pixel, so that the copy blends
    // as the picture does.
    copy = stretch(wide, {0, 0, dest.w, dest.h}, format);
    SDL_DestroyTexture(wide);
  }
  SDL_SetRenderTarget(renderer, previous);
  return keep(copy);
}

TexturePtr RenderDevice::createTarget(int width, int height, std::string name) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    logWarning("render texture: refused size %d x %d", width, height);
    return nullptr;
  }
  SDL_Texture* handle = SDL_CreateTexture(life_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, width, height);
  if (!handle) {
    logWarning("render texture: cannot create %d x %d: %s", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
  return std::make_shared<Texture>(life_, handle, width, height, std::move(name),
                                   Texture::Kind::Target);
}

void RenderDevice::setTarget(SDL_Texture* target, Size size, bool yUp) {
  SDL_SetRenderTarget(life_->renderer, target);
  targetSize_ = size;
  yUp_ = yUp;
}

void RenderDevice::beginFrame() {
  targets_.clear();
  setTarget(screen_, kDesignSize, true);
  clear(kOpaqueBlack);
}

bool RenderDevice::pushTarget(const Texture& target) {
  SDL_Texture* handle = target.handle();
  if (!handle || target.kind() != Texture::Kind::Target) return false;
  if (const compose::Pixels* kept = target.pixels()) {
    // Composed before and kept as a store: a target again, with its pixels.
    SDL_Texture* again =
        SDL_CreateTexture(life_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          target.width(), target.height());
    if (!again) return false;
    SDL_UpdateTexture(again, nullptr, kept->data, kept->pitch * 4);
    SDL_SetTextureBlendMode(again, SDL_BLENDMODE_BLEND);
    target.setPixels({});
    target.replaceHandle(again);
    handle = again;
  }
  const Size size{static_cast<float>(target.width()), static_cast<float>(target.height())};
  targets_.push_back({handle, size, &target});
  setTarget(handle, size, false);
  return true;
}

void RenderDevice::keepAsStore(const Texture& target) {
  // Read once when its drawing ends, a render texture is drawn from by the
  // kernels like any picture; nothing is read back per frame.
  compose::Pixels store{};
  SDL_Texture* kept = createStore(SDL_PIXELFORMAT_ARGB8888, target.width(), target.height(), store);
  if (!kept) return;
  if (SDL_RenderReadPixels(life_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, store.data,
                           store.pitch * 4) != 0) {
    SDL_DestroyTexture(kept);
    return;
  }
  SDL_SetTextureBlendMode(kept, SDL_BLENDMODE_BLEND);
  target.replaceHandle(kept);
  target.setPixels(store);
}

void RenderDevice::popTarget() {
  if (targets_.empty()) return;
  const Texture* owner = targets_.back().owner;
  const bool nested = std::any_of(targets_.begin(), targets_.end() - 1,
                                  [&](const Target& t) { return t.owner == owner; });
  if (composing_ && owner && !nested) keepAsStore(*owner);
  targets_.pop_back();
  if (targets_.empty()) {
    setTarget(screen_, kDesignSize, true);
  } else {
    setTarget(targets_.back().texture, targets_.back().size, false);
  }
}

bool RenderDevice::finite(std::span<const float> values) {
  for (const float v : values) {
    if (std::isfinite(v)) continue;
    if (!loggedNotFinite_) {
      logWarning("drawing: a position, scale or rotation that is not a number; not drawn");
      loggedNotFinite_ = true;
    }
    return false;
  }
  return true;
}

void RenderDevice::clear(Color4B color) {
  if (composingScreen()) {
    SDL_RenderFlush(life_->renderer);
    compose::set(frame_, {0, 0, frame_.width, frame_.height}, {color.r, color.g, color.b, color.a});
    return;
  }
  SDL_SetRenderDrawBlendMode(life_->renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(life_->renderer, color.r, color.g, color.b, color.a);
  SDL_RenderClear(life_->renderer);
}

Vec2 RenderDevice::project(Vec2 p) const {
  return {p.x, yUp_ ? targetSize_.height - p.y : p.y};
}

void RenderDevice::drawQuad(const Texture& picture, const SDL_Rect& pictureSource, const Affine& m,
                            Size size, const QuadStyle& style) {
  if (!picture.handle() || pictureSource.w <= 0 || pictureSource.h <= 0 || size.width <= 0 ||
      size.height <= 0) {
    return;
  }
  if (style.modulate.a == 0) return;
  // The whole mapping from the content box to renderer pixels.
  const Affine toPixels =
      (yUp_ ? Affine{1.f, 0.f, 0.f, -1.f, 0.f, targetSize_.height} : Affine::identity()) * m;
  if (!finite({{toPixels.a, toPixels.b, toPixels.c, toPixels.d, toPixels.tx, toPixels.ty,
                size.width, size.height}})) {
    return;
  }

  // The linear part taking texture directions (u right, v down, in content
  // units, after the style's mirroring) to renderer pixels.
  const float mx = style.flipX ? -1.f : 1.f;
  const float my = style.flipY ? 1.f : -1.f;  // content y is up, texture v is down
  const Vec2 col0{toPixels.a * mx, toPixels.b * mx};
  const Vec2 col1{toPixels.c * my, toPixels.d * my};
  const float len0 = std::hypot(col0.x, col0.y);
  const float len1 = std::hypot(col1.x, col1.y);
  if (len0 * size.width < kEpsilon || len1 * size.height < kEpsilon) return;  // edge-on

  // From here on `texture` is the pixels drawn from and `source` is in them:
  // a picture drawn larger than its size is drawn from its denser copy.
  const float perUnit = std::max(len0 * size.width / static_cast<float>(pictureSource.w),
                                 len1 * size.height / static_cast<float>(pictureSource.h));
  const Texture& texture = picture.pixelsFor(perUnit);
  const int k = &texture == &picture ? 1 : picture.density();
  const SDL_Rect source{pictureSource.x * k, pictureSource.y * k, pictureSource.w * k,
                        pictureSource.h * k};
  SDL_Texture* handle = texture.handle();
  if (!handle) return;
  const float skew = col0.x * col1.x + col0.y * col1.y;
  if (std::fabs(skew) <= 1e-3f * len0 * len1) {
    // No skew: a rotated, scaled and possibly mirrored blit. (The renderers
    // blit faster than they fill triangles, and the software renderer draws
    // quarter-turned textured quads the wrong way round.)
    const float cs = col0.x / len0, sn = col0.y / len0;
    bool mirrorV = (col1.y * cs - col1.x * sn) < 0.f;
    bool mirrorH = false;
    float angle = 0.f;
    if (cs < -0.9999f) {  // a half turn is two mirrorings
      mirrorH = true;
      mirrorV = !mirrorV;
    } else if (std::fabs(sn) > 1e-4f) {
      angle = std::atan2(sn, cs) * 180.f / 3.14159265358979f;
    }
    const Vec2 centre = toPixels.apply({size.width * 0.5f, size.height * 0.5f});
    const float w = len0 * size.width, h = len1 * size.height;
    Blit blit{source, {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h}, {w * 0.5f, h * 0.5f}};
    if (!cutToTarget(blit, angle, mirrorH, mirrorV, targetSize_)) return;
    const Texture* drawn = &texture;
    if (angle == 0.f && !mirrorH && !mirrorV) {
      // The renderer covers whole pixels of the size, cut to integers.
      const int width = static_cast<int>(blit.dest.w), height = static_cast<int>(blit.dest.h);
      const SDL_Rect dest{static_cast<int>(blit.dest.x), static_cast<int>(blit.dest.y), width,
                          height};
      if (const Texture* scaled = scaledCopy(texture, blit.source, dest)) {
        drawn = scaled;
        handle = scaled->handle();
        blit.source = {0, 0, width, height};
        blit.dest.w = static_cast<float>(width);
        blit.dest.h = static_cast<float>(height);
      }
    }
    // Pixels without an alpha channel drawn at full opacity are copied: the
    // same pixels, without the per-pixel blend.
    const bool copy =
        drawn->opaque() && style.modulate.a == 255 && style.blend == BlendMode::Normal;
    if (angle == 0.f && !mirrorH && !mirrorV && composingScreen() &&
        composeCopy(*drawn, blit.source, blit.dest, style, copy)) {
      return;
    }
    SDL_SetTextureBlendMode(handle, copy ? SDL_BLENDMODE_NONE : toSdl(style.blend));
    SDL_SetTextureColorMod(handle, style.modulate.r, style.modulate.g, style.modulate.b);
    SDL_SetTextureAlphaMod(handle, style.modulate.a);
    if (angle == 0.f && !mirrorH && !mirrorV) {
      SDL_RenderCopyF(life_->renderer, handle, &blit.source, &blit.dest);
    } else {
      const int flip = (mirrorH ? SDL_FLIP_HORIZONTAL : 0) | (mirrorV ? SDL_FLIP_VERTICAL : 0);
      SDL_RenderCopyExF(life_->renderer, handle, &blit.source, &blit.dest, angle, &blit.pivot,
                        static_cast<SDL_RendererFlip>(flip));
    }
    return;
  }
  if (std::fabs(toPixels.determinant()) < kEpsilon) return;  // edge-on

  const float tw = static_cast<float>(texture.width());
  const float th = static_cast<float>(texture.height());
  float u0 = static_cast<float>(source.x) / tw;
  float u1 = static_cast<float>(source.x + source.w) / tw;
  float vTop = static_cast<float>(source.y) / th;
  float vBottom = static_cast<float>(source.y + source.h) / th;
  if (style.flipX) std::swap(u0, u1);
  if (style.flipY) std::swap(vTop, vBottom);
  const SDL_Color col{style.modulate.r, style.modulate.g, style.modulate.b, style.modulate.a};
  auto vertex = [&](float x, float y, float u, float v) {
    const Vec2 p = toPixels.apply({x, y});
    return SDL_Vertex{{p.x, p.y}, col, {u, v}};
  };
  const SDL_Vertex vertices[4] = {
      vertex(0.f, 0.f, u0, vBottom), vertex(size.width, 0.f, u1, vBottom),
      vertex(size.width, size.height, u1, vTop), vertex(0.f, size.height, u0, vTop)};
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_SetTextureBlendMode(handle, toSdl(style.blend));
  SDL_SetTextureColorMod(handle, 255, 255, 255);
  SDL_SetTextureAlphaMod(handle, 255);
  SDL_RenderGeometry(life_->renderer, handle, vertices, 4, kIndices, 6);
}

SDL_Rect RenderDevice::screenClip() const {
  SDL_Rect screen{0, 0, frame_.width, frame_.height};
  if (!SDL_RenderIsClipEnabled(life_->renderer)) return screen;
  SDL_Rect clip{}, inside{};
  SDL_RenderGetClipRect(life_->renderer, &clip);
  if (!SDL_IntersectRect(&screen, &clip, &inside)) return {0, 0, 0, 0};
  return inside;
}

bool RenderDevice::composeCopy(const Texture& texture, const SDL_Rect& source,
                               const SDL_FRect& dest, const QuadStyle& style, bool copy) {
  const compose::Pixels* pixels = texture.pixels();
  if (!pixels) return false;
  // Pixels without alpha blended (faded or added) take the renderer's
  // surface-alpha paths, which the kernels do not copy.
  if (!copy && !compose::hasAlpha(pixels->format)) return false;
  const SDL_Rect whole{0, 0, pixels->width, pixels->height};
  SDL_Rect within{};
  if (!SDL_IntersectRect(&source, &whole, &within) || within.w != source.w ||
      within.h != source.h) {
    return false;
  }
  const compose::Op op = copy                                 ? compose::Op::Copy
                         : style.blend == BlendMode::Additive ? compose::Op::Add
                                                              : compose::Op::Blend;
  const compose::Tint tint{style.modulate.r, style.modulate.g, style.modulate.b,
                           copy ? std::uint8_t{255} : style.modulate.a};
  // Whole pixels of the rectangle, cut towards zero, as the renderer takes it.
  const SDL_Rect to{static_cast<int>(dest.x), static_cast<int>(dest.y), static_cast<int>(dest.w),
                    static_cast<int>(dest.h)};
  const SDL_Rect clip = screenClip();
  SDL_RenderFlush(life_->renderer);
  if (to.w <= 0 || to.h <= 0) return true;  // nothing to cover
  if (to.w == source.w && to.h == source.h) {
    SDL_Rect shown{};
    if (!SDL_IntersectRect(&to, &clip, &shown)) return true;
    const SDL_Rect from{source.x + shown.x - to.x, source.y + shown.y - to.y, shown.w, shown.h};
    compose::blit(*pixels, from, frame_, shown, op, tint);
    return true;
  }
  // A stretch cut by the screen's edge or the clip rectangle rounds its
  // cut in ways of its own; the renderer draws it.
  if (to.x < clip.x || to.y < clip.y || to.x + to.w > clip.x + clip.w ||
      to.y + to.h > clip.y + clip.h) {
    return false;
  }
  compose::blitScaled(*pixels, source, frame_, to, op, tint);
  return true;
}

void RenderDevice::fillQuad(const Vec2 (&corners)[4], Color4B color) {
  if (color.a == 0) return;
  for (const Vec2& c : corners) {
    if (!finite({{c.x, c.y}})) return;
  }
  if (composingScreen() && !SDL_RenderIsClipEnabled(life_->renderer)) {
    // A quad over the whole screen (the fade) is one fill.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool square = true;
    for (const Vec2& c : corners) {
      x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
      y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    for (const Vec2& c : corners)
      square = square && (c.x == x0 || c.x == x1) && (c.y == y0 || c.y == y1);
    if (square && x0 == 0.f && y0 == 0.f && x1 == targetSize_.width && y1 == targetSize_.height) {
      SDL_RenderFlush(life_->renderer);
      compose::fill(frame_, {0, 0, frame_.width, frame_.height},
                    {color.r, color.g, color.b, color.a});
      return;
    }
  }
  const SDL_Color col{color.r, color.g, color.b, color.a};
  SDL_Vertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = project(corners[i]);
    vertices[i] = SDL_Vertex{{p.x, p.y}, col, {0.f, 0.f}};
  }
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  // Untextured geometry blends by the renderer's draw mode, which clear() left at "none".
  SDL_SetRenderDrawBlendMode(life_->renderer, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(life_->renderer, nullptr, vertices, 4, kIndices, 6);
}

void RenderDevice::drawTriangles(const Texture* texture, std::span<SDL_Vertex> vertices,
                                 std::span<const int> indices, BlendMode blend) {
  if (vertices.empty() || indices.empty()) return;
  SDL_Texture* handle = texture ? texture->handle() : nullptr;
  if (texture && !handle) return;
  for (const SDL_Vertex& v : vertices) {
    if (!finite({{v.position.x, v.position.y}})) return;
  }
  for (SDL_Vertex& v : vertices) {
    const Vec2 p = project({v.position.x, v.position.y});
    v.position = {p.x, p.y};
  }
  if (handle) {
    SDL_SetTextureBlendMode(handle, toSdl(blend));
    SDL_SetTextureColorMod(handle, 255, 255, 255);
    SDL_SetTextureAlphaMod(handle, 255);
  } else {
    SDL_SetRenderDrawBlendMode(life_->renderer, toSdl(blend));
  }
  SDL_RenderGeometry(life_->renderer, handle, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
}

const Texture* RenderDevice::turnsOf(const Texture& picture, int& cell) {
  const int diagonal = static_cast<int>(
      std::ceil(std::hypot(static_cast<double>(picture.width()), picture.height())));
  cell = diagonal + 2;
  if (picture.turns()) return picture.turns().get();
  SDL_Texture* handle = picture.handle();
  constexpr int kColumns = 8;
  if (!handle || cell > 512) return nullptr;
  SDL_Renderer* renderer = life_->renderer;
  SDL_Texture* sheet =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                        cell * kColumns, cell * ((kTurnSteps + kColumns - 1) / kColumns));
  if (!sheet) return nullptr;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, sheet);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_RenderClear(renderer);
  // Copied, not blended onto the clear sheet, so the cells keep the
  // picture's own colours and alpha.
  SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(handle, 255, 255, 255);
  SDL_SetTextureAlphaMod(handle, 255);
  for (int i = 0; i < kTurnSteps; ++i) {
    const float x = static_cast<float>((i % kColumns) * cell) +
                    0.5f * static_cast<float>(cell - picture.width());
    const float y = static_cast<float>((i / kColumns) * cell) +
                    0.5f * static_cast<float>(cell - picture.height());
    const SDL_FRect dest{x, y, static_cast<float>(picture.width()),
                         static_cast<float>(picture.height())};
    SDL_RenderCopyExF(renderer, handle, nullptr, &dest, 360.0 * i / kTurnSteps, nullptr,
                      SDL_FLIP_NONE);
  }
  int w = 0, h = 0;
  SDL_QueryTexture(sheet, nullptr, nullptr, &w, &h);
  // Each cell is drawn as the part of it that shows: the turned picture's
  // corners are transparent, and a copy costs by the pixel.
  auto parts = std::make_unique<SDL_Rect[]>(kTurnSteps);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const bool read =
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
  for (int i = 0; i < kTurnSteps; ++i) {
    const int x0 = (i % kColumns) * cell, y0 = (i / kColumns) * cell;
    int left = cell, top = cell, right = -1, bottom = -1;
    for (int y = 0; read && y < cell; ++y) {
      for (int x = 0; x < cell; ++x) {
        if ((pixels[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(w) +
                    static_cast<std::size_t>(x0 + x)] >>
             24) == 0) {
          continue;
        }
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    parts[static_cast<std::size_t>(i)] =
        read ? SDL_Rect{x0 + left, y0 + top, std::max(0, right - left + 1),
                        std::max(0, bottom - top + 1)}
             : SDL_Rect{x0, y0, cell, cell};
  }
  SDL_SetRenderTarget(renderer, previous);
  compose::Pixels store{};
  if (composing_ && read) {
    // The cells the kernels copy from: the sheet's pixels, read once.
    if (SDL_Texture* kept = createStore(SDL_PIXELFORMAT_ARGB8888, w, h, store)) {
      for (int y = 0; y < h; ++y) {
        std::memcpy(store.row(y),
                    pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                    static_cast<std::size_t>(w) * 4);
      }
      SDL_DestroyTexture(sheet);
      sheet = kept;
    }
  }
  SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_BLEND);
  picture.turnedParts() = std::move(parts);
  picture.turns() = std::make_unique<Texture>(life_, sheet, w, h, picture.name() + " turned",
                                              Texture::Kind::Target);
  picture.turns()->setPixels(store);
  return picture.turns().get();
}

bool RenderDevice::cutSprite(SDL_Rect& source, SDL_FRect& dest, float k) const {
  const float tw = targetSize_.width, th = targetSize_.height;
  if (dest.x >= tw || dest.y >= th || dest.x + dest.w <= 0.f || dest.y + dest.h <= 0.f) {
    return false;
  }
  if (dest.x >= 0.f && dest.y >= 0.f && dest.x + dest.w <= tw && dest.y + dest.h <= th) {
    return true;
  }
  auto cut = [k](float from, float length, float limit, int& first, int& count) {
    const int i0 = from < 0.f ? static_cast<int>(std::ceil(-from / k)) : 0;
    int i1 = count;
    if (from + length > limit) i1 = static_cast<int>(std::floor((limit - from) / k));
    i1 = std::min(i1, count);
    if (i0 >= i1) return false;
    first = i0;
    count = i1 - i0;
    return true;
  };
  int fx = 0, fy = 0, nx = source.w, ny = source.h;
  if (!cut(dest.x, dest.w, tw, fx, nx) || !cut(dest.y, dest.h, th, fy, ny)) return false;
  source = {source.x + fx, source.y + fy, nx, ny};
  dest = {dest.x + k * static_cast<float>(fx), dest.y + k * static_cast<float>(fy),
          k * static_cast<float>(nx), k * static_cast<float>(ny)};
  // What the renderer takes of it: whole pixels, cut towards zero.
  if (static_cast<int>(dest.x) + static_cast<int>(dest.w) > static_cast<int>(tw) ||
      static_cast<int>(dest.y) + static_cast<int>(dest.h) > static_cast<int>(th) ||
      static_cast<int>(dest.w) <= 0 || static_cast<int>(dest.h) <= 0) {
    return false;
  }
  return true;
}

bool RenderDevice::drawTurnedSprites(const Texture& picture, std::span<const TurnedSprite> sprites,
                                     BlendMode blend) {
  if (drawingOffscreen() || picture.width() <= 0 || picture.height() <= 0) return false;
  // The turned cells of the picture's own pixels, and of its denser copy
  // for the sprites drawn larger than the picture (made at the first such
  // sprite; a denser copy too large to turn leaves them to the plain cells).
  struct Cells {
    const Texture* sheet = nullptr;
    const SDL_Rect* parts = nullptr;
    int cell = 0;
    float width = 0.f;  // of the picture turned, in its pixels
  };
  auto cellsOf = [&](const Texture& level, Cells& out) {
    const Texture* sheet = turnsOf(level, out.cell);
    if (!sheet || !sheet->handle() || !level.turnedParts()) return false;
    SDL_SetTextureBlendMode(sheet->handle(), toSdl(blend));
    out = {sheet, level.turnedParts().get(), out.cell, static_cast<float>(level.width())};
    return true;
  };
  Cells plain, dense;
  if (!cellsOf(picture, plain)) return false;
  bool denseTried = false;
  constexpr int kColumns = 8;
  for (const TurnedSprite& s : sprites) {
    if (s.colour.a == 0 || s.width <= 0.f) continue;
    if (!finite({{s.centre.x, s.centre.y, s.width, s.degrees}})) continue;
    const Texture& level = picture.pixelsFor(s.width / static_cast<float>(picture.width()));
    if (&level != &picture && !denseTried) {
      denseTried = true;
      cellsOf(level, dense);
    }
    const Cells& cells = &level != &picture && dense.sheet ? dense : plain;
    float turn = std::fmod(s.degrees, 360.f);
    if (turn < 0.f) turn += 360.f;
    const int step = static_cast<int>(std::lround(turn * kTurnSteps / 360.f)) % kTurnSteps;
    SDL_Rect source = cells.parts[step];
    if (source.w <= 0 || source.h <= 0) continue;
    // The cell's corner on the target, then the part within it.
    const int cell = cells.cell;
    const Vec2 at = project(s.centre);
    const float k = s.width / cells.width;
    const float cornerX = at.x - 0.5f * k * static_cast<float>(cell);
    const float cornerY = at.y - 0.5f * k * static_cast<float>(cell);
    const SDL_FRect dest{cornerX + k * static_cast<float>(source.x - (step % kColumns) * cell),
                         cornerY + k * static_cast<float>(source.y - (step / kColumns) * cell),
                         k * static_cast<float>(source.w), k * static_cast<float>(source.h)};
    SDL_FRect onTarget = dest;
    // Cut to whole texels on the target: the renderer stretches a copy over
    // the edge through a scratch picture of its own, made and freed per copy.
    if (!cutSprite(source, onTarget, k)) continue;
    if (composingScreen() && composeCopy(*cells.sheet, source, onTarget,
                                         QuadStyle{s.colour, false, false, blend}, false)) {
      continue;
    }
    SDL_Texture* handle = cells.sheet->handle();
    SDL_SetTextureColorMod(handle, s.colour.r, s.colour.g, s.colour.b);
    SDL_SetTextureAlphaMod(handle, s.colour.a);
    SDL_RenderCopyF(life_->renderer, handle, &source, &onTarget);
  }
  return true;
}

SDL_Surface* RenderDevice::readScreen() {
  SDL_Surface* shot =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kDesignWidth),
                                     static_cast<int>(kDesignHeight), 32, SDL_PIXELFORMAT_RGBA32);
  if (!shot) return nullptr;
  SDL_Texture* previous = SDL_GetRenderTarget(life_->renderer);
  SDL_SetRenderTarget(life_->renderer, screen_);
  const int rc = SDL_RenderReadPixels(life_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                      shot->pixels, shot->pitch);
  SDL_SetRenderTarget(life_->renderer, previous);
  if (rc != 0) {
    logWarning("screen: cannot read pixels: %s", SDL_GetError());
    SDL_FreeSurface(shot);
    return nullptr;
  }
  return shot;
}

std::optional<Color4B> RenderDevice::screenPixel(int x, int yFromTop) {
  if (x < 0 || yFromTop < 0 || x >= static_cast<int>(kDesignWidth) ||
      yFromTop >= static_cast<int>(kDesignHeight)) {
    return std::nullopt;
  }
  std::uint8_t rgba[4] = {};
  const SDL_Rect one{x, yFromTop, 1, 1};
  SDL_Texture* previous = SDL_GetRenderTarget(life_->renderer);
  SDL_SetRenderTarget(life_->renderer, screen_);
  const int rc =
      SDL_RenderReadPixels(life_->renderer, &one, SDL_PIXELFORMAT_RGBA32, rgba, sizeof rgba);
  SDL_SetRenderTarget(life_->renderer, previous);
  if (rc != 0) return std::nullopt;
  return Color4B{rgba[0], rgba[1], rgba[2], rgba[3]};
}

}  // namespace engine

/*
 * Creates an offscreen target on the current director's device and redirects drawing into it
 * between begin and end. begin pushes the target and resets the canvas model, and end undoes both.
 * The drawing flag ties the calls together: render and end do nothing without a successful begin,
 * and a second begin is refused.
 */
#include "engine/RenderTexture.h"

#include <cstdio>

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/backend/RenderDevice.h"

namespace engine {

RenderTexture::RenderTexture() {
  setAnchorPoint(kAnchorCenter);
}

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height) {
  Director* director = Director::current();
  if (!director) {
    logWarning("render texture: no director");
    return nullptr;
  }
  // Two ints of 11 characters each make a name of 40, so 48 bytes are enough.
  char name[48];
  std::snprintf(name, sizeof name, "<render texture %dx%d>", width, height);
  TexturePtr texture = director->backend().device().createTarget(width, height, name);
  if (!texture) return nullptr;
  auto rt = std::make_shared<RenderTexture>();
  rt->texture_ = std::move(texture);
  rt->setContentSize({static_cast<float>(width), static_cast<float>(height)});
  return rt;
}

bool RenderTexture::begin(Color4B clear) {
  Director* director = Director::current();
  if (!director || drawing_ || !texture_) return false;
  RenderDevice& device = director->backend().device();
  if (!device.pushTarget(*texture_)) return false;
  // The target must already be pushed, or the clear would wipe the one drawn to before.
  device.clear(clear);
  Canvas& canvas = director->canvas();
  savedModel_ = canvas.model();
  canvas.setModel(Affine{});
  drawing_ = true;
  return true;
}

void RenderTexture::render(Node& node) {
  Director* director = Director::current();
  if (!director || !drawing_) return;
  // An identity parent transform places the node by its own transform alone, whatever its
  // ancestors have.
  node.visit(director->canvas(), Affine{});
}

void RenderTexture::end() {
  Director* director = Director::current();
  if (!director || !drawing_) return;
  director->backend().device().popTarget();
  director->canvas().setModel(savedModel_);
  drawing_ = false;
}

void RenderTexture::draw(Canvas& canvas) {
  if (!texture_) return;
  const Color3B c = color();
  const Size size = contentSize();
  canvas.quad(*texture_, {0.f, 0.f, size.width, size.height}, canvas.model(), size,
              QuadStyle{{c.r, c.g, c.b, opacity()}, flipX(), flipY(), BlendMode::Normal},
              {DrawKind::Picture, texture_->name(), {}, anchorPoint(), false});
}

}  // namespace engine

/*
 * Builds picture buttons and routes one claimed touch at a time to them. claimTouch remembers the
 * item it hit in tracked_, and the moved, ended and cancelled handlers work on that item alone,
 * each repeating the hit test through itemAt where position matters. Ending or cancelling clears
 * tracked_, so a handler called without a preceding successful claim does nothing.
 */
#include "engine/Menu.h"

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/backend/RenderDevice.h"

namespace engine {

MenuItemImage::MenuItemImage() {
  setAnchorPoint(kAnchorCenter);
}

std::shared_ptr<MenuItemImage> MenuItemImage::create(std::string_view normal,
                                                     std::string_view pressed, Callback callback) {
  auto item = std::make_shared<MenuItemImage>();
  item->normalName_ = std::string(normal);
  item->pressedName_ = std::string(pressed);
  item->callback_ = std::move(callback);
  // Without a director the item keeps no textures and no size: draw returns early and no touch can
  // hit it.
  if (Director* director = Director::current()) {
    item->normal_ = director->textureCache().addImage(normal);
    item->pressed_texture_ =
        pressed.empty() ? item->normal_ : director->textureCache().addImage(pressed);
    // The hit area follows the normal picture, even while a pressed picture of another size is
    // drawn.
    item->setContentSize(
        {static_cast<float>(item->normal_->width()), static_cast<float>(item->normal_->height())});
  }
  return item;
}

void MenuItemImage::activate() {
  // The callback may remove this item (or its whole scene): keep it alive.
  auto self = std::static_pointer_cast<MenuItemImage>(shared_from_this());
  if (callback_) callback_(*self);
}

void MenuItemImage::draw(Canvas& canvas) {
  const bool showPressed = pressed_ && pressed_texture_;
  const TexturePtr& t = showPressed ? pressed_texture_ : normal_;
  if (!t) return;
  const Color3B c = color();
  canvas.quad(*t, {0.f, 0.f, static_cast<float>(t->width()), static_cast<float>(t->height())},
              canvas.model(), {static_cast<float>(t->width()), static_cast<float>(t->height())},
              QuadStyle{{c.r, c.g, c.b, opacity()}, flipX(), flipY(), BlendMode::Normal},
              {DrawKind::Picture,
               showPressed ? pressedName_ : normalName_,
               {},
               anchorPoint(),
               t->isPlaceholder()});
}

Menu::Menu() {
  setContentSize(kDesignSize);
}

std::shared_ptr<Menu> Menu::create(std::vector<std::shared_ptr<MenuItemImage>> items) {
  auto menu = std::make_shared<Menu>();
  // All items get z 0, so list order is drawing order and the last one lies on top.
  for (auto& item : items) menu->addChild(std::move(item));
  return menu;
}

std::shared_ptr<MenuItemImage> Menu::itemAt(Vec2 point) const {
  const auto& kids = children();
  // Walks the drawing order backwards so the topmost item wins. A hidden or disabled item is
  // passed over and the one beneath it can be hit.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto item = std::dynamic_pointer_cast<MenuItemImage>(*it);
    if (item && item->isVisible() && item->isEnabled() && item->containsWorldPoint(point)) {
      return item;
    }
  }
  return nullptr;
}

bool Menu::claimTouch(const Touch& touch) {
  if (!enabled_) return false;
  auto item = itemAt(touch.location);
  if (!item) return false;
  item->setPressed(true);
  // Held weakly: an item destroyed during the touch makes lock() fail, and the later handlers
  // return.
  tracked_ = item;
  return true;
}

void Menu::claimedTouchMoved(const Touch& touch) {
  auto item = tracked_.lock();
  if (!item) return;
  // Compares with the topmost hit, so sliding under an overlapping item also un-presses this one.
  item->setPressed(itemAt(touch.location) == item);
}

void Menu::claimedTouchEnded(const Touch& touch) {
  auto item = tracked_.lock();
  // Cleared before the callback runs, so code called from it finds the menu with no touch in
  // progress.
  tracked_.reset();
  if (!item) return;
  item->setPressed(false);
  // Conditions may have changed since the touch began: a menu disabled or hidden meanwhile, or an
  // item removed from it, gives no callback.
  if (enabled_ && item->isVisibleInTree() && itemAt(touch.location) == item) item->activate();
}

void Menu::claimedTouchCancelled(const Touch&) {
  if (auto item = tracked_.lock()) item->setPressed(false);
  tracked_.reset();
}

}  // namespace engine

/*
 * Draws the shop popups and maps a touch to a pack row. Both machine popups go through drawShop
 * and differ only in head picture and close box position; the purchase overlay comes last, so that
 * it covers the rows already drawn. shopRowAt knows no drop, so its rows fit a shop drawn with a
 * drop of 0.
 */
#include "machine/ShopPopup.h"

#include <cmath>

#include "app/HostCalls.h"
#include "engine/Canvas.h"

namespace machine {
namespace {

constexpr engine::Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr float kRowPitch = 58.f;  // touch strips; the pictures stand 60 apart

}  // namespace

void drawShop(engine::Canvas& canvas, const ShopHead& head, float drop) {
  canvas.sprite("main_popup.png", {0, 730 - drop}, kLowerLeft, {.scale = {1.f, 1.17f}});
  canvas.sprite(head.picture, head.headAt, kLowerLeft);
  canvas.sprite("popup_closeup.png", head.closeAt, kLowerLeft);
  canvas.sprite("buy_moneyinfo.png", {70, 760 - drop}, kLowerLeft, {.scale = {1.f, 1.2f}});
  canvas.sprite("buy_price.png", {540, 1125 - drop}, kLowerLeft);
  for (int row = kShopRows - 1; row >= 0; --row) {
    canvas.sprite(kShopRowPictures[row], {510, 760.f - drop + 60.f * static_cast<float>(row)},
                  kLowerLeft);
  }
  if (app::purchaseUnderWay()) drawPurchaseUnderWay(canvas, drop);
}

void drawPurchaseUnderWay(engine::Canvas& canvas, float drop) {
  // The packs dimmed, and the words across them.
  canvas.fillRect({505, 755 - drop}, {665, 1122 - drop}, {0, 0, 0, 190});
  canvas.label("Arial Bold", 24, kPurchaseUnderWayText, {585, 940 - drop}, engine::kAnchorCenter,
               {255, 216, 74}, {}, {0.f, 0.f, engine::TextAlign::Center});
}

std::optional<int> shopRowAt(engine::Vec2 touch) {
  if (!kShopRowsArea.containsStrict(touch)) return std::nullopt;
  // A touch at y 1055 gives 295 / 58 = 5.09, row 5, although that row's picture starts at 760 +
  // 300 = 1060.
  const int row = static_cast<int>(std::floor((touch.y - kShopRowsArea.y) / kRowPitch));
  if (row < 0 || row >= kShopRows) return std::nullopt;
  return row;
}

void drawMenuBuy(engine::Canvas& canvas) {
  drawShop(canvas, {"popup_buy.png", {165, 1200}, {655, 1200}});
}

void drawBuy(engine::Canvas& canvas) {
  drawShop(canvas, {"not_eno.png", {50, 1200}, {655, 1210}});
}

}  // namespace machine

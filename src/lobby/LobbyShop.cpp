#include "lobby/LobbyShop.h"

#include "engine/Canvas.h"
#include "machine/ShopPopup.h"

namespace lobby {

void drawShop(engine::Canvas& canvas) {
  machine::drawShopPacks(canvas, kShopDrop);
  canvas.sprite("popup_buy.png", {165, 950}, engine::kAnchorBottomLeft);
  canvas.sprite("popup_closeup.png", {655, 965}, engine::kAnchorBottomLeft);
}

}  // namespace lobby

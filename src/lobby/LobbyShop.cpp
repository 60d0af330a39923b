/*
 * Draws the machine screens' shop popup with the lobbies' own title and drop.
 */
#include "lobby/LobbyShop.h"

#include "machine/ShopPopup.h"

namespace lobby {

void drawShop(engine::Canvas& canvas) {
  machine::drawShop(canvas, {"popup_buy.png", {165, 950}, {655, 965}}, kShopDrop);
}

}  // namespace lobby

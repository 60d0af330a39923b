#pragma once
// The shop popup of the lobby and the battle lobby: the packs of the machine screens' shop,
// 250 lower, under the shop's title and the close box. The rows are touched in strips of 60
// (lobby::shopRowAt); the close box is the lobby's shared one (lobby::kPopupCloseBox).

namespace engine {
class Canvas;
}

namespace lobby {

// How much lower than on the machine screens the lobbies draw the packs.
inline constexpr float kShopDrop = 250;

void drawShop(engine::Canvas& canvas);

}  // namespace lobby

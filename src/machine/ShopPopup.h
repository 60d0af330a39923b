#pragma once
// The shop popups of the machine screens: the shop opened by the shop button (`drawMenuBuy`) and
// the "not enough" variant shown when a stake cannot be paid (`drawBuy`). The battle machine
// shows the "not enough" variant too.
//
// Six pack rows, row 0 lowest on screen. The rows are drawn 60 pixels apart but touched in
// strips of 58 (rows 0..5 between y 760 and 1108), as the players of the game know them.

#include <optional>

#include "engine/Types.h"

namespace engine {
class Canvas;
}

namespace machine {

inline constexpr int kShopRows = 6;

// Row pictures, row 0 (lowest, cheapest pack) first.
inline constexpr const char* kShopRowPictures[kShopRows] = {
    "buy_19up.png", "buy_4up.png", "buy_9up.png", "buy_29up.png", "buy_49up.png", "buy_99up.png"};

// Touch areas, open intervals: a point on an edge is outside.
inline constexpr engine::Rect kShopCloseArea{620, 1190, 90, 89};  // x 620..710, y 1190..1279
inline constexpr engine::Rect kShopRowsArea{515, 760, 145, 348};  // x 515..660, y 760..1108

// The pack row under a touch inside kShopRowsArea: floor((y - 760) / 58), 0..5; nothing
// outside the area.
std::optional<int> shopRowAt(engine::Vec2 touch);

// The picture at the head of a shop (its title, or the "not enough" notice) and its close box,
// each by its lower left corner.
struct ShopHead {
  const char* picture;
  engine::Vec2 headAt;
  engine::Vec2 closeAt;
};

// What every shop shows, back to front: the panel, the head and the close box, the pack
// information, the price caption and the six rows, top row first, where the machine screens
// place them, then the purchase under way. `drop` lowers the panel and the packs (not the head):
// the lobbies draw them 250 lower.
void drawShop(engine::Canvas& canvas, const ShopHead& head, float drop = 0.f);

// While a purchase is under way (from the touch on a price until the store reports it), every
// shop dims its packs under these words; a second touch on a price buys nothing meanwhile.
inline constexpr const char* kPurchaseUnderWayText = "Purchase\nin progress...";
void drawPurchaseUnderWay(engine::Canvas& canvas, float drop = 0.f);

// The shop: panel, pack rows, title and close box.
void drawMenuBuy(engine::Canvas& canvas);
// The "not enough" shop: panel, pack rows, the "not_eno.png" notice and the close box.
void drawBuy(engine::Canvas& canvas);

}  // namespace machine

#pragma once
// The lobby's touch areas, in design pixels (origin bottom left, y up).
//
// Every area is strict on all four sides: a touch exactly on an edge is outside. The areas
// are given by their open intervals, x first, as the screens were laid out.

#include <optional>

namespace lobby {

struct HitArea {
  float left, right, bottom, top;
  constexpr bool contains(float x, float y) const {
    return x > left && x < right && y > bottom && y < top;
  }
};

// Touch began: the close box shared by the shop, profile and options popups.
inline constexpr HitArea kPopupCloseBox{650, 720, 955, 1015};

// Touch ended, tested in this order.
inline constexpr HitArea kCollectBonusArea{500, 690, 95, 190};
inline constexpr HitArea kShopRowsArea{515, 665, 509, 869};
inline constexpr HitArea kExitYesArea{250, 510, 390, 480};
inline constexpr HitArea kExitCloseArea{620, 700, 730, 815};

// The shop's six pack rows, 60 high from y 509, row 0 (the cheapest pack) lowest.
inline constexpr int kShopRowCount = 6;
inline constexpr float kShopRowHeight = 60;
static_assert(kShopRowsArea.top - kShopRowsArea.bottom == kShopRowCount * kShopRowHeight);

// The pack row under a touch: only strictly inside kShopRowsArea, and then always 0..5.
constexpr std::optional<int> shopRowAt(float x, float y) {
  if (!kShopRowsArea.contains(x, y)) return std::nullopt;
  const int row = static_cast<int>((y - kShopRowsArea.bottom) / kShopRowHeight);
  if (row < 0 || row >= kShopRowCount) return std::nullopt;
  return row;
}

// The profile popup's controls: the sex choice (the lobby's popup only) and the confirmation.
inline constexpr HitArea kProfileSexArea{269, 319, 493, 543};
inline constexpr HitArea kProfileConfirmArea{265, 450, 570, 645};

// The options popup's controls; the first that contains the touch acts.
enum class OptionsControl { None, Notify, Music, Effect, GoldToCoins, CoinsToGold };

struct OptionsControlArea {
  OptionsControl control;
  HitArea area;
};
inline constexpr OptionsControlArea kOptionsControls[] = {
    {OptionsControl::Notify, {490, 535, 705, 750}},
    {OptionsControl::Music, {490, 535, 780, 825}},
    {OptionsControl::Effect, {490, 535, 860, 900}},
    {OptionsControl::GoldToCoins, {290, 330, 560, 610}},
    {OptionsControl::CoinsToGold, {370, 420, 560, 610}},
};

constexpr OptionsControl optionsControlAt(float x, float y) {
  for (const auto& c : kOptionsControls) {
    if (c.area.contains(x, y)) return c.control;
  }
  return OptionsControl::None;
}

}  // namespace lobby

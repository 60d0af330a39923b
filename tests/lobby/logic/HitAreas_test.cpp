#include "lobby/logic/HitAreas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using lobby::OptionsControl;

// Every control answers just inside each of its four edges, and not on them.
TEST(OptionsControls, AnswerInsideTheirAreasAndNotOnTheEdges) {
  for (const lobby::OptionsControlArea& c : lobby::kOptionsControls) {
    const lobby::HitArea& a = c.area;
    const float midX = (a.left + a.right) / 2, midY = (a.bottom + a.top) / 2;
    const struct {
      float x, y;
      bool inside;
    } points[] = {
        {a.left + 0.5f, midY, true}, {a.right - 0.5f, midY, true}, {midX, a.bottom + 0.5f, true},
        {midX, a.top - 0.5f, true},  {a.left, midY, false},        {a.right, midY, false},
        {midX, a.bottom, false},     {midX, a.top, false},
    };
    for (const auto& p : points) {
      EXPECT_EQ(lobby::optionsControlAt(p.x, p.y) == c.control, p.inside)
          << static_cast<int>(c.control) << " at " << p.x << "," << p.y;
    }
  }
  EXPECT_EQ(lobby::optionsControlAt(360, 610), OptionsControl::None) << "the slider's place";
}

TEST(OptionsControls, DoNotOverlap) {
  for (const auto& a : lobby::kOptionsControls) {
    for (const auto& b : lobby::kOptionsControls) {
      if (&a == &b) continue;
      const bool apart = a.area.right <= b.area.left || b.area.right <= a.area.left ||
                         a.area.top <= b.area.bottom || b.area.top <= a.area.bottom;
      EXPECT_TRUE(apart) << static_cast<int>(a.control) << " and " << static_cast<int>(b.control);
    }
  }
}

// Every point around the shop, on a grid fine enough to take in the edges: a row only strictly
// inside the rows' area, and then always one of the six.
TEST(ShopRows, NoTouchGivesARowOutsideTheSix) {
  for (float x = 500; x <= 680; x += 0.5f) {
    for (float y = 480; y <= 900; y += 0.25f) {
      const std::optional<int> row = lobby::shopRowAt(x, y);
      ASSERT_EQ(row.has_value(), lobby::kShopRowsArea.contains(x, y)) << x << "," << y;
      if (!row) continue;
      ASSERT_GE(*row, 0) << x << "," << y;
      ASSERT_LT(*row, lobby::kShopRowCount) << x << "," << y;
    }
  }
  EXPECT_FALSE(lobby::shopRowAt(590, std::nanf(""))) << "not a point at all";
}

}  // namespace

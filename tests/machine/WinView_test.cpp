// The win lines as the player reads them over the reels: every line's ink stands out against its
// casing, and a shown line's amounts are printed over its star bursts.
#include "machine/WinView.h"

#include <gtest/gtest.h>

#include <string>

#include "SlotSceneTest.h"
#include "machine/logic/PayLineInk.h"
#include "records/Amounts.h"

namespace slot_test {
namespace {

using machine::Rgb;

TEST(PayLineInk, EveryLineStandsOutAgainstItsCasingInItsOwnHue) {
  int lifted = 0;
  for (int line = 1; line < static_cast<int>(machine::PayLines.size()); ++line) {
    SCOPED_TRACE(line);
    const Rgb own = machine::payLineTableColour(line);
    const Rgb ink = machine::payLineInk(line);
    EXPECT_GE(machine::contrast(ink, machine::kPayLineCasing), machine::kInkContrast);
    // The halo and the casing between them stand out against any colour a reel can show.
    EXPECT_GE(machine::contrast(machine::kPayLineHalo, machine::kPayLineCasing), 15.0);
    if (machine::contrast(own, machine::kPayLineCasing) >= machine::kInkContrast) {
      EXPECT_EQ(ink, own) << "a colour that stands out already is kept";
      continue;
    }
    ++lifted;
    // Lifted towards white only: every channel keeps its place among the others.
    EXPECT_GE(ink.r, own.r);
    EXPECT_GE(ink.g, own.g);
    EXPECT_GE(ink.b, own.b);
    EXPECT_EQ(own.r >= own.g, ink.r >= ink.g);
    EXPECT_EQ(own.g >= own.b, ink.g >= ink.b);
  }
  EXPECT_GT(lifted, 0) << "the dark purples, greens and blues";
  EXPECT_NE(machine::payLineInk(8), machine::payLineTableColour(8)) << "dark purple 64, 0, 64";
}

TEST_F(SlotSceneTest, ALinesAmountsArePrintedOverItsStarBursts) {
  const Tops tops = findTops([](const machine::Estimate& e) {
    return e.total > 0 && e.bonus < 3 && e.scatter < 3;
  });
  enter(playerRecord());
  spinTo(tops);
  stepUntil(machine::SlotState::ShowingWins);
  const machine::Estimate expected = evaluate(tops);
  const int line = slot().core().shownLine();
  const machine::LineResult& result = expected.lines[static_cast<std::size_t>(line)];
  const std::string amount = records::CommaPrint(static_cast<std::uint32_t>(result.win));

  // The frame after the line came up: its bursts burn, and its amounts lie above them.
  game().step();
  int lastStar = -1, firstAmount = -1, amounts = 0;
  const auto& draws = game().frame().draws;
  for (int i = 0; i < static_cast<int>(draws.size()); ++i) {
    const engine::DrawRecord& d = draws[static_cast<std::size_t>(i)];
    if (d.kind == engine::DrawKind::Picture && d.name == "ParticleStars.png") lastStar = i;
    if (d.kind == engine::DrawKind::Text && d.text == amount) {
      if (firstAmount < 0) firstAmount = i;
      ++amounts;
      EXPECT_EQ(d.color, machine::payLineColour(line));
    }
  }
  screenshot("win-line-over-bursts");
  ASSERT_GE(lastStar, 0) << "the bursts are burning";
  EXPECT_EQ(amounts, result.count);
  EXPECT_GT(firstAmount, lastStar);
}

}  // namespace
}  // namespace slot_test

// Pictures of the two bonus games: the card double-up table and the treasure boxes.
#include <array>
#include <numbers>
#include <utility>

#include "Painters.h"

namespace assetgen {
namespace {

// Builds each picture by filling and stroking distance shapes on a canvas the caller passes in,
// then lettering over them. Later calls cover earlier ones, so the order of steps decides what
// lies on top. The two table painters share one ground and convert design places, whose y grows
// upward, to picture places, whose y grows downward; the cards, boxes and explosion work directly
// in picture pixels. Nothing is kept between calls, though the deck painter reuses the card-back
// painter through a temporary canvas.
constexpr float kPi = std::numbers::pi_v<float>;

// The bonus-game backgrounds cover design y 0..745; this is a rectangle in
// design coordinates on such a picture.
Box table(float x0, float y0, float x1, float y1) {
  // The flip also swaps the edges: the design top y1 becomes the picture's smaller y. For example,
  // design y 655..715 becomes picture y 30..90.
  return {x0, 745 - y1, x1, 745 - y0};
}

// Covers the whole 720 x 745 picture, so it has to run before anything else is painted. The
// gradient radius of 560 is larger than the distance to the farthest corner, about 523, so the
// fade does not end inside the picture.
void tableGround(Canvas& c, Rgba centreColour, Rgba edgeColour) {
  const Box all{0, 0, 720, 745};
  c.fill(
      all, [&](P p) { return sdf::roundBox(p, all, 0.01f); },
      Radial{centreColour, edgeColour, {360, 380}, 560});
  const Box rail{0, 0, 720, 6};
  c.fill(
      rail, [&](P p) { return sdf::roundBox(p, rail, 0.01f); },
      Vertical{rgb(0xffe590), rgb(0x9a6a0a), 0, 6});
}

}  // namespace

void paintCardTable(Canvas& c, Fonts& f, const Picture& p) {
  tableGround(c, rgb(0x1f8a4a), rgb(0x0a3a1e));
  letter(c, f, p.text, 180, 745 - 665, Type{40, true, rgb(0xffd84a), kInk, 3}, Align::Centre, 300);
  // The stake display; the amount is printed from x 400.
  insetBox(c, table(390, 655, 708, 715), rgb(0x103a20), 10);
  letter(c, f, "WIN", 384, 745 - 685, Type{24, true, rgb(0xffd84a), kInk, 2}, Align::Right);
  // Where the drawn cards pile up: three rows of faces, from y 545 down to 302, above the
  // rules band.
  const Box history = table(334, 299, 712, 551);
  c.fill(
      history, [&](P q) { return sdf::roundBox(q, history, 18); }, rgb(0x000000, 0.18f));
  c.stroke(
      history, [&](P q) { return sdf::roundBox(q, history, 18); }, 2, rgb(0xffe590, 0.5f));
  // A band for the rules line, and a rail under the guess buttons.
  const Box rules = table(0, 256, 720, 298);
  c.fill(
      rules, [&](P q) { return sdf::roundBox(q, rules, 0.01f); }, rgb(0x000000, 0.35f));
  const Box rail = table(0, 0, 720, 245);
  c.fill(
      rail, [&](P q) { return sdf::roundBox(q, rail, 0.01f); }, rgb(0x000000, 0.2f));
}

void paintCardBack(Canvas& c) {
  const Box card{1, 1, 176, 269};
  auto shape = [&](P p) { return sdf::roundBox(p, card, 14); };
  c.fill(card, shape, rgb(0xf8f4ec));
  const Box inner = card.inset(9);
  auto innerShape = [&](P p) { return sdf::roundBox(p, inner, 8); };
  c.fill(inner, innerShape, Vertical{rgb(0xd0303c), rgb(0x801018), inner.y0, inner.y1});
  // A lattice of thin gold lines.
  c.fill(
      inner,
      [&](P p) {
        // Lines run where x + y is 11 more than a multiple of 22: at (60, 61) the sum 121 leaves
        // 11, so the distance is 0 and the point is on a line.
        const float u = std::fmod(p.x + p.y, 22.0f);
        // std::fmod keeps the sign of its first argument. Adding 1000 keeps the value positive
        // even at the card's bottom left, where x - y is below -200, so the spacing stays even.
        const float v = std::fmod(p.x - p.y + 1000.0f, 22.0f);
        // The nearer of the two line families counts, and 0.9 gives the lines their thickness. The
        // last term is zero until one pixel from the inner edge, then grows and ends the lines
        // just inside the rounded border.
        return std::min(std::fabs(u - 11.0f), std::fabs(v - 11.0f)) - 0.9f +
               std::max(0.0f, innerShape(p) + 1);
      },
      rgb(0xffd070, 0.55f));
  // A diamond around (88.5, 135), the middle of the card box.
  const std::array<P, 4> emblem = {P{88.5f, 95}, P{130, 135}, P{88.5f, 175}, P{47, 135}};
  c.fill(
      inner, [&](P p) { return sdf::polygon(p, emblem); }, rgb(0xffe08a));
  c.stroke(card, shape, 1.5f, rgb(0x505050));
}

void paintCardFace(Canvas& c) {
  // A blank face: the game prints the suit signs and the rank on it.
  const float h = static_cast<float>(c.height());
  // Only the height follows the canvas; the width is fixed to match the card back.
  const Box card{1, 1, 176, h - 1};
  auto shape = [&](P p) { return sdf::roundBox(p, card, 14); };
  c.fill(card, shape, Vertical{rgb(0xffffff), rgb(0xece8e0), 0, h});
  c.stroke(card, shape, 2, rgb(0x6a6a70));
}

void paintDeck(Canvas& c) {
  // The top card sits at the centre, where the turned card appears.
  Canvas back(177, 270);
  paintCardBack(back);
  // Drawn from the lowest card up, at x 37, 47 and 57, so the opaque top card covers the two
  // fainter ones.
  for (int k = 2; k >= 0; --k) c.draw(back, 57 - 10 * k, 0, k == 0 ? 1.0f : 0.85f);
}

void paintSuitSheet(Canvas& c) {
  // Spade top left, heart top right, diamond bottom left, club bottom right. Each sign sits in
  // the top 30 rows of its square, left of its middle: the card face is 132 rows tall and the
  // big sign is cut at its row 100 (x 65), the small one at 0.6 under the rank (x 26).
  constexpr float kSize = 27;
  constexpr P kInSquare{38, 16};
  for (const auto& [suit, corner] : {std::pair{0, P{0, 0}}, std::pair{2, P{100, 0}},
                                     std::pair{1, P{0, 100}}, std::pair{3, P{100, 100}}}) {
    suitSign(c, suit, {corner.x + kInSquare.x, corner.y + kInSquare.y}, kSize);
  }
}

void paintSuitButton(Canvas& c, Fonts& f, const Picture& p, int suit, bool pressed) {
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  buttonBody(c, box, rgb(0xf0e6cc), pressed, 16);
  // A pressed button moves its sign and text 2 pixels down and 1 to the right.
  const float shift = pressed ? 2.0f : 0.0f;
  suitSign(c, suit, {44 + shift * 0.5f, box.centre().y + shift}, 54);
  letter(c, f, p.text, 96 + shift * 0.5f, box.centre().y + shift,
         Type{30, true, pressed ? rgb(0x404040) : rgb(0x1a1a1a), kWhite, 0}, Align::Centre, 56);
}

void paintTreasureTable(Canvas& c, Fonts& f, const Picture& p) {
  tableGround(c, rgb(0x1f5a9a), rgb(0x0a1c3e));
  // Header: "OPEN BOXES - MATCH 3 TO WIN!", the game prints the 3.
  c.fill(
      table(395, 650, 475, 726),
      [&](P q) {
        return sdf::circle(q, {435, 745 - 688}, 36);
      },
      rgb(0x000000, 0.45f));
  // Ends at x 398, while the next text starts at 474; the gap leaves room for the printed number
  // over the dark disc.
  letter(c, f, "OPEN BOXES - MATCH", 398, 745 - 688, Type{26, true, rgb(0xffd84a), kInk, 2},
         Align::Right);
  letter(c, f, "TO WIN!", 474, 745 - 688, Type{26, true, rgb(0xffd84a), kInk, 2}, Align::Left);
  // The board of 4 x 5 boxes.
  const Box board = table(28, 88, 688, 572);
  c.fill(
      board, [&](P q) { return sdf::roundBox(q, board, 16); },
      Vertical{rgb(0x8a5a2a), rgb(0x4a2c10), board.y0, board.y1});
  c.stroke(
      board, [&](P q) { return sdf::roundBox(q, board, 16); }, 4, rgb(0xffd070));
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 5; ++col) {
      // Cells are 122 x 110 with 5 pixels between them. Row 0 is the bottom row, since design y
      // grows upward; the last column ends at x 670 and the top row at y 555, both inside the
      // board.
      const Box cell =
          table(40 + 127.0f * static_cast<float>(col), 100 + 115.0f * static_cast<float>(r),
                162 + 127.0f * static_cast<float>(col), 210 + 115.0f * static_cast<float>(r));
      c.fill(
          cell, [&](P q) { return sdf::roundBox(q, cell, 10); }, rgb(0x000000, 0.3f));
    }
  letter(c, f, p.text, 360, 745 - 45, Type{30, true, rgb(0xffd84a), kInk, 3}, Align::Centre, 640);
}

void paintBox(Canvas& c, Fonts& f, const Picture& p, bool open) {
  const Rgba wood = toneColour(p.tone);
  const Rgba gold = rgb(0xffd040);
  if (!open) {
    const Box body{8, 46, 114, 104};
    c.fill(
        body, [&](P q) { return sdf::roundBox(q, body, 8); },
        Vertical{darker(wood, 0.25f), darker(wood, 0.65f), body.y0, body.y1});
    // Overlaps the body by 4 pixels so no gap shows at the joint; the straps and lock then go over
    // both.
    const Box lid{6, 8, 116, 50};
    c.fill(
        lid, [&](P q) { return sdf::roundBox(q, lid, 16); },
        Vertical{lighter(wood, 0.15f), darker(wood, 0.35f), lid.y0, lid.y1});
    for (float x : {26.0f, 96.0f}) {
      const Box strap{x - 5, 8, x + 5, 104};
      c.fill(
          strap, [&](P q) { return sdf::roundBox(q, strap, 2); }, gold);
    }
    const Box lock{50, 46, 72, 70};
    c.fill(
        lock, [&](P q) { return sdf::roundBox(q, lock, 5); },
        Vertical{rgb(0xfff0a0), rgb(0xc08a10), 46, 70});
    letter(c, f, p.text, 61, 26, Type{24, true, rgb(0xfff4c0), kInk, 2});
    return;
  }
  // Open: the lid thrown back, a glowing inside where the prize is printed.
  const std::array<P, 4> lid = {P{14, 2}, P{108, 2}, P{116, 22}, P{6, 22}};
  c.fill(
      {0, 0, 122, 26}, [&](P q) { return sdf::polygon(q, lid); },
      Vertical{darker(wood, 0.5f), darker(wood, 0.2f), 2, 22});
  // Starts at y 20, above the lid's lower edge at 22, and runs behind the front board, which is
  // painted later from y 84. The overlaps hide the seams.
  const Box inside{8, 20, 114, 92};
  c.fill(
      inside, [&](P q) { return sdf::roundBox(q, inside, 10); },
      Vertical{darker(wood, 0.7f), darker(wood, 0.5f), 20, 92});
  const Box glow = inside.inset(6);
  c.fill(
      glow, [&](P q) { return sdf::roundBox(q, glow, 8); },
      Radial{rgb(0xfffbe0), rgb(0xf6d880), glow.centre(), 60});
  const Box front{8, 84, 114, 106};
  c.fill(
      front, [&](P q) { return sdf::roundBox(q, front, 6); },
      Vertical{darker(wood, 0.2f), darker(wood, 0.6f), front.y0, front.y1});
  const Box band{8, 84, 114, 89};
  c.fill(
      band, [&](P q) { return sdf::roundBox(q, band, 1); }, gold);
}

void paintExplosion(Canvas& c, int frame) {
  // Frames outside 1..8 are clamped, so frame 0 paints the same picture as frame 1.
  const float t = static_cast<float>(std::clamp(frame, 1, 8)) / 8.0f;  // 0.125 .. 1
  const P o{80, 80};
  const float reach = 18 + 60 * t;
  // Falls from about 0.89 to 0.15 rather than to zero, so the last frame still shows faintly.
  const float fade = 1.0f - t * 0.85f;
  // Smoke ring, fire ball, then sparks flying out.
  c.fill(
      {0, 0, 160, 160}, [&](P p) { return sdf::circle(p, o, reach); },
      Radial{rgb(0xffb040, 0.0f), rgb(0x6a3a20, 0.55f * fade), o, reach});
  // The ball shrinks against the smoke, from 70% of its radius to 35%. In pixels it grows from
  // about 18 to 28 at frame 6, then eases back slightly.
  c.fill(
      {0, 0, 160, 160}, [&](P p) { return sdf::circle(p, o, reach * (0.75f - 0.4f * t)); },
      Radial{rgb(0xfffbd0, fade), rgb(0xff6a10, 0.8f * fade), o, reach * 0.75f});
  for (int i = 0; i < 12; ++i) {
    // Twelve sparks 30 degrees apart; the term in t turns them all by about 4 degrees per frame.
    const float a = static_cast<float>(i) * kPi / 6.0f + t * 0.6f;
    const P from{o.x + std::cos(a) * reach * 0.6f, o.y + std::sin(a) * reach * 0.6f};
    const P to{o.x + std::cos(a) * reach * 1.05f, o.y + std::sin(a) * reach * 1.05f};
    // The added 0.6 keeps the sparks from thinning away as they fade.
    c.fill(
        {0, 0, 160, 160}, [&](P p) { return sdf::segment(p, from, to, 2.2f * fade + 0.6f); },
        rgb(0xffe070, fade));
  }
}

}  // namespace assetgen

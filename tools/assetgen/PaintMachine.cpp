// Pictures of the slot-machine screen: frame, symbols, coin box, lights, pay pages.
#include <array>
#include <numbers>
#include <string>

#include "Painters.h"
#include "machine/logic/PayLineInk.h"
#include "machine/logic/SlotTables.h"

namespace assetgen {
namespace {

// Builds the slot machine's pictures by layering filled and stroked distance shapes on a Canvas,
// with the origin at the top left and y growing downwards. Later calls cover earlier ones, so each
// painter works from background to text, and the order of its calls is part of the result. Colours
// come from a picture's tone or a machine's look, while pay and line figures are read from the
// machine tables, so the printed pages follow the game's data. The reel symbol picture is also the
// source of the thumbnails on the pay and rules pages.
constexpr float kPi = std::numbers::pi_v<float>;

// A design-space rectangle (x0..x1, y0..y1, origin bottom left) on a full
// 720 x 1280 picture.
Box design(float x0, float y0, float x1, float y1) {
  // The two y values change places as they are flipped, so the box's y0 is still its upper edge.
  // For example, design(34, 78, 206, 112) becomes y 1168..1202.
  return {x0, 1280 - y1, x1, 1280 - y0};
}

// The tiny corner radius leaves the corners practically square. The gradient spans the box's own
// height, so a band of any size runs the whole way from top to bottom colour.
void band(Canvas& c, Box b, Rgba top, Rgba bottom) {
  c.fill(
      b, [&](P p) { return sdf::roundBox(p, b, 0.01f); }, Vertical{top, bottom, b.y0, b.y1});
}
// The y is the line's middle in picture coordinates, not design ones, so callers flip it
// themselves. Design y 165 is passed as 1115, and the default width then covers 1113.5 to 1116.5.
void goldLine(Canvas& c, float x0, float x1, float y, float width = 3) {
  const Box b{x0, y - width * 0.5f, x1, y + width * 0.5f};
  band(c, b, rgb(0xffe58a), rgb(0xb07a10));
}
void lightBox(Canvas& c, Box b) {
  c.fill(
      b, [&](P p) { return sdf::roundBox(p, b, 6); },
      Vertical{rgb(0xfffbea), rgb(0xe6dcc0), b.y0, b.y1});
  c.stroke(
      b, [&](P p) { return sdf::roundBox(p, b, 6); }, 2, rgb(0xc9a23a));
}
// Like goldLine, this takes a picture y, which is why the callers write 1280 minus the design
// height.
void smallCaption(Canvas& c, Fonts& f, std::string_view text, float x, float y, Align align,
                  int size = 14) {
  letter(c, f, text, x, y, Type{size, true, rgb(0xffd850), kInk, 1}, align);
}

// The shape of paying symbol 1..10 and its colour.
struct SymbolShape {
  // Counts from 0, one less than the symbol number. A value that has no case of its own in
  // drawShape is drawn as the moon.
  int kind;  // see drawShape
  int colour;
};
// Indexed by symbol - 1, so the order of the rows fixes which picture belongs to which row of the
// pay table. The colours are the same on all machines; only the card behind the shape changes.
constexpr std::array<SymbolShape, 10> kShapes = {{
    {0, 0xffc820},  // 1 star
    {1, 0x38d8f0},  // 2 gem
    {2, 0xf03040},  // 3 heart
    {3, 0xff9a20},  // 4 coin
    {4, 0x8ae040},  // 5 triangle
    {5, 0xb060f0},  // 6 square
    {6, 0x4080ff},  // 7 hexagon
    {7, 0x2a2a34},  // 8 spade
    {8, 0x1a7a3a},  // 9 club
    {9, 0xd8dde6},  // 10 moon
}};

// Draws one shape centred on o, with s as roughly half its size. Each case only supplies a
// distance function, negative inside the shape, and leaves the edge and the shading to the shared
// helper.
void drawShape(Canvas& c, int kind, P o, float s, Rgba colour) {
  const Box b{o.x - s, o.y - s, o.x + s, o.y + s};
  const Vertical shade{lighter(colour, 0.45f), darker(colour, 0.2f), b.y0, b.y1};
  auto both = [&](auto&& shape) {
    // Subtracting 2.5 from the distance grows the shape by that much on all sides, and the box is
    // grown by 3 so that the wider shape still fits. This pass has to come first: the coloured one
    // then covers all but the rim.
    c.fill(
        b.inset(-3), [&](P p) { return shape(p) - 2.5f; }, kInk);  // dark edge
    c.fill(b, shape, shade);
  };
  switch (kind) {
    case 0: {
      const std::vector<P> v = starPoints(o, s, s * 0.45f, 5);
      both([&](P p) { return sdf::polygon(p, v); });
      break;
    }
    case 1: {
      // Since y grows downwards, the negative offsets form the flat top and the last point is the
      // lower tip. At s = 36 the gem reaches from 27 above the centre to 30.6 below it.
      const std::array<P, 5> v = {P{o.x - s * 0.8f, o.y - s * 0.35f},
                                  P{o.x - s * 0.45f, o.y - s * 0.75f},
                                  P{o.x + s * 0.45f, o.y - s * 0.75f},
                                  P{o.x + s * 0.8f, o.y - s * 0.35f}, P{o.x, o.y + s * 0.85f}};
      both([&](P p) { return sdf::polygon(p, v); });
      break;
    }
    case 2:
      both([&](P p) { return suitSdf(2, p, o, s * 1.7f); });
      break;
    case 3:
      both([&](P p) { return sdf::circle(p, o, s * 0.8f); });
      break;
    case 4: {
      const std::vector<P> v = regularPolygon({o.x, o.y + s * 0.15f}, s * 0.95f, 3);
      both([&](P p) { return sdf::polygon(p, v); });
      break;
    }
    case 5: {
      const Box sq{o.x - s * 0.7f, o.y - s * 0.7f, o.x + s * 0.7f, o.y + s * 0.7f};
      both([&](P p) { return sdf::roundBox(p, sq, s * 0.15f); });
      break;
    }
    case 6: {
      // The extra 30 degrees is half the angle between two corners of a hexagon, so corners and
      // side middles change places.
      const std::vector<P> v = regularPolygon(o, s * 0.85f, 6, kPi / 6);
      both([&](P p) { return sdf::polygon(p, v); });
      break;
    }
    case 7:
      both([&](P p) { return suitSdf(0, p, o, s * 1.75f); });
      break;
    case 8:
      both([&](P p) { return suitSdf(3, p, o, s * 1.75f); });
      break;
    default:
      // A crescent: a disc with a smaller one cut out of it, moved right and up. At s = 36 the
      // disc has radius 28.8 and the cut about 23.8, shifted by about 13.7 and 6.5.
      both([&](P p) {
        return sdf::cut(sdf::circle(p, o, s * 0.8f),
                        sdf::circle(p, {o.x + s * 0.38f, o.y - s * 0.18f}, s * 0.66f));
      });
      break;
  }
}

}  // namespace

// ---- frame -----------------------------------------------------------------------------

void paintFrame(Canvas& c, Fonts& f) {
  // The whole picture is painted opaque first and the two windows are cut out at the very end.
  // Anything painted over a window after its punch would hide what should show through.
  band(c, {0, 0, 720, 1280}, rgb(0x2c1e52), rgb(0x130c26));

  // Bottom panel: win and total-bet displays on the left, line and bet values
  // (black text) over their buttons.
  band(c, design(0, 0, 720, 165), rgb(0x3e2c74), rgb(0x1a1238));
  goldLine(c, 0, 720, 1280 - 165);
  // The lit side lights reach x 30 and from x 690, the idle ones x 28 and from x 692: the
  // displays stay inside x 34..688, centred on their figures (x 120, 518, 640).
  insetBox(c, design(34, 78, 206, 112), rgb(0x402080), 8);
  insetBox(c, design(34, 16, 206, 52), rgb(0x402080), 8);
  smallCaption(c, f, "TOTAL BET", 120, 1280 - 124, Align::Centre);
  smallCaption(c, f, "WIN", 120, 1280 - 63, Align::Centre);
  lightBox(c, design(470, 84, 566, 116));
  lightBox(c, design(592, 84, 688, 116));
  smallCaption(c, f, "LINES", 518, 1280 - 130, Align::Centre, 13);
  smallCaption(c, f, "BET / LINE", 640, 1280 - 130, Align::Centre, 13);

  // Columns beside the reels carry the side lights.
  band(c, design(0, 165, 53, 615), rgb(0x22163e), rgb(0x160e2a));
  band(c, design(668, 165, 720, 615), rgb(0x22163e), rgb(0x160e2a));
  // A gold bevel around the reel window.
  const Box reels = design(53, 165, 668, 615);
  // A negative inset grows the box. The bevel is filled as a solid plate over the reel area, and
  // the later punch of the reels leaves only a rim 7 wide.
  const Box bevel = reels.inset(-7);
  c.fill(
      bevel, [&](P p) { return sdf::roundBox(p, bevel, 10); },
      Vertical{rgb(0xffe590), rgb(0x9a6a0a), bevel.y0, bevel.y1});

  // Middle band: shop, pay-table and lobby buttons, the gold display.
  band(c, design(0, 615, 720, 745), rgb(0x4a2c82), rgb(0x23154a));
  goldLine(c, 0, 720, 1280 - 745);
  // The gold is printed right-aligned at x 640; the free-spin notice runs up to about x 495.
  insetBox(c, design(500, 650, 660, 694), rgb(0x402080), 8);
  smallCaption(c, f, "GOLD", 580, 1280 - 707, Align::Centre, 13);

  // Top bar: coins on the left, spin credits on the right, the logo between.
  band(c, design(0, 1205, 720, 1280), rgb(0x4a2c82), rgb(0x2a1850));
  goldLine(c, 0, 720, 1280 - 1205);
  // The coins end at x 270 and the logo (140 wide) begins at x 290.
  insetBox(c, design(60, 1223, 280, 1269), rgb(0x402080), 8);
  insetBox(c, design(470, 1223, 708, 1269), rgb(0x402080), 8);
  coinIcon(c, {36, 1280 - 1246}, 16);
  smallCaption(c, f, "COINS", 74, 1280 - 1260, Align::Left, 11);
  smallCaption(c, f, "SPINS", 478, 1280 - 1260, Align::Left, 11);

  // The sea and the coin box show through the upper window, the reels through the lower.
  const Box sea = design(8, 745, 712, 1205);
  // Works like the reel bevel, with a rim of 3. It must follow the bars, because it also covers
  // the gold lines at design y 745 and 1205 between x 5 and 715.
  c.fill(
      sea.inset(-3), [&](P p) { return sdf::roundBox(p, sea.inset(-3), 4); },
      Vertical{rgb(0xffe590), rgb(0x9a6a0a), sea.y0, sea.y1});
  // Both punches use the ungrown boxes, which is what keeps the gold rims standing around the
  // openings.
  c.punch(sea);
  c.punch(reels);
}

void paintLogo(Canvas& c, Fonts& f, const Picture& p) {
  // All measures follow from the picture's own size, so the logo can be resized without changes
  // here. A width of 140 leaves 120 for the text.
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  const Rgba base = toneColour(p.tone);
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, 18); },
      Vertical{rgb(0xffeeaa), rgb(0xa87410), box.y0, box.y1});
  const Box face = box.inset(4);
  c.fill(
      face, [&](P q) { return sdf::roundBox(q, face, 14); },
      Vertical{lighter(base, 0.3f), darker(base, 0.45f), face.y0, face.y1});
  letter(c, f, p.text, box.centre().x, box.centre().y,
         Type{p.text.find('\n') != std::string_view::npos ? 24 : 34, true, rgb(0xfff4c0), kInk, 3},
         Align::Centre, box.width() - 20, box.height() - 6);
}

// ---- reel symbols ------------------------------------------------------------------------

Canvas symbolPicture(Fonts& f, int machine, int symbol, int density) {
  // The drawing below uses these 115 x 150 coordinates whatever the density. The symbol must be at
  // least 1: 1..10 are the paying symbols, 11 is WILD, 12 BONUS, and higher numbers are drawn as
  // SCATTER.
  Canvas c(115, 150, density);
  const Box card{2, 2, 113, 148};
  const Rgba base = toneColour(machineLook(machine).tone);
  auto cardShape = [&](P p) { return sdf::roundBox(p, card, 14); };
  c.fill(card, cardShape, lighter(base, 0.55f));  // light rim in the machine's colour
  // Together with the card's own margin of 2, this puts the face at x 6..109 and y 6..144. The 4
  // left uncovered is the light rim.
  const Box face = card.inset(4);
  auto faceShape = [&](P p) { return sdf::roundBox(p, face, 11); };
  // Above the card's true middle at y 75, which leaves the foot free for the word or number
  // printed at y 122 or 124.
  const P mid{57.5f, 68};

  if (symbol >= 11) {
    // The three special symbols: a golden WILD, a purple BONUS chest, a
    // turquoise SCATTER burst, each touched by the machine's colour.
    const Rgba own = symbol == 11 ? rgb(0xf0a818) : symbol == 12 ? rgb(0x8a38d0) : rgb(0x10a8b0);
    const Rgba ground = mix(own, base, 0.2f);
    c.fill(face, faceShape,
           Vertical{lighter(ground, 0.45f), darker(ground, 0.35f), face.y0, face.y1});
    if (symbol == 11) {
      const std::vector<P> v = starPoints(mid, 44, 20, 5);
      c.fill(
          face, [&](P p) { return sdf::polygon(p, v); }, rgb(0xfff2b0, 0.55f));
    } else if (symbol == 12) {
      const Box chest{26, 44, 89, 92};
      c.fill(
          chest, [&](P p) { return sdf::roundBox(p, chest, 6); },
          Vertical{rgb(0xc07a30), rgb(0x6a3a10), chest.y0, chest.y1});
      // The strap and then the lock lie over the chest, so this order matters. The lock, x 52..63,
      // shares the chest's middle at 57.5 and is taller than the strap, so it stands out above and
      // below it.
      c.fill(
          chest,
          [&](P p) {
            return sdf::roundBox(p, Box{26, 62, 89, 68}, 1);
          },
          rgb(0xffd040));
      c.fill(
          chest,
          [&](P p) {
            return sdf::roundBox(p, Box{52, 58, 63, 74}, 2);
          },
          rgb(0xffe070));
    } else {
      const std::vector<P> v = starPoints(mid, 48, 16, 8);
      c.fill(
          face, [&](P p) { return sdf::polygon(p, v); }, rgb(0xd0fff8, 0.6f));
    }
    const std::string_view word = symbol == 11 ? "WILD" : symbol == 12 ? "BONUS" : "SCATTER";
    // Only the words get a width limit, since SCATTER is far longer than the one or two digits of
    // a paying symbol.
    letter(c, f, word, mid.x, 122, Type{26, true, kWhite, kInk, 3}, Align::Centre, 104);
  } else {
    c.fill(face, faceShape, Vertical{lighter(base, 0.25f), darker(base, 0.45f), face.y0, face.y1});
    // The table is read without a range check. Symbol 1 takes entry 0, and a symbol of 0 would
    // turn into a huge index.
    const SymbolShape& shape = kShapes[static_cast<std::size_t>(symbol - 1)];
    drawShape(c, shape.kind, mid, 36, rgb(shape.colour));
    letter(c, f, std::to_string(symbol), mid.x, 124, Type{28, true, kWhite, kInk, 3});
  }
  // Drawn last, so that the translucent white edge lies over the finished face.
  c.stroke(face, faceShape, 1.5f, rgb(0xffffff, 0.5f));
  return c;
}

// ---- coin box ----------------------------------------------------------------------------

void paintPeg(Canvas& c) {
  const P o{8, 8};
  c.fill(
      {0, 0, 16, 16}, [&](P p) { return sdf::circle(p, o, 7); },
      Radial{rgb(0xffffff), rgb(0x6a7484), {5.5f, 5.5f}, 9});
}

void paintCoin(Canvas& c) {
  coinIcon(c, {13, 13}, 12);
}

void paintLauncher(Canvas& c) {
  const Box body{3, 2, 97, 27};
  c.fill(
      body, [&](P p) { return sdf::roundBox(p, body, 10); },
      Vertical{rgb(0xe8ecf2), rgb(0x5a6272), body.y0, body.y1});
  c.stroke(
      body, [&](P p) { return sdf::roundBox(p, body, 10); }, 1.5f, rgb(0x2a303a));
  // The two lamps stand 28 to either side of x 50, the middle of the body and of the nozzle.
  for (float x : {22.0f, 78.0f})
    c.fill(
        body,
        [&](P p) {
          return sdf::roundBox(p, Box{x - 6, 6, x + 6, 23}, 2);
        },
        rgb(0xf0b020));
  // The nozzle at the centre, where the coins leave.
  const std::array<P, 4> nozzle = {P{38, 24}, P{62, 24}, P{55, 39}, P{45, 39}};
  // The nozzle starts at y 24, inside the body that ends at y 27, and is painted after it, so no
  // gap shows at the joint. It narrows downwards from 24 to 10 wide.
  c.fill(
      {30, 20, 70, 40}, [&](P p) { return sdf::polygon(p, nozzle); },
      Vertical{rgb(0xc0c8d4), rgb(0x3a404c), 24, 39});
}

void paintMultiplier(Canvas& c, Fonts& f, int value) {
  static constexpr std::array<int, 6> kColours = {0,        0x87ff87, 0xff0080,
                                                  0xffff00, 0x0080c0, 0xff80ff};
  // The clamp affects only the colour: a value of 7 would take the colour of 5 but still print X7.
  // It also means entry 0 is never read and merely lets the value serve as the index.
  const Rgba colour = rgb(kColours[static_cast<std::size_t>(std::clamp(value, 1, 5))]);
  const P o{40, 40};
  c.fill(
      {0, 0, 80, 80}, [&](P p) { return sdf::circle(p, o, 37); }, rgb(0x1a1030, 0.92f));
  c.stroke(
      {0, 0, 80, 80}, [&](P p) { return sdf::circle(p, o, 35); }, 4, colour);
  letter(c, f, "X" + std::to_string(value), 40, 41, Type{30, true, colour, kInk, 2}, Align::Centre,
         68);
}

// ---- win presentation --------------------------------------------------------------------

void paintSpinCoin(Canvas& c, int frame) {
  // Twelve frames make one turn about the vertical axis.
  const float angle = static_cast<float>(frame - 1) * kPi / 6.0f;
  // Frames count from 1, and each turns the coin by 30 degrees. Frame 3 gives a factor of 0.5 and
  // a half-width of 18. Frame 4 is edge on, where the floor of 0.1 keeps the half-width at 3.6;
  // without it the ellipse below would divide by almost zero.
  const float squeeze = std::max(0.1f, std::fabs(std::cos(angle)));
  // Frames 5 to 9, at 120 to 240 degrees, show the back, which gets a duller highlight.
  const bool back = std::cos(angle) < 0;
  const P o{40, 40};
  const float r = 36;
  // An approximate distance to an ellipse shifted sideways by dx. It is exactly zero on the
  // outline and negative inside; elsewhere the scaling by the smaller half-axis only estimates the
  // true distance.
  auto ellipse = [&](P p, float rx, float ry, float dx) {
    const float u = (p.x - o.x - dx) / rx;
    const float v = (p.y - o.y) / ry;
    return (std::hypot(u, v) - 1.0f) * std::min(rx, ry);
  };
  const float rx = r * squeeze;
  const float rim = 5.0f * std::sin(angle);  // the edge shows on the turning side
  c.fill(
      {0, 0, 80, 80}, [&](P p) { return ellipse(p, rx + std::fabs(rim) * 0.5f, r, rim * 0.5f); },
      rgb(0x8a5a00));
  const Rgba light = back ? rgb(0xe8c050) : rgb(0xfff0a0);
  c.fill(
      {0, 0, 80, 80}, [&](P p) { return ellipse(p, rx, r, -rim * 0.3f); },
      Radial{light, rgb(0xc08a10), {o.x - rx * 0.3f, o.y - r * 0.35f}, r * 1.5f});
  // Leaves out the inner ring when the coin is nearly edge on. Of the twelve frames only 4 and 10
  // fall below the limit; the next narrowest have a factor of 0.5.
  if (squeeze > 0.35f)
    c.stroke(
        {0, 0, 80, 80}, [&](P p) { return ellipse(p, rx * 0.7f, r * 0.7f, -rim * 0.3f); }, 3,
        rgb(0xa86e08, 0.8f));
}

// The left and right strips are mirror images. The picture's tone decides between idle and running
// lights, and pattern has no effect on idle ones.
void paintLights(Canvas& c, const Picture& p, int pattern, bool left) {
  const float w = static_cast<float>(p.width);
  const float h = static_cast<float>(p.height);
  const bool idle = p.tone == Tone::Blue;
  // The strip keeps to the screen's edge (x 0..28 or 692..720 for the 48-wide idle columns),
  // clear of the displays on the panel below the reels.
  const float stripWidth = std::min(w, 30.0f);
  // For a width of 48 the strip is x 2..28 on the left and x 20..46 on the right. A picture no
  // wider than 30 is filled by it, apart from a margin of 2.
  const Box strip =
      left ? Box{2, 2, stripWidth - 2, h - 2} : Box{w - stripWidth + 2, 2, w - 2, h - 2};
  c.fill(
      strip, [&](P q) { return sdf::roundBox(q, strip, 8); },
      Vertical{rgb(0x2a1a4a), rgb(0x120a24), 0, h});
  // A chrome edge on the side that faces the reels.
  const Box edge =
      left ? Box{strip.x1 - 4, 4, strip.x1, h - 4} : Box{strip.x0, 4, strip.x0 + 4, h - 4};
  c.fill(
      edge, [&](P q) { return sdf::roundBox(q, edge, 2); },
      Vertical{rgb(0xf0f0ff), rgb(0x7080a0), 0, h});
  // The bulbs keep 6 from the inner side of the strip, which clears the chrome edge of 4 by 2.
  // With a width of 48 they stand in x 4..22 or x 26..44.
  const Box bulbStrip = left ? Box{4, 6, strip.x1 - 6, h - 6} : Box{strip.x0 + 6, 6, w - 4, h - 6};
  // One bulb for each full 26 of height, rounded down: a height of 450 gives 17.
  const int count = static_cast<int>(h / 26.0f);
  if (idle) {
    bulbs(c, bulbStrip, count, true, 0, rgb(0x4aa8ff), rgb(0x1a3060));
  } else {
    bulbs(c, bulbStrip, count, true, pattern, pattern == 2 ? rgb(0xff5050) : rgb(0xffd040),
          rgb(0x5a3a20));
  }
}

void paintSparkle(Canvas& c) {
  // White, so that the burst's colours tint it.
  const P o{16, 16};
  c.fill(
      {0, 0, 32, 32}, [&](P p) { return sdf::circle(p, o, 14); },
      Radial{rgb(0xffffff, 0.8f), rgb(0xffffff, 0.0f), o, 14});
  const std::vector<P> v = starPoints(o, 15, 4, 4);
  c.fill(
      {0, 0, 32, 32}, [&](P p) { return sdf::polygon(p, v); }, kWhite);
}

void paintStar(Canvas& c) {
  const P o{32, 34};
  c.fill(
      {0, 0, 64, 64}, [&](P p) { return sdf::circle(p, o, 31); },
      Radial{rgb(0xfff4a0, 0.7f), rgb(0xffd040, 0.0f), o, 31});
  const std::vector<P> v = starPoints(o, 28, 12, 5);
  // The same star grown by 2 in dark brown. It goes over the glow and under the bright star, which
  // leaves it as an outline.
  c.fill(
      {0, 0, 64, 64}, [&](P p) { return sdf::polygon(p, v) - 2; }, rgb(0x8a5000));
  c.fill(
      {0, 0, 64, 64}, [&](P p) { return sdf::polygon(p, v); },
      Vertical{rgb(0xfff8c0), rgb(0xf0a010), 8, 60});
}

// ---- pay-table popup pages (drawn over main_popup.png) ---------------------------------

namespace {

// The foot of every page, design y 730..810: the hint "Touch Screen to Scroll." is printed from
// x 510 at y 755 and runs to the screen's edge, so the band has no side edges, and the last page
// prints the return to player at y 790 from x 40. It covers the popup's rim and its light plate.
void pageFoot(Canvas& c) {
  // Measured up from the canvas's lower edge, so the foot stays 80 high on a page of any height.
  // The page painters call this first, and their texts are drawn afterwards.
  const float w = static_cast<float>(c.width());
  const float h = static_cast<float>(c.height());
  const Box foot{0, h - 80, w, h};
  c.fill(
      foot, [&](P q) { return sdf::roundBox(q, foot, 0.01f); },
      Vertical{rgb(0x2a1650), rgb(0x1a0c34), foot.y0, foot.y1});
  const Box line{0, h - 81, w, h - 78};
  c.fill(
      line, [&](P q) { return sdf::roundBox(q, line, 0.01f); },
      Vertical{rgb(0xffe58a), rgb(0xb07a10), line.y0, line.y1});
}

}  // namespace

namespace {

Rgba fromRgb(machine::Rgb c) {
  // Packs the channels as 0xRRGGBB, the form that rgb takes. Each channel must stay within 0..255
  // or it would spill into its neighbour.
  return rgb((c.r << 16) | (c.g << 8) | c.b);
}

// The ten paying symbols of a machine with their pays for 2 to 5 in a row, in two rows of five.
void paintPays(Canvas& c, Fonts& f, int machine) {
  const MachineLook& look = machineLook(machine);
  letter(c, f, std::string(look.name) + "  PAYS", 360, 30, Type{30, true, rgb(0xffd84a), kInk, 3},
         Align::Centre, 660);
  for (int symbol = 1; symbol <= 10; ++symbol) {
    // The ten symbols fill five columns, each 144 wide, and 72 is the middle of the first. Symbol
    // 7 gets i = 1, so cx is 216 and it stands in the lower row.
    const int i = (symbol - 1) % 5;
    const float top = symbol <= 5 ? 56 : 160;
    const float cx = 72 + 144 * static_cast<float>(i);
    const Canvas thumb = symbolPicture(f, machine, symbol).resized(48, 63);
    // The thumbnail takes cx - 66 to cx - 18. The run lengths end at cx + 4 and the pays begin at
    // cx + 9, so both line up whatever their number of digits.
    c.draw(thumb, static_cast<int>(cx) - 66, static_cast<int>(top) + 8);
    // Row `symbol` of the machine's pay table; entry n is the pay for a run of n + 1.
    const machine::PayRow& pays =
        machine::machineInfo(machine).payTable->at(static_cast<std::size_t>(symbol));
    float y = top + 10;
    for (int run = 5; run >= 2; --run) {
      const int pay = pays[static_cast<std::size_t>(run - 1)];
      // A run that pays nothing is left out, and y moves on only after a printed line, so no gap
      // appears. Four lines in the upper row stand at y 66, 88, 110 and 132, clear of the lower
      // row that starts at 160.
      if (pay == 0) continue;
      letter(c, f, std::to_string(run) + "x", cx + 4, y, Type{18, true, rgb(0xffd84a), kInk, 2},
             Align::Right);
      letter(c, f, std::to_string(pay), cx + 9, y, Type{18, true, kWhite, kInk, 2}, Align::Left);
      y += 22;
    }
  }
  letter(c, f,
         "A line pays its longest run from reel 1 to the right, times the BET PER LINE.\n"
         "Only the LINES in play pay, each on its own.",
         360, 300, Type{18, true, kWhite, kInk, 2}, Align::Centre, 680);
  letter(c, f, "WILD, BONUS and SCATTER: see the RULES page.", 360, 352,
         Type{18, true, rgb(0xffd84a), kInk, 2}, Align::Centre, 680);
}

// Each pay line of a machine as a small map of the 5 x 3 reel window, numbered, in its ink.
void paintLines(Canvas& c, Fonts& f, int machine) {
  const MachineLook& look = machineLook(machine);
  const int lines = machine::machineInfo(machine).maxLines;
  letter(c, f, std::string(look.name) + "  PAY LINES  1-" + std::to_string(lines), 360, 28,
         Type{30, true, rgb(0xffd84a), kInk, 3}, Align::Centre, 660);
  constexpr float kCellW = 18, kCellH = 14, kGap = 2;
  for (int line = 1; line <= lines; ++line) {
    const int col = (line - 1) % 5, row = (line - 1) / 5;
    const float x0 = 38 + 136 * static_cast<float>(col);
    const float y0 = 52 + 62 * static_cast<float>(row);
    letter(c, f, std::to_string(line), x0 + 14, y0 + 24, Type{18, true, kWhite, kInk, 2},
           Align::Centre);
    // The number uses the first 30 of the block. The map is 98 wide, five cells and four gaps, so
    // it ends at x0 + 128, within the column step of 136.
    const float gx = x0 + 30;
    auto cellBox = [&](int reel, int r) {
      const float x = gx + (kCellW + kGap) * static_cast<float>(reel);
      const float y = y0 + (kCellH + kGap) * static_cast<float>(r);
      return Box{x, y, x + kCellW, y + kCellH};
    };
    for (int r = 0; r < 3; ++r)
      for (int reel = 0; reel < 5; ++reel) {
        const Box cell = cellBox(reel, r);
        c.fill(
            cell, [&](P q) { return sdf::roundBox(q, cell, 3); }, rgb(0x000000, 0.45f));
      }
    const Rgba ink = fromRgb(machine::payLineInk(line));
    const Rgba casing = fromRgb(machine::kPayLineCasing);
    // The table is indexed by the line number itself, so this page reads from entry 1 onwards.
    const auto& cells = machine::BattlePayTables[static_cast<std::size_t>(line)];
    std::array<P, 5> centres{};
    for (std::size_t reel = 0; reel < 5; ++reel) {
      // The tens of a table value give the row, counted from the top, and the units are dropped. A
      // value of 21 puts the line in row 2, the lowest. The reel comes from the position in the
      // entry.
      const Box cell = cellBox(static_cast<int>(reel), cells[reel] / 10);
      centres[reel] = cell.centre();
    }
    const Box all{gx - 4, y0 - 4, gx + 5 * (kCellW + kGap) + 4, y0 + 3 * (kCellH + kGap) + 4};
    // The wide casing goes first and the narrower ink over it, so the line keeps an outline where
    // it crosses the dark cells.
    for (const auto& [width, colour] : {std::pair{3.5f, casing}, std::pair{1.8f, ink}}) {
      c.fill(
          all,
          [&](P q) {
            float d = 1e9f;
            // Taking the smallest distance joins the four segments into one shape. It is filled in
            // one go, so the bends have no seams, and the casing of one segment cannot cover the
            // ink of the next.
            for (std::size_t k = 0; k + 1 < centres.size(); ++k)
              d = std::min(d, sdf::segment(q, centres[k], centres[k + 1], width));
            return d;
          },
          colour);
    }
    // The dots come after the line to cover its corners and mark the cell it uses on each reel.
    for (const P centre : centres) {
      const Box dot{centre.x - 5, centre.y - 4, centre.x + 5, centre.y + 4};
      c.fill(
          dot, [&](P q) { return sdf::roundBox(q, dot, 2); }, ink);
      c.stroke(
          dot, [&](P q) { return sdf::roundBox(q, dot, 2); }, 1.2f, casing);
    }
  }
}

}  // namespace

void paintPayPage(Canvas& c, Fonts& f, int page) {
  pageFoot(c);
  // Pages count from 1 and come in pairs, pays before lines. Pages 1 and 2 both give machine 1,
  // and page 3 opens machine 2.
  const int machine = (page + 1) / 2;
  if ((page - 1) % 2 == 0) {
    paintPays(c, f, machine);
  } else {
    paintLines(c, f, machine);
  }
}

void paintRulesPage(Canvas& c, Fonts& f, int machine) {
  pageFoot(c);
  const MachineLook& look = machineLook(machine);
  letter(c, f, std::string(look.name) + "  RULES", 360, 30, Type{30, true, rgb(0xffd84a), kInk, 3},
         Align::Centre, 660);
  // The order must match symbols 11, 12 and 13, because one loop index picks both the text and the
  // picture beside it.
  static constexpr std::array<std::string_view, 3> kRules = {
      "WILD counts as the symbol that opens the line,\n"
      "or as reel 2's when the line opens with WILD.\n"
      "A line that opens WILD, WILD pays nothing.",
      "3 or more BONUS anywhere with no line win open\n"
      "the TREASURE game: open boxes until 3 show the\n"
      "same prize. BONUS pays nothing on a line.",
      "3 or more SCATTER anywhere give 10 FREE SPINS,\n"
      "with or without a line win. SCATTER pays free\n"
      "spins only, never gold.",
  };

  for (int i = 0; i < 3; ++i) {
    // The blocks start at y 58, 152 and 246. The picture is 75 high, so y + 38 sets the text at
    // its middle, and the last picture ends at 321, above the bets line at 356.
    const float y = 58 + 94 * static_cast<float>(i);
    c.draw(symbolPicture(f, machine, 11 + i).resized(58, 75), 28, static_cast<int>(y));
    letter(c, f, kRules[static_cast<std::size_t>(i)], 104, y + 38, Type{20, true, kWhite, kInk, 2},
           Align::Left, 604, 90);
  }
  // The first and last entries are printed as the limits, so the text is right only while the bet
  // table runs from lowest to highest.
  const std::string bets = " PAY LINES   -   BET " +
                           std::to_string(machine::BetPerLineGold.front()) + " TO " +
                           std::to_string(machine::BetPerLineGold.back()) + " PER LINE";
  letter(c, f, std::to_string(machine::machineInfo(machine).maxLines) + bets, 360, 356,
         Type{22, true, rgb(0xffd84a), kInk, 2}, Align::Centre, 660);
}

void paintHelpPage(Canvas& c, Fonts& f, const Picture& p) {
  pageFoot(c);
  letter(c, f, p.text, 360, 36, Type{32, true, rgb(0xffd84a), kInk, 3}, Align::Centre, 660);
  static constexpr std::array<std::string_view, 7> kLines = {
      "Coins fly from the launcher at the top, 10 per launch.",
      "Where a coin lands on the strip it wins 0, 1, 2 or 5 SPINS.",
      "Each paid spin uses 1 SPIN and LINES x BET in gold.",
      "Free spins cost nothing.  AUTO keeps the reels turning.",
      "After a win, DOUBLE gambles it on the colour or suit of a card.",
      "LOBBY leaves the machine: coins in the box are lost.",
      "In free play, the return to player below is for the LINES and BET in play.",
  };
  // One size for every line: the largest at which the widest fits.
  int size = 21;
  // The size is not reset between lines, so it can only shrink: if one line needs 19, the next
  // starts from 19. At 12 the search stops, even if a line is still wider than 640.
  for (std::string_view line : kLines)
    while (size > 12 && textWidth(f, line, true, size) > 640) --size;
  // The last line, the one about the return to player, is printed in gold. It stands at y 334.
  for (std::size_t i = 0; i < kLines.size(); ++i)
    letter(c, f, kLines[i], 40, 82 + 42 * static_cast<float>(i),
           Type{size, true, i + 1 == kLines.size() ? rgb(0xffd84a) : kWhite, kInk, 2}, Align::Left);
}

void paintClock(Canvas& c, Fonts& f, const Picture& p) {
  const P o{20, 20};
  // Face, rim and then the two hands, so that the hands lie on top. The upright hand is 12 long
  // and the other about 9.
  c.fill(
      {0, 0, 40, 40}, [&](P q) { return sdf::circle(q, o, 17); }, rgb(0xfff4d0));
  c.stroke(
      {0, 0, 40, 40}, [&](P q) { return sdf::circle(q, o, 16); }, 3, rgb(0xf0b020));
  c.fill(
      {0, 0, 40, 40},
      [&](P q) {
        return sdf::segment(q, o, {20, 8}, 1.6f);
      },
      kInk);
  c.fill(
      {0, 0, 40, 40},
      [&](P q) {
        return sdf::segment(q, o, {29, 22}, 1.6f);
      },
      kInk);
  letter(c, f, p.text, 42, 20, Type{22, true, rgb(0xffd850), kInk, 2}, Align::Left, 56);
}

void paintInfoBox(Canvas& c, const Picture& p) {
  const Box box{1, 1, static_cast<float>(p.width) - 1, static_cast<float>(p.height) - 1};
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, 7); },
      Vertical{rgb(0x5a2c9a, 0.92f), rgb(0x24103e, 0.92f), box.y0, box.y1});
  // A thin edge, to leave the inside to the texts.
  c.stroke(
      box.inset(0.5f), [&](P q) { return sdf::roundBox(q, box.inset(0.5f), 6.5f); }, 1.0f,
      rgb(0xf0c040));
}

}  // namespace assetgen

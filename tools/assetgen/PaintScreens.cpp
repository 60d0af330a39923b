// Pictures of the lobby, its popups, the battle lobby and the ranking screen.
#include <array>
#include <string>

#include "Painters.h"
#include "machine/logic/SlotTables.h"

namespace assetgen {
namespace {

Box whole(const Canvas& c) {
  return {0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())};
}
Box design(float x0, float y0, float x1, float y1) {
  return {x0, 1280 - y1, x1, 1280 - y0};
}

void ground(Canvas& c, Rgba top, Rgba bottom) {
  const Box all = whole(c);
  c.fill(
      all, [&](P p) { return sdf::roundBox(p, all, 0.01f); }, Vertical{top, bottom, 0, all.y1});
}

std::string thousands(int value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void caption(Canvas& c, Fonts& f, std::string_view text, float x, float y, Align align, int size) {
  letter(c, f, text, x, y, Type{size, true, rgb(0xffd850), kInk, 2}, align);
}

// Three symbols of a machine side by side, for its tiles.
void symbolRow(Canvas& c, Fonts& f, int machine, P centre, int width, int height) {
  constexpr std::array<int, 3> kShown = {1, 11, 2};
  const int gap = width / 5;
  for (std::size_t i = 0; i < kShown.size(); ++i) {
    const Canvas thumb =
        symbolPicture(f, machine, kShown[i], c.density()).resized(width, height, c.density());
    const int x =
        static_cast<int>(centre.x) + (static_cast<int>(i) - 1) * (width + gap) - width / 2;
    c.draw(thumb, x, static_cast<int>(centre.y) - height / 2);
  }
}

}  // namespace

void paintLobbyBack(Canvas& c, Fonts& f) {
  // The lobby draws it 0.91 tall, so it is 1407 tall to fill the screen; the
  // title and the counter frames sit where the lobby prints its figures
  // (gold and coin at y 1062 on screen). The battle lobby draws it full size
  // and shows its lower 1280 rows.
  constexpr int top = 1407 - 1280;  // rows above the part both lobbies share
  ground(c, rgb(0x3a1460), rgb(0x0e0620));
  const Box all = whole(c);
  c.fill(
      all,
      [&](P p) {
        return sdf::circle(p, {360, 560 + top}, 620);
      },
      Radial{rgb(0xa050ff, 0.35f), rgb(0xa050ff, 0.0f), {360, 560 + top}, 620});
  c.fill(
      all,
      [&](P p) {
        return sdf::rays(p, {360, 560 + top}, 12);
      },
      rgb(0xffffff, 0.04f));
  bulbs(c, Box{2, 170 + top, 22, 1060 + top}, 34, true, 1, rgb(0xffd040), rgb(0x5a3a20));
  bulbs(c, Box{698, 170 + top, 718, 1060 + top}, 34, true, 2, rgb(0xffd040), rgb(0x5a3a20));

  letter(c, f, "TINDAR ELS CASINO", 360, 38 + top, Type{40, true, rgb(0xffd84a), kInk, 3},
         Align::Centre, 680);
  insetBox(c, Box{148, 92 + top, 354, 140 + top}, rgb(0x402080), 10);
  insetBox(c, Box{452, 92 + top, 702, 140 + top}, rgb(0x402080), 10);
  coinIcon(c, {122, 116 + top}, 19);
  goldIcon(c, {424, 116 + top}, 36);
  caption(c, f, "COINS", 152, 80 + top, Align::Left, 13);
  caption(c, f, "GOLD", 456, 80 + top, Align::Left, 13);
}

void paintMachineTile(Canvas& c, Fonts& f, const Picture& p, int machine) {
  const Box box = whole(c).inset(2);
  const bool locked = machine == 0;
  const Rgba base = toneColour(p.tone);
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, 22); },
      Vertical{rgb(0xffeeaa), rgb(0x9a6a0a), 0, 259});
  const Box face = box.inset(6);
  c.fill(
      face, [&](P q) { return sdf::roundBox(q, face, 17); },
      Vertical{lighter(base, 0.25f), darker(base, 0.55f), face.y0, face.y1});
  letter(c, f, p.text, 203, 42, Type{34, true, rgb(0xfff4c0), kInk, 3}, Align::Centre, 360);
  if (locked) {
    const Box shackle{178, 82, 228, 150};
    c.stroke(
        shackle, [&](P q) { return sdf::roundBox(q, shackle, 24); }, 9, rgb(0xc8ccd4));
    const Box body{162, 118, 244, 186};
    c.fill(
        body, [&](P q) { return sdf::roundBox(q, body, 10); },
        Vertical{rgb(0xe8ecf0), rgb(0x7a8290), 118, 186});
    c.fill(
        body,
        [&](P q) {
          return sdf::circle(q, {203, 148}, 8);
        },
        kInk);
    return;
  }
  symbolRow(c, f, machine, {203, 130}, 63, 82);
  letter(c, f, std::to_string(machine::machineInfo(machine).maxLines) + " LINES", 203, 214,
         Type{24, true, kWhite, kInk, 2}, Align::Centre, 300);
}

void paintBonusPlate(Canvas& c, Fonts& f, const Picture& p) {
  const Box box = whole(c).inset(1);
  panelBody(c, box, toneColour(p.tone), 16);
  // The pulsing star of a ready bonus stands at the top right.
  letter(c, f, p.text, 14, 22, Type{17, true, rgb(0xffd84a), kInk, 2}, Align::Left, 130);
}

void paintBonusBar(Canvas& c) {
  // The countdown is printed in black on this bar.
  const Box bar{44, 44, 168, 80};
  c.fill(
      bar, [&](P q) { return sdf::roundBox(q, bar, 8); },
      Vertical{rgb(0xfffbea), rgb(0xe0d4b0), 44, 80});
  c.stroke(
      bar, [&](P q) { return sdf::roundBox(q, bar, 8); }, 2, rgb(0xc9a23a));
}

void paintBonusClock(Canvas& c, Fonts& f, const Picture& p) {
  const P o{24, 62};
  c.fill(
      {0, 40, 48, 86}, [&](P q) { return sdf::circle(q, o, 15); }, rgb(0xfff4d0));
  c.stroke(
      {0, 40, 48, 86}, [&](P q) { return sdf::circle(q, o, 14); }, 3, rgb(0xf0b020));
  c.fill(
      {0, 40, 48, 86},
      [&](P q) {
        return sdf::segment(q, o, {24, 52}, 1.5f);
      },
      kInk);
  c.fill(
      {0, 40, 48, 86},
      [&](P q) {
        return sdf::segment(q, o, {32, 64}, 1.5f);
      },
      kInk);
  letter(c, f, p.text, 200, 62, Type{14, true, rgb(0xffd84a), kInk, 1}, Align::Centre, 56);
}

void paintCheckbox(Canvas& c) {
  const Box box = whole(c).inset(2);
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, 7); },
      Vertical{rgb(0xd8d8e0), rgb(0xffffff), box.y0, box.y1});
  c.stroke(
      box, [&](P q) { return sdf::roundBox(q, box, 7); }, 2.5f, rgb(0x5a5f6a));
}

void paintTick(Canvas& c, const Picture& p) {
  const Rgba colour = toneColour(p.tone);
  const Box all = whole(c);
  auto tick = [](P q) {
    return sdf::unite(sdf::segment(q, {8, 21}, {17, 31}, 4), sdf::segment(q, {17, 31}, {34, 9}, 4));
  };
  c.fill(
      all, [&](P q) { return tick(q) - 1.5f; }, kInk);
  c.fill(all, tick, Vertical{lighter(colour, 0.3f), colour, 8, 32});
}

void paintSlider(Canvas& c, const Picture& p, Look look) {
  const Box box = whole(c).inset(1);
  auto rounded = [&](P q) { return sdf::roundBox(q, box, box.height() * 0.5f); };
  if (look == Look::SliderTrack) {
    c.fill(box, rounded, Vertical{rgb(0x101018), rgb(0x3a3a48), box.y0, box.y1});
    c.stroke(box, rounded, 1.5f, rgb(0x8a8a9a));
  } else if (look == Look::SliderFill) {
    const Rgba colour = toneColour(p.tone);
    c.fill(box, rounded, Vertical{lighter(colour, 0.5f), darker(colour, 0.2f), box.y0, box.y1});
  } else {
    auto knob = [&](P q) { return sdf::roundBox(q, box, 9); };
    c.fill(box, knob, Vertical{rgb(0xffffff), rgb(0x8a909c), box.y0, box.y1});
    c.stroke(box, knob, 2, rgb(0x3a3f4a));
    const Box grip{14, 10, 18, 30};
    c.fill(
        grip, [&](P q) { return sdf::roundBox(q, grip, 2); }, toneColour(p.tone));
  }
}

void paintExchangeSteps(Canvas& c, Fonts& f, const Picture& p) {
  coinIcon(c, {16, 16}, 14);
  letter(c, f, p.text, 36, 16, Type{20, true, kWhite, kInk, 2}, Align::Left, 130);
  // The two step buttons: gold to coins (left), coins to gold (right).
  const std::array<Box, 2> steps = {Box{180, 1, 220, 31}, Box{260, 1, 310, 31}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Box b = steps[i];
    buttonBody(c, b, toneColour(Tone::Orange), false, 8);
    const P o = b.centre();
    const float d = i == 0 ? -1.0f : 1.0f;
    const std::array<P, 3> arrow = {P{o.x + d * 9, o.y}, P{o.x - d * 7, o.y - 9},
                                    P{o.x - d * 7, o.y + 9}};
    c.fill(
        b, [&](P q) { return sdf::polygon(q, arrow); }, kWhite);
  }
}

void paintCurrency(Canvas& c, Fonts& f, const Picture& p) {
  if (p.tone == Tone::Gold) {
    goldIcon(c, {18, 16}, 30);
  } else {
    coinIcon(c, {16, 16}, 14);
  }
  letter(c, f, p.text, 38, 16, Type{20, true, kWhite, kInk, 2}, Align::Left,
         static_cast<float>(p.width) - 40);
}

void paintPackInfo(Canvas& c, Fonts& f) {
  // Six rows of 50 pixels, the cheapest pack at the bottom, beside the price rows.
  static constexpr std::array<std::array<int, 2>, 6> kPacks = {{{20000, 2000},
                                                                {52500, 5250},
                                                                {110000, 11000},
                                                                {360000, 36000},
                                                                {650000, 65000},
                                                                {1500000, 150000}}};
  for (std::size_t row = 0; row < kPacks.size(); ++row) {
    const float top = 300.0f - 50.0f * static_cast<float>(row + 1);
    const Box band{2, top + 3, 433, top + 47};
    c.fill(
        band, [&](P q) { return sdf::roundBox(q, band, 10); },
        // Nearly opaque: the lowest row lies over the light plate at the popup's foot.
        rgb(row % 2 == 0 ? 0x1a0e30 : 0x24143e, 0.94f));
    goldIcon(c, {28, top + 25}, 30);
    letter(c, f, thousands(kPacks[row][0]) + " GOLD + " + thousands(kPacks[row][1]) + " COINS", 54,
           top + 25, Type{20, true, kWhite, kInk, 2}, Align::Left, 374);
  }
}

void paintProfilePanel(Canvas& c, Fonts& f, const Picture& p) {
  // Bottom at design y 550: the name box is at 830..900, the ID at 720.
  const Box box = whole(c);
  panelBody(c, box, toneColour(p.tone), 22);
  letter(c, f, p.text, 360, 36, Type{40, true, rgb(0xffd84a), kInk, 3});
  caption(c, f, "NAME", 196, fromDesign(865, 550, 465), Align::Right, 24);
  caption(c, f, "ID", 226, fromDesign(720, 550, 465), Align::Right, 24);
  const Box id{232, fromDesign(743, 550, 465), 660, fromDesign(697, 550, 465)};
  // Light, so the dark grey identifier printed on it reads well.
  c.fill(
      id, [&](P q) { return sdf::roundBox(q, id, 8); },
      Vertical{rgb(0xdcd6e8), rgb(0xf4f2f8), id.y0, id.y1});
  c.stroke(
      id, [&](P q) { return sdf::roundBox(q, id, 8); }, 2, rgb(0xc9a23a));
  letter(c, f, "5 to 10 letters", 413, fromDesign(815, 550, 465),
         Type{16, true, rgb(0xd0c8e0), kInk, 1});
}

void paintEditField(Canvas& c) {
  const Box box = whole(c).inset(2);
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, 12); },
      Vertical{rgb(0xeeeef4), rgb(0xffffff), box.y0, box.y1});
  c.stroke(
      box, [&](P q) { return sdf::roundBox(q, box, 12); }, 3, rgb(0x7a6a9a));
}

void paintThemeImage(Canvas& c, Fonts& f, const Picture& p, int machine) {
  const Box box = whole(c).inset(2);
  const Rgba base = toneColour(p.tone);
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, 18); },
      Vertical{rgb(0xffeeaa), rgb(0x9a6a0a), 0, 180});
  const Box face = box.inset(5);
  c.fill(
      face, [&](P q) { return sdf::roundBox(q, face, 14); },
      Vertical{lighter(base, 0.25f), darker(base, 0.55f), face.y0, face.y1});
  letter(c, f, p.text, 150, 32, Type{30, true, rgb(0xfff4c0), kInk, 3}, Align::Centre, 270);
  symbolRow(c, f, machine, {150, 112}, 56, 73);
}

void paintBattleSlot(Canvas& c, Fonts& f) {
  // A battle-list cell; the game prints the amounts right of the captions.
  const Box box = whole(c).inset(2);
  panelBody(c, box, rgb(0x5a2c9a), 24);
  const Box theme{26, 11, 334, 199};
  c.fill(
      theme, [&](P q) { return sdf::roundBox(q, theme, 16); }, rgb(0x000000, 0.3f));
  caption(c, f, "BUY-IN", 112, fromDesign(150, 0, 385), Align::Right, 20);
  caption(c, f, "PRIZE", 182, fromDesign(100, 0, 385), Align::Right, 20);
  caption(c, f, "PLAYERS", 182, fromDesign(55, 0, 385), Align::Right, 20);
  const Box prizes{364, fromDesign(345, 0, 385), 632, fromDesign(138, 0, 385)};
  insetBox(c, prizes, rgb(0x402080), 12);
  caption(c, f, "PRIZES", 498, fromDesign(358, 0, 385), Align::Centre, 18);
}

void paintRankBack(Canvas& c, Fonts& f) {
  ground(c, rgb(0x2a1050), rgb(0x0c0418));
  // Top bar: coins and gold.
  insetBox(c, design(96, 1228, 302, 1272), rgb(0x402080), 8);
  insetBox(c, design(386, 1228, 612, 1272), rgb(0x402080), 8);
  coinIcon(c, {74, 1280 - 1250}, 17);
  goldIcon(c, {364, 1280 - 1250}, 32);
  // The battle's header: players, my place, start time.
  caption(c, f, "PLAYERS", 130, 1280 - 1204, Align::Centre, 16);
  caption(c, f, "MY PLACE", 360, 1280 - 1204, Align::Centre, 16);
  caption(c, f, "STARTED", 580, 1280 - 1204, Align::Centre, 16);
  insetBox(c, design(40, 1144, 220, 1186), rgb(0x402080), 8);
  insetBox(c, design(290, 1144, 430, 1186), rgb(0x402080), 8);
  insetBox(c, design(446, 1144, 714, 1186), rgb(0x402080), 8);
  // Ten standing rows, 80 apart.
  for (int r = 0; r < 10; ++r) {
    const float y = 1085.0f - 80.0f * static_cast<float>(r);
    // From the screen's edges: the player's own place ("10th" at size 40, centred at x 40)
    // starts near x 0.
    const Box row = design(2, y - 36, 718, y + 36);
    const Rgba colour = r == 0 ? rgb(0xf0b020, 0.28f) : rgb(0xffffff, r % 2 == 0 ? 0.10f : 0.05f);
    c.fill(
        row, [&](P q) { return sdf::roundBox(q, row, 12); }, colour);
  }
  // The result panel and the history strip.
  const Box result = design(8, 168, 712, 302);
  insetBox(c, result, rgb(0x301060), 14);
  caption(c, f, "RESULT", 24, 1280 - 288, Align::Left, 14);
  const Box strip = design(30, 4, 690, 166);
  c.fill(
      strip, [&](P q) { return sdf::roundBox(q, strip, 14); }, rgb(0x000000, 0.4f));
}

// ---- more-games picture ----------------------------------------------------------------

void paintAdvert(Canvas& c, Fonts& f, const Picture& p) {
  // Shown at twice its size with its centre at design (120, 980): picture point (u, v) lies at
  // design (2u - 480, 1960 - 2v). Everything is painted in picture pixels from design places.
  auto at = [](float x, float y) { return P{(x + 480) / 2, (1960 - y) / 2}; };
  auto area = [&](float x0, float y0, float x1, float y1) {
    const P a = at(x0, y1), b = at(x1, y0);
    return Box{a.x, a.y, b.x, b.y};
  };
  ground(c, rgb(0x3a1e6a), rgb(0x0e0820));
  // Rays from behind the machine.
  const P burst = at(360, 420);
  c.fill(
      whole(c), [&](P q) { return sdf::rays(q, burst, 18); },
      Radial{rgb(0xffd84a, 0.22f), rgb(0xffd84a, 0.0f), burst, 420});

  letter(c, f, p.text, at(300, 1200).x, at(300, 1200).y, Type{34, true, rgb(0xffd84a), kInk, 3},
         Align::Centre, 230);

  // The advertising band (touch area y 880..1073): the game's text stands right of x 380.
  const Box band = area(0, 884, 720, 1070);
  c.fill(
      band, [&](P q) { return sdf::roundBox(q, band, 0.01f); },
      Vertical{rgb(0x5a2c9a), rgb(0x2a1450), band.y0, band.y1});
  for (float y : {884.f, 1070.f}) {
    const Box line = area(0, y - 2, 720, y + 2);
    c.fill(
        line, [&](P q) { return sdf::roundBox(q, line, 0.01f); }, rgb(0xf0c040));
  }
  // The screen draws the advertising text before this picture (a child of it), so the
  // picture leaves the text's place clear: the text (right-aligned at x 650) shows on the
  // screen's dark ground there.
  c.punch(area(244, 892, 712, 1062));
  // Its icon: three reels with a symbol each.
  const Box icon = area(20, 900, 230, 1055);
  panelBody(c, icon, toneColour(Tone::Teal), 10);
  for (int reel = 0; reel < 3; ++reel) {
    const float x0 = 38 + 60 * static_cast<float>(reel);
    const Box window = area(x0, 925, x0 + 52, 1030);
    c.fill(
        window, [&](P q) { return sdf::roundBox(q, window, 4); }, rgb(0xf8f4e8));
    const P mid = window.centre();
    c.fill(
        window, [&](P q) { return sdf::circle(q, mid, 10); },
        toneColour(reel == 0   ? Tone::Red
                   : reel == 1 ? Tone::Blue
                               : Tone::Green));
  }

  // Under the band: a big machine and what to do.
  const Box cabinet = area(150, 250, 570, 800);
  panelBody(c, cabinet, toneColour(Tone::Purple), 24);
  const Box glass = area(185, 430, 535, 690);
  c.fill(
      glass, [&](P q) { return sdf::roundBox(q, glass, 10); }, rgb(0x0a0614));
  for (int reel = 0; reel < 3; ++reel) {
    const float x0 = 195 + 113 * static_cast<float>(reel);
    const Box window = area(x0, 440, x0 + 103, 680);
    c.fill(
        window, [&](P q) { return sdf::roundBox(q, window, 6); },
        Vertical{rgb(0xffffff), rgb(0xe0dccc), window.y0, window.y1});
    const std::vector<P> star = starPoints(window.centre(), 22, 10, 5);
    c.fill(
        window, [&](P q) { return sdf::polygon(q, star); }, rgb(0xf0b020));
  }
  letter(c, f, "7  7  7", at(360, 740).x, at(360, 740).y, Type{30, true, rgb(0xffd84a), kInk, 3},
         Align::Centre, 190);
  const Box lever = area(585, 480, 600, 720);
  c.fill(
      lever, [&](P q) { return sdf::roundBox(q, lever, 3); }, rgb(0xc8ccd8));
  const P knob = at(592, 735);
  c.fill(
      whole(c), [&](P q) { return sdf::circle(q, knob, 11); },
      Radial{rgb(0xff8080), rgb(0xb01818), knob, 14});
  letter(c, f, "Touch the banner above\nto see it in the store", at(360, 340).x, at(360, 340).y,
         Type{17, true, kWhite, kInk, 2}, Align::Centre, 190);
  letter(c, f, "MORE GAMES FROM THE MAKERS OF TINDAR ELS", at(360, 120).x, at(360, 120).y,
         Type{13, true, rgb(0xffd84a), kInk, 2}, Align::Centre, 340);
}

}  // namespace assetgen

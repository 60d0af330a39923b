// Dispatch from a catalogue entry to its painter, and the generic looks.
#include <array>
#include <numbers>

#include "Painters.h"

namespace assetgen {

// Makes a canvas of the catalogue size at the given density and hands it to the painter for the
// entry's look. Members of a numbered family share one Picture, so n is what tells them apart;
// painters that don't take it draw the same for each member. item.picture must not be null. The
// switch has no default: a new Look needs a case here, or its canvas is returned with nothing
// painted on it.
Canvas paint(const Item& item, Fonts& fonts, int density) {
  const Picture& p = *item.picture;
  Canvas c(p.width, p.height, density);
  const int n = item.number;
  switch (p.look) {
    case Look::Button:
    case Look::Pressed:
    case Look::Stretched:
    case Look::StretchedPressed:
    case Look::Lit:
    case Look::Dim:
      // These six looks share one painter, which gets the look as well and picks the variant from
      // it.
      paintButton(c, fonts, p, p.look);
      break;
    case Look::Plate:
      paintPlate(c, fonts, p);
      break;
    case Look::Caption:
      paintCaption(c, fonts, p);
      break;
    case Look::Panel:
      paintPanel(c, fonts, p);
      break;
    case Look::Popup:
      paintPopup(c, p);
      break;
    case Look::Inset:
      paintInset(c, p);
      break;
    case Look::Banner:
      paintBanner(c, fonts, p);
      break;
    case Look::Close:
      paintClose(c, fonts, p, false);
      break;
    case Look::ClosePressed:
      paintClose(c, fonts, p, true);
      break;

    case Look::Frame:
      paintFrame(c, fonts);
      break;
    case Look::Logo:
      paintLogo(c, fonts, p);
      break;
    case Look::Symbol:
      // The number packs two values: 203 is machine 2, symbol 3. This painter returns a canvas of
      // its own, which replaces the one made above.
      c = symbolPicture(fonts, n / 100, n % 100);
      break;
    case Look::Peg:
      paintPeg(c);
      break;
    case Look::Coin:
      paintCoin(c);
      break;
    case Look::Launcher:
      paintLauncher(c);
      break;
    case Look::Multiplier:
      paintMultiplier(c, fonts, n);
      break;
    case Look::SpinCoin:
      paintSpinCoin(c, n);
      break;
    case Look::LightsLeft:
      // The last argument tells the left column from the right; n picks the pattern of lit bulbs.
      paintLights(c, p, n, true);
      break;
    case Look::LightsRight:
      paintLights(c, p, n, false);
      break;
    case Look::Sparkle:
      paintSparkle(c);
      break;
    case Look::Star:
      paintStar(c);
      break;
    case Look::PayPage:
      paintPayPage(c, fonts, n);
      break;
    case Look::RulesPage:
      paintRulesPage(c, fonts, n);
      break;
    case Look::HelpPage:
      paintHelpPage(c, fonts, p);
      break;
    case Look::Clock:
      paintClock(c, fonts, p);
      break;
    case Look::InfoBox:
      paintInfoBox(c, p);
      break;

    case Look::CardTable:
      paintCardTable(c, fonts, p);
      break;
    case Look::CardBack:
      paintCardBack(c);
      break;
    case Look::CardFace:
      paintCardFace(c);
      break;
    case Look::Deck:
      paintDeck(c);
      break;
    case Look::SuitSheet:
      paintSuitSheet(c);
      break;
    case Look::SuitButton:
      paintSuitButton(c, fonts, p, n, false);
      break;
    case Look::SuitButtonPressed:
      paintSuitButton(c, fonts, p, n, true);
      break;
    case Look::TreasureTable:
      paintTreasureTable(c, fonts, p);
      break;
    case Look::BoxClosed:
      paintBox(c, fonts, p, false);
      break;
    case Look::BoxOpen:
      paintBox(c, fonts, p, true);
      break;
    case Look::Explosion:
      paintExplosion(c, n);
      break;

    case Look::LobbyBack:
      paintLobbyBack(c, fonts);
      break;
    case Look::MachineTile:
      paintMachineTile(c, fonts, p, n);
      break;
    case Look::BonusPlate:
      paintBonusPlate(c, fonts, p);
      break;
    case Look::BonusBar:
      paintBonusBar(c);
      break;
    case Look::BonusClock:
      paintBonusClock(c, fonts, p);
      break;
    case Look::Checkbox:
      paintCheckbox(c);
      break;
    case Look::Tick:
      paintTick(c, p);
      break;
    case Look::SliderTrack:
    case Look::SliderFill:
    case Look::SliderThumb:
      paintSlider(c, p, p.look);
      break;
    case Look::ExchangeSteps:
      paintExchangeSteps(c, fonts, p);
      break;
    case Look::Currency:
      paintCurrency(c, fonts, p);
      break;
    case Look::PackInfo:
      paintPackInfo(c, fonts);
      break;
    case Look::ProfilePanel:
      paintProfilePanel(c, fonts, p);
      break;
    case Look::EditField:
      paintEditField(c);
      break;
    case Look::ThemeImage:
      paintThemeImage(c, fonts, p, n);
      break;
    case Look::BattleSlot:
      paintBattleSlot(c, fonts);
      break;
    case Look::RankBack:
      paintRankBack(c, fonts);
      break;
    case Look::Advert:
      paintAdvert(c, fonts, p);
      break;

    case Look::Sea:
      paintSea(c, n);
      break;
  }
  return c;
}

// ---- shared pieces -----------------------------------------------------------------------

Rgba toneColour(Tone tone) {
  switch (tone) {
    case Tone::Gold:
      return rgb(0xf0b020);
    case Tone::Red:
      return rgb(0xd23a3a);
    case Tone::Green:
      return rgb(0x2ea84e);
    case Tone::Blue:
      return rgb(0x2f6ad0);
    case Tone::Purple:
      return rgb(0x7440c0);
    case Tone::Teal:
      return rgb(0x1d9f9a);
    case Tone::Orange:
      return rgb(0xef7a1a);
    case Tone::Grey:
      return rgb(0x7a8494);
    case Tone::Black:
      return rgb(0x2c2c36);
    case Tone::Pink:
      return rgb(0xd0409c);
  }
  // Reached only by a value outside the enum, as each tone returns above.
  return kWhite;
}

// Machines count from 1, so 3 gives the entry at index 2, "ROMAN". Any number outside 1 to 4,
// including the 0 of a locked tile, gets the first entry instead of reading past the table. The
// reference stays valid for the whole run, since the table is static.
const MachineLook& machineLook(int machine) {
  static constexpr std::array<MachineLook, 4> kLooks = {{
      {"MARBLE TEMPLE", Tone::Teal},
      {"JEWELRY", Tone::Pink},
      {"ROMAN", Tone::Red},
      {"POKER", Tone::Green},
  }};
  if (machine < 1 || machine > 4) return kLooks[0];
  return kLooks[static_cast<std::size_t>(machine - 1)];
}

// Builds the button in layers: a dark rim over the whole box, a face 2.5 units inside it, then a
// shadow or a gloss. A raised face runs from light at the top to dark at the bottom; a pressed one
// is darkest at the top, which makes it look sunk. The order matters, as each layer covers part of
// the one before.
void buttonBody(Canvas& c, Box box, Rgba base, bool pressed, float radius) {
  const Rgba top = pressed ? darker(base, 0.55f) : lighter(base, 0.35f);
  const Rgba bottom = pressed ? darker(base, 0.25f) : darker(base, 0.30f);
  auto shape = [&](P p) { return sdf::roundBox(p, box, radius); };
  c.fill(box, shape, darker(base, 0.65f));  // rim
  const Box face = box.inset(2.5f);
  // The face's radius shrinks by the same 2.5 as its box, which keeps the rim equally wide round
  // the corners. The floor of 1 keeps the radius positive when the caller's radius is small.
  auto faceShape = [&](P p) { return sdf::roundBox(p, face, std::max(1.0f, radius - 2.5f)); };
  c.fill(face, faceShape, Vertical{top, bottom, face.y0, face.y1});
  if (pressed) {
    // A shadow along the top edge: the face sits below the rim.
    const Box shade{face.x0, face.y0, face.x1, face.y0 + face.height() * 0.35f};
    // The shadow uses the face's shape, not a rounded box of its own, so it follows the face's
    // upper corners. It fades to nothing at 35% of the face's height, leaving no visible lower
    // edge.
    c.fill(shade, faceShape,
           Vertical{rgb(0x000000, 0.45f), rgb(0x000000, 0.0f), shade.y0, shade.y1});
  } else {
    // Gloss on the upper half.
    const Box gloss{face.x0 + 3, face.y0 + 2, face.x1 - 3, face.y0 + face.height() * 0.48f};
    // The gloss has its own rounded box, 3 units in from the sides and 2 from the top, so a strip
    // of the face shows around it.
    auto glossShape = [&](P p) { return sdf::roundBox(p, gloss, std::max(1.0f, radius - 4.0f)); };
    c.fill(gloss, glossShape,
           Vertical{rgb(0xffffff, 0.45f), rgb(0xffffff, 0.06f), gloss.y0, gloss.y1});
  }
}

// Picks a starting size from the box's height, which letter() may still shrink to leave 12 units
// free across and 6 down. A box 60 high starts at 27 for one line and 20 for two or more; the cap
// of 40 takes over for one line from a height of about 87.
void buttonWord(Canvas& c, Fonts& fonts, Box box, std::string_view word, bool pressed,
                Rgba colour) {
  // A pressed word moves 2 units down and 1 to the right, together with the sunken face.
  const float shift = pressed ? 2.0f : 0.0f;
  const int lines = 1 + static_cast<int>(std::count(word.begin(), word.end(), '\n'));
  const float size = std::min(box.height() * (lines > 1 ? 0.34f : 0.46f), 40.0f);
  Type type{static_cast<int>(size), true, pressed ? darker(colour, 0.15f) : colour, kInk, 2};
  letter(c, fonts, word, box.centre().x + shift * 0.5f, box.centre().y + shift, type, Align::Centre,
         box.width() - 12.0f, box.height() - 6.0f);
}

void panelBody(Canvas& c, Box box, Rgba base, float radius) {
  auto outer = [&](P p) { return sdf::roundBox(p, box, radius); };
  c.fill(box, outer, rgb(0xf7d36a));  // gold rim
  const Box inner = box.inset(5);
  auto innerShape = [&](P p) { return sdf::roundBox(p, inner, std::max(1.0f, radius - 5)); };
  c.fill(inner, innerShape, Vertical{darker(base, 0.25f), darker(base, 0.70f), inner.y0, inner.y1});
  c.stroke(
      inner.inset(4),
      [&](P p) { return sdf::roundBox(p, inner.inset(4), std::max(1.0f, radius - 9)); }, 1.5f,
      withAlpha(lighter(base, 0.4f), 0.6f));
}

void insetBox(Canvas& c, Box box, Rgba base, float radius) {
  auto shape = [&](P p) { return sdf::roundBox(p, box, radius); };
  // Darker at the top than at the bottom, the reverse of a raised button, so the box looks cut
  // into the panel. The gold line comes last, over the edge of the fill.
  c.fill(box, shape, Vertical{darker(base, 0.6f), darker(base, 0.3f), box.y0, box.y1});
  c.stroke(box, shape, 2.0f, rgb(0xc9a23a));
}

// The light spot of the gradient sits up and to the left of the centre, by 0.3 of the radius each
// way, so the disc looks domed. The inner ring scales with the coin: a radius of 20 gives a ring
// at 14.4, 2.4 wide. Its width never drops below 1, so small coins keep a visible ring.
void coinIcon(Canvas& c, P centre, float r) {
  c.fill(
      Box{centre.x - r, centre.y - r, centre.x + r, centre.y + r},
      [&](P p) { return sdf::circle(p, centre, r); },
      Radial{rgb(0xfff0a0), rgb(0xc98a10), {centre.x - r * 0.3f, centre.y - r * 0.3f}, r * 1.4f});
  c.stroke(
      Box{centre.x - r, centre.y - r, centre.x + r, centre.y + r},
      [&](P p) { return sdf::circle(p, centre, r * 0.72f); }, std::max(1.0f, r * 0.12f),
      rgb(0xa86e08, 0.8f));
}

void goldIcon(Canvas& c, P centre, float s) {
  // Three stacked bars.
  for (int i = 0; i < 3; ++i) {
    // The bars are drawn from the bottom up. Each is 0.26 of s tall and the step is 0.28, which
    // leaves a thin gap: for s = 100 they span 13 to 39, -15 to 11 and -43 to -17 around the
    // centre. The middle bar is pushed to the right so that the stack looks loosely piled.
    const float y = centre.y + s * 0.25f - static_cast<float>(i) * s * 0.28f;
    const float x = centre.x + (i == 1 ? s * 0.12f : -s * 0.08f);
    const std::array<P, 4> bar = {P{x - s * 0.42f, y + s * 0.14f}, P{x + s * 0.42f, y + s * 0.14f},
                                  P{x + s * 0.30f, y - s * 0.12f}, P{x - s * 0.30f, y - s * 0.12f}};
    // The box reaches a little beyond the bar on each side, leaving room for the outline.
    const Box b{x - s * 0.45f, y - s * 0.15f, x + s * 0.45f, y + s * 0.16f};
    c.fill(
        b, [&](P p) { return sdf::polygon(p, bar); },
        Vertical{rgb(0xffe88a), rgb(0xc88a10), b.y0, b.y1});
    c.stroke(
        b, [&](P p) { return sdf::polygon(p, bar); }, 1.2f, rgb(0x8a5a00));
  }
}

// Spaces count bulbs evenly along the strip, each in the middle of its own step. Pattern 0 lights
// them all; other patterns light each third bulb.
void bulbs(Canvas& c, Box strip, int count, bool vertical, int pattern, Rgba lit, Rgba off) {
  const float step = (vertical ? strip.height() : strip.width()) / static_cast<float>(count);
  // The radius is limited by both the spacing and the strip's thickness. For 10 bulbs on a strip
  // 300 by 20, the step is 30 and the thickness decides: 7.2, not 10.8.
  const float r = std::min(step * 0.36f, (vertical ? strip.width() : strip.height()) * 0.36f);
  for (int i = 0; i < count; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) * step;
    const P at = vertical ? P{strip.centre().x, strip.y0 + t} : P{strip.x0 + t, strip.centre().y};
    // Pattern 1 lights bulbs 2, 5, 8, pattern 2 lights 1, 4, 7 and pattern 3 lights 0, 3, 6.
    // Showing 1, 2, 3 in turn moves the lights one place towards the start of the strip, and 4
    // looks like 1 again.
    const bool on = pattern == 0 || (i + pattern) % 3 == 0;
    const Rgba colour = on ? lit : off;
    if (on) {
      // The halo goes down before its bulb, which would otherwise be veiled by it. It fades to
      // full transparency at its own rim, so no ring shows there.
      c.fill(
          Box{at.x - r * 2, at.y - r * 2, at.x + r * 2, at.y + r * 2},
          [&](P p) { return sdf::circle(p, at, r * 1.9f); },
          Radial{withAlpha(colour, 0.55f), withAlpha(colour, 0.0f), at, r * 1.9f});
    }
    c.fill(
        Box{at.x - r, at.y - r, at.x + r, at.y + r}, [&](P p) { return sdf::circle(p, at, r); },
        Radial{lighter(colour, on ? 0.75f : 0.2f),
               colour,
               {at.x - r * 0.3f, at.y - r * 0.3f},
               r * 1.3f});
  }
}

// Distance from p to the outline of a suit centred on o, with s as its nominal height. Each sign
// is a union of circles and polygons whose measures are fractions of s, so it keeps its
// proportions at any size. y grows downwards. Numbers other than 0, 1 and 2 give the club.
float suitSdf(int suit, P p, P o, float s) {
  auto heart = [&](P q, float flip) {
    // Two lobes and a point; flip = -1 turns it upside down (the spade's blade).
    const float ly = o.y - flip * s * 0.16f;
    const float lobes = sdf::unite(sdf::circle(q, {o.x - s * 0.22f, ly}, s * 0.26f),
                                   sdf::circle(q, {o.x + s * 0.22f, ly}, s * 0.26f));
    const std::array<P, 3> point = {P{o.x - s * 0.46f, ly + flip * s * 0.08f},
                                    P{o.x + s * 0.46f, ly + flip * s * 0.08f},
                                    P{o.x, o.y + flip * s * 0.46f}};
    return sdf::unite(lobes, sdf::polygon(q, point));
  };
  auto stem = [&](P q) {
    const std::array<P, 3> foot = {P{o.x, o.y + s * 0.05f}, P{o.x + s * 0.2f, o.y + s * 0.5f},
                                   P{o.x - s * 0.2f, o.y + s * 0.5f}};
    return sdf::polygon(q, foot);
  };
  switch (suit) {
    case 0: {  // spade
      // Adding to the sample's y moves the drawn shape up, here by 0.08 of s, so more of the stem
      // shows below the blade. The stem is sampled at the unshifted p and stays in place.
      const P shifted{p.x, p.y + s * 0.08f};
      return sdf::unite(heart(shifted, -1.0f), stem(p));
    }
    case 1: {  // diamond
      const std::array<P, 4> d = {P{o.x, o.y - s * 0.5f}, P{o.x + s * 0.36f, o.y},
                                  P{o.x, o.y + s * 0.5f}, P{o.x - s * 0.36f, o.y}};
      return sdf::polygon(p, d);
    }
    case 2:
      return heart(p, 1.0f);
    default: {  // club
      const float r = s * 0.21f;
      float d = sdf::circle(p, {o.x, o.y - s * 0.25f}, r);
      d = sdf::unite(d, sdf::circle(p, {o.x - s * 0.23f, o.y + s * 0.04f}, r));
      d = sdf::unite(d, sdf::circle(p, {o.x + s * 0.23f, o.y + s * 0.04f}, r));
      // The three leaves don't quite meet in the middle; this small circle closes the hole between
      // them.
      d = sdf::unite(d, sdf::circle(p, {o.x, o.y - s * 0.02f}, r * 0.6f));
      return sdf::unite(d, stem(p));
    }
  }
}

Rgba suitColour(int suit) {
  // Diamond and heart are red. Any other number is near black, in step with suitSdf, where it
  // draws a club.
  return (suit == 1 || suit == 2) ? rgb(0xd8202a) : rgb(0x16161c);
}

void suitSign(Canvas& c, int suit, P centre, float size) {
  // The box reaches 0.6 of the size each way, not 0.5, because the spade's raised tip lies 0.54
  // above the centre and would be cut off.
  const Box b{centre.x - size * 0.6f, centre.y - size * 0.6f, centre.x + size * 0.6f,
              centre.y + size * 0.6f};
  const Rgba colour = suitColour(suit);
  c.fill(
      b, [&](P p) { return suitSdf(suit, p, centre, size); },
      Vertical{lighter(colour, 0.25f), colour, b.y0, b.y1});
}

// ---- generic looks -----------------------------------------------------------------------

namespace {

// Paints the button over the full size of p, in picture units. Lit and the two stretched looks
// return early with a build of their own; Button, Pressed and Dim go on to the shared body and
// word at the end.
void paintButtonBody(Canvas& c, Fonts& f, const Picture& p, Look look) {
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  // The radius follows the height up to a limit of 16, reached at a height of about 57, so tall
  // buttons don't turn into pills.
  const float radius = std::min(box.height() * 0.28f, 16.0f);
  Rgba base = toneColour(p.tone);
  // Dim keeps a hint of its tone within the grey, so greyed-out buttons of different tones can
  // still be told apart.
  if (look == Look::Dim) base = mix(rgb(0x5a5f68), base, 0.25f);
  if (look == Look::Lit) {
    // A glow ring first, the body slightly inside it.
    c.fill(
        box, [&](P q) { return sdf::roundBox(q, box, radius); }, rgb(0xfff2a0, 0.9f));
    // The body is 3 units smaller on each side, and the strip of pale yellow left uncovered is the
    // glow.
    buttonBody(c, box.inset(3), lighter(base, 0.15f), false, radius - 2);
    buttonWord(c, f, box.inset(3), p.text, false, rgb(0xfffbe0));
    return;
  }
  if (look == Look::Stretched || look == Look::StretchedPressed) {
    // Scaled up, a thin rim and an outlined word smear into grey halos: a smooth face with a
    // broad edge, and a plain word as large as the face allows.
    const bool down = look == Look::StretchedPressed;
    c.fill(
        box, [&](P q) { return sdf::roundBox(q, box, radius); }, darker(base, 0.5f));
    const Box face = box.inset(3);
    // The pressed face swaps the gradient, darker at the top than at the bottom, and the word
    // drops by 1 unit. There is no separate gloss or shadow layer here.
    c.fill(
        face, [&](P q) { return sdf::roundBox(q, face, radius - 3); },
        Vertical{down ? darker(base, 0.3f) : lighter(base, 0.3f), darker(base, down ? 0.1f : 0.2f),
                 face.y0, face.y1});
    letter(c, f, p.text, face.centre().x, face.centre().y + (down ? 1.0f : 0.0f),
           Type{static_cast<int>(face.height() * 0.5f), true, rgb(0xfff8e8), kInk, 0},
           Align::Centre, face.width() - 6, face.height() - 4);
    return;
  }
  const bool pressed = look == Look::Pressed;
  buttonBody(c, box, base, pressed, radius);
  buttonWord(c, f, box, p.text, pressed, look == Look::Dim ? rgb(0xb8bcc4) : kWhite);
}

}  // namespace

// A clearTop of 0 or less, or one that would leave no rows, means the button takes the whole
// picture. Otherwise a picture 80 high with clearTop 20 gets a button laid out for a height of 60,
// so its corners and word are sized for what is really visible, and it is placed 20 rows down.
void paintButton(Canvas& c, Fonts& f, const Picture& p, Look look) {
  // Painted on a canvas of the rows below clearTop, then set in place.
  if (p.clearTop <= 0 || p.clearTop >= p.height) {
    paintButtonBody(c, f, p, look);
    return;
  }
  Picture lower = p;
  lower.height = p.height - p.clearTop;
  lower.clearTop = 0;
  // The temporary canvas takes the density of the target, so a denser copy keeps its detail in the
  // lower part as well.
  Canvas body(p.width, lower.height, c.density());
  paintButtonBody(body, f, lower, look);
  c.draw(body, 0, p.clearTop);
}

// A dark edge shows 3 units wide around the bright face. The word starts at 0.55 of the height, or
// 0.3 when it has several lines: 33 or 18 for a plate 60 high. Its outline is a deep shade of the
// plate's own tone, not the usual ink.
void paintPlate(Canvas& c, Fonts& f, const Picture& p) {
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  const float radius = std::min(box.height() * 0.3f, 20.0f);
  const Rgba base = toneColour(p.tone);
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, radius); }, rgb(0x3a1a00, 0.9f));
  const Box face = box.inset(3);
  c.fill(
      face, [&](P q) { return sdf::roundBox(q, face, radius - 3); },
      Vertical{lighter(base, 0.45f), darker(base, 0.25f), face.y0, face.y1});
  const int lines = 1 + static_cast<int>(std::count(p.text.begin(), p.text.end(), '\n'));
  Type type{static_cast<int>(box.height() * (lines > 1 ? 0.3f : 0.55f)), true, kWhite,
            darker(base, 0.7f), 3};
  letter(c, f, p.text, box.centre().x, box.centre().y, type, Align::Centre, box.width() - 16,
         box.height() - 6);
}

// Paints no ground, so only the letters cover the canvas. Text starts 4 units from the left and
// may use the width less 8, which leaves the same margin on the right. Of the tones only Gold has
// an effect; the others all give white.
void paintCaption(Canvas& c, Fonts& f, const Picture& p) {
  const float h = static_cast<float>(p.height);
  Type type{static_cast<int>(h * 0.62f), true, p.tone == Tone::Gold ? rgb(0xffd850) : kWhite, kInk,
            2};
  letter(c, f, p.text, 4, h * 0.5f, type, Align::Left, static_cast<float>(p.width) - 8, h);
}

void paintPanel(Canvas& c, Fonts& f, const Picture& p) {
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  panelBody(c, box, toneColour(p.tone), 22);
  if (p.text.empty()) return;
  // The first line is a title across the top; further lines sit in the middle.
  const std::size_t cut = p.text.find('\n');
  // Without a line break cut is npos, and substr then takes the whole text as the title.
  const std::string_view title = p.text.substr(0, cut);
  // The title sits at a fixed height whatever the panel's size, and only its width is limited.
  // Text such as "A\nB\nC" puts A here, and B and C as one block centred at 60% of the height.
  letter(c, f, title, box.centre().x, 38, Type{40, true, rgb(0xffd84a), kInk, 3}, Align::Centre,
         box.width() - 60);
  if (cut != std::string_view::npos) {
    letter(c, f, p.text.substr(cut + 1), box.centre().x, box.height() * 0.6f,
           Type{26, true, kWhite, kInk, 2}, Align::Centre, box.width() - 60);
  }
}

void paintPopup(Canvas& c, const Picture& p) {
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  // The panel goes first because the plate lies over its foot and hides part of the faint inner
  // line there. The entry's text is not drawn.
  panelBody(c, box, toneColour(p.tone), 22);
  // The plate along the foot: drawn 1.17 tall from design y 480, it lies under y 486..557,
  // where the options print the player's ID and name in dark grey (about 4:1 against it). The
  // shops draw their last pack row over it (white on a dark edge) and the pay-table pages cover
  // it with their own foot.
  const Box plate{26, box.y1 - 66, box.x1 - 26, box.y1 - 7};
  c.fill(
      plate, [&](P q) { return sdf::roundBox(q, plate, 12); },
      Vertical{rgb(0xc4b4e6), rgb(0xa48fd0), plate.y0, plate.y1});
  c.stroke(
      plate, [&](P q) { return sdf::roundBox(q, plate, 12); }, 1.5f, rgb(0xc9a23a));
}

void paintInset(Canvas& c, const Picture& p) {
  // No border and no fill at the top: stretched 2.2 times from the ranking's foot it shades the
  // lowest standing rows without hiding them, and draws no edge across the screen.
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  // Only the picture's size matters here; tone and text are not used. The shade grows evenly from
  // clear at the top to 60% at the foot, so it is about 30% halfway down.
  c.fill(
      box, [&](P q) { return sdf::roundBox(q, box, 16); },
      Vertical{rgb(0x0a0614, 0.0f), rgb(0x0a0614, 0.6f), box.y0, box.y1});
}

void paintBanner(Canvas& c, Fonts& f, const Picture& p) {
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  const Rgba base = toneColour(p.tone);
  const P centre = box.centre();
  // Tall banners get rays with a framed plate on top; those up to 100 high have no room for rays
  // and get one bar over the full box.
  if (box.height() > 100) {
    // A burst of rays behind the words.
    const std::vector<P> rays = starPoints(centre, box.width() * 0.5f, box.height() * 0.22f, 14);
    // The rays fade out at half the picture's width, so they end softly instead of being cut off
    // at the sides.
    c.fill(
        box, [&](P q) { return sdf::polygon(q, rays); },
        Radial{withAlpha(lighter(base, 0.6f), 0.95f), withAlpha(base, 0.0f), centre,
               box.width() * 0.5f});
    // The margin depends on the height on all four sides: a banner 200 high gets a plate 32 units
    // in, 136 high, with the tips of the rays showing around it.
    const Box plate = box.inset(box.height() * 0.16f);
    c.fill(
        plate, [&](P q) { return sdf::roundBox(q, plate, plate.height() * 0.3f); },
        withAlpha(darker(base, 0.6f), 0.85f));
    c.stroke(
        plate, [&](P q) { return sdf::roundBox(q, plate, plate.height() * 0.3f); }, 3,
        rgb(0xffe070));
  } else {
    c.fill(
        box, [&](P q) { return sdf::roundBox(q, box, box.height() * 0.3f); },
        withAlpha(darker(base, 0.45f), 0.92f));
    c.stroke(
        box.inset(1.5f),
        [&](P q) { return sdf::roundBox(q, box.inset(1.5f), box.height() * 0.3f); }, 3,
        rgb(0xffe070));
  }
  const int lines = 1 + static_cast<int>(std::count(p.text.begin(), p.text.end(), '\n'));
  // One line starts at half the height and several at 0.26 of it, capped at 64: a banner 200 high
  // gives 64 and 52. letter() then shrinks words wider than 86% of the picture.
  const float size = std::min(box.height() * (lines > 1 ? 0.26f : 0.5f), 64.0f);
  letter(c, f, p.text, centre.x, centre.y,
         Type{static_cast<int>(size), true, rgb(0xfff2a8), darker(base, 0.75f), 4}, Align::Centre,
         box.width() * 0.86f, box.height() * 0.8f);
}

// An ordinary button body with rounder corners, set 1 unit in from the edge. The mark on it is the
// entry's text, lettered like any button word, so it also shifts and darkens when pressed.
void paintClose(Canvas& c, Fonts& f, const Picture& p, bool pressed) {
  const Box box{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
  buttonBody(c, box.inset(1), toneColour(p.tone), pressed, box.height() * 0.3f);
  buttonWord(c, f, box.inset(1), p.text, pressed);
}

}  // namespace assetgen

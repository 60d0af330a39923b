// The painters behind each Look, and the pieces they share.
#pragma once

#include <string_view>

#include "Canvas.h"
#include "Catalogue.h"
#include "Lettering.h"

namespace assetgen {

// Paints one picture of the catalogue at its size, `density` pixels per unit.
Canvas paint(const Item& item, Fonts& fonts, int density = 1);

// ---- shared pieces -----------------------------------------------------------------------

Rgba toneColour(Tone tone);

// The four machines as the art shows them (their rules come from the game's tables).
struct MachineLook {
  std::string_view name;
  Tone tone;
};
const MachineLook& machineLook(int machine);  // 1..4; anything else gives machine 1

// Design y (origin bottom left) to picture y, for a picture whose bottom edge
// lies at design y `bottom` and that is `height` tall.
inline float fromDesign(float designY, float bottom, float height) {
  return height - (designY - bottom);
}

void buttonBody(Canvas& c, Box box, Rgba base, bool pressed, float radius);
void buttonWord(Canvas& c, Fonts& fonts, Box box, std::string_view word, bool pressed,
                Rgba colour = kWhite);
void panelBody(Canvas& c, Box box, Rgba base, float radius);
void insetBox(Canvas& c, Box box, Rgba base, float radius);  // a recessed display
void coinIcon(Canvas& c, P centre, float radius);
void goldIcon(Canvas& c, P centre, float size);
void bulbs(Canvas& c, Box strip, int count, bool vertical, int pattern, Rgba lit, Rgba off);

// Suits: 0 spade, 1 diamond, 2 heart, 3 club; `size` is the sign's height.
float suitSdf(int suit, P p, P centre, float size);
Rgba suitColour(int suit);
void suitSign(Canvas& c, int suit, P centre, float size);

// One reel symbol of a machine at the reel-cell size 115 x 150.
Canvas symbolPicture(Fonts& fonts, int machine, int symbol, int density = 1);

// ---- painters, one per look ------------------------------------------------------------
void paintButton(Canvas& c, Fonts& f, const Picture& p, Look look);
void paintPlate(Canvas& c, Fonts& f, const Picture& p);
void paintCaption(Canvas& c, Fonts& f, const Picture& p);
void paintPanel(Canvas& c, Fonts& f, const Picture& p);
void paintPopup(Canvas& c, const Picture& p);
void paintInset(Canvas& c, const Picture& p);
void paintBanner(Canvas& c, Fonts& f, const Picture& p);
void paintClose(Canvas& c, Fonts& f, const Picture& p, bool pressed);

void paintFrame(Canvas& c, Fonts& f);
void paintLogo(Canvas& c, Fonts& f, const Picture& p);
void paintPeg(Canvas& c);
void paintCoin(Canvas& c);
void paintLauncher(Canvas& c);
void paintMultiplier(Canvas& c, Fonts& f, int value);
void paintSpinCoin(Canvas& c, int frame);
void paintLights(Canvas& c, const Picture& p, int pattern, bool left);
void paintSparkle(Canvas& c);
void paintStar(Canvas& c);
void paintPayPage(Canvas& c, Fonts& f, int page);
void paintRulesPage(Canvas& c, Fonts& f, int machine);
void paintHelpPage(Canvas& c, Fonts& f, const Picture& p);
void paintClock(Canvas& c, Fonts& f, const Picture& p);
void paintInfoBox(Canvas& c, const Picture& p);

void paintCardTable(Canvas& c, Fonts& f, const Picture& p);
void paintCardBack(Canvas& c);
void paintCardFace(Canvas& c);
void paintDeck(Canvas& c);
void paintSuitSheet(Canvas& c);
void paintSuitButton(Canvas& c, Fonts& f, const Picture& p, int suit, bool pressed);
void paintTreasureTable(Canvas& c, Fonts& f, const Picture& p);
void paintBox(Canvas& c, Fonts& f, const Picture& p, bool open);
void paintExplosion(Canvas& c, int frame);

void paintLobbyBack(Canvas& c, Fonts& f);
void paintMachineTile(Canvas& c, Fonts& f, const Picture& p, int machine);
void paintBonusPlate(Canvas& c, Fonts& f, const Picture& p);
void paintBonusBar(Canvas& c);
void paintBonusClock(Canvas& c, Fonts& f, const Picture& p);
void paintCheckbox(Canvas& c);
void paintTick(Canvas& c, const Picture& p);
void paintSlider(Canvas& c, const Picture& p, Look look);
void paintExchangeSteps(Canvas& c, Fonts& f, const Picture& p);
void paintCurrency(Canvas& c, Fonts& f, const Picture& p);
void paintPackInfo(Canvas& c, Fonts& f);
void paintProfilePanel(Canvas& c, Fonts& f, const Picture& p);
void paintEditField(Canvas& c);
void paintThemeImage(Canvas& c, Fonts& f, const Picture& p, int machine);
void paintBattleSlot(Canvas& c, Fonts& f);
void paintRankBack(Canvas& c, Fonts& f);
void paintAdvert(Canvas& c, Fonts& f, const Picture& p);

void paintSea(Canvas& c, int frame);

}  // namespace assetgen

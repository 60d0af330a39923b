#pragma once
// The live standing the battle machine shows after each return from a bonus game: which boxes,
// where, with which texts, and how the panel slides in and out.
//
// Everything is read from the standing the server last sent and from the battle record, both as
// they are on file or on the wire: rows, counts and player numbers are bounded before they index,
// and texts are read only up to their field's end.

#include <string>
#include <vector>

#include "records/Records.h"

namespace battle {

// The local player's place (0-based row): in a 10-player battle the first row whose ID is the
// battle's; otherwise, and when no row matches, 0.
int myPlace(const records::RankingInfo& live, const records::_Battletag& battle);

enum class NameStyle { Mine, Other };  // white, or (255, 200, 0)

struct StandingBox {
  int place;  // 1-based, as shown
  float x;
  float y;
  std::string score;
  std::string name;
  NameStyle nameStyle;
};

// The boxes of the panel at slide offset `panelSlide`, in drawing order: rows 0..min(players, 5)-1
// with an ID (only while the standing has rows), then my own box when my place is 6th or worse.
std::vector<StandingBox> standingBoxes(const records::RankingInfo& live,
                                       const records::_Battletag& battle, int panelSlide);
// The same into `boxes`, reusing what it holds: a frame that draws the panel then allocates
// nothing once the texts have been seen.
void standingBoxes(const records::RankingInfo& live, const records::_Battletag& battle,
                   int panelSlide, std::vector<StandingBox>& boxes);

// The slide: in by 2 px a frame over the first 59 frames, still until frame 300, then out for
// good. Both counters start at 0 with each new scene.
struct StandingSlide {
  int panelSlide = 0;
  int panelTicks = 0;
  void step();
};

}  // namespace battle

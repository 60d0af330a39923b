#pragma once
// Touches as the scene sees them, and the interface of widgets that claim them.

#include "engine/Types.h"

namespace engine {

// One touch of the set, in design coordinates. A layer sees one touch at a
// time: while a finger (or the mouse) is down, other fingers are ignored.
struct Touch {
  int id = 0;
  Vec2 location{};
  Vec2 previous{};  // location at the last event of this touch
  Vec2 start{};     // location where it began
};

// A widget that can own a touch (menus; list views, sliders and edit boxes).
//
// At touch began, claimers are asked front-most first; the first one that
// returns true from claimTouch owns the touch: it alone receives the moved,
// ended or cancelled events of it, and the scene's layers never see it. A
// touch no claimer takes goes to the layers. Claimers that are invisible, or
// under an invisible parent, are not asked. A claimer hears the rest of a
// touch it owns even if it stopped claiming new ones meanwhile (a menu
// disabled while its button is held still hears the end). It is told
// "cancelled" instead when its touch is taken away: its node left the scene,
// the scene changed, the application left the screen.
class TouchClaimer {
 public:
  virtual bool claimTouch(const Touch& touch) = 0;
  virtual void claimedTouchMoved(const Touch&) {}
  virtual void claimedTouchEnded(const Touch&) {}
  virtual void claimedTouchCancelled(const Touch&) {}

 protected:
  ~TouchClaimer() = default;
};

}  // namespace engine

#pragma once
// Clipping a node's drawing to a rectangle of its own content space, for the
// widgets that scroll or overflow (list views, edit boxes).
//
//   clip.begin(canvas, {0, 0, width, height});  // in the node's draw step
//   ... the node's drawing and its children ...
//   clip.end(canvas);  // restores the clip in force before begin
//
// The rectangle is taken on the current target (the screen or a render
// texture) as its axis-aligned bounding box, within any clip already in force,
// so clips nest. A render texture begun inside a clip starts unclipped, and
// the clip is not restored after it ends (the renderer forgets it on a change
// of target).

#include <SDL.h>

#include "engine/Types.h"

namespace engine {

class Canvas;

class ClipRect {
 public:
  // False when nothing of rect is left visible: nothing is drawn until end().
  bool begin(Canvas& canvas, const Rect& local);
  // Does nothing without a begin.
  void end(Canvas& canvas);
  bool active() const { return active_; }

 private:
  bool active_ = false;
  bool hadClip_ = false;
  SDL_Rect previous_{};
};

}  // namespace engine

#pragma once
// Actions: changes of a node spread over frames, with completion callbacks.
//
//   card->runAction(sequence(turn(0.2f, 0.f, 90.f), hide(), call([this] { flipAction2(); })));
//
// An action advances by the frame's seconds, in the frame's action step.
// Timed actions reach their end value exactly on the frame where their time
// is used up (a 0.2 s action at 60 fps ends on its 12th frame); what follows
// in a sequence starts on that same frame with the time left over, so
// instant actions after a timed one run on the frame it ends. An action
// started from another action's callback takes its first step on the next
// frame; one started earlier in a frame (input, schedules) steps in it.
//
// Each action object is used once, by one node (they are moved in).

#include <functional>
#include <memory>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Node;

class Action {
 public:
  virtual ~Action() = default;
  // Advances by up to dt seconds; returns true once finished, with dt reduced
  // to the time left over.
  virtual bool step(Node& target, double& dt) = 0;
};

using ActionPtr = std::unique_ptr<Action>;

// Relative move: adds delta to the position over the time.
ActionPtr moveBy(float seconds, Vec2 delta);
// Multiplies the scale by factor over the time (both axes, or each).
ActionPtr scaleBy(float seconds, float factor);
ActionPtr scaleBy(float seconds, float factorX, float factorY);
// Turn about the vertical axis from one angle to another (degrees).
ActionPtr turn(float seconds, float fromDegrees, float toDegrees);
ActionPtr delay(float seconds);
ActionPtr show();
ActionPtr hide();
ActionPtr call(std::function<void()> fn);
ActionPtr callWithNode(std::function<void(Node&)> fn);
// One after the other; finishes with the last.
ActionPtr sequence(std::vector<ActionPtr> actions);
// All together; finishes with the longest.
ActionPtr spawn(std::vector<ActionPtr> actions);

template <class... A>
ActionPtr sequence(ActionPtr first, A&&... rest) {
  std::vector<ActionPtr> all;
  all.reserve(1 + sizeof...(rest));
  all.push_back(std::move(first));
  (all.push_back(std::forward<A>(rest)), ...);
  return sequence(std::move(all));
}

template <class... A>
ActionPtr spawn(ActionPtr first, A&&... rest) {
  std::vector<ActionPtr> all;
  all.reserve(1 + sizeof...(rest));
  all.push_back(std::move(first));
  (all.push_back(std::forward<A>(rest)), ...);
  return spawn(std::move(all));
}

}  // namespace engine

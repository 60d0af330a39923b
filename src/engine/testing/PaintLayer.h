#pragma once
// A layer that draws whatever the test hands it, for tests of drawing.

#include <functional>

#include "engine/Canvas.h"
#include "engine/Node.h"

namespace engine::testkit {

struct PaintLayer : Layer {
  std::function<void(Canvas&)> paint;
  void draw(Canvas& canvas) override {
    if (paint) paint(canvas);
  }
};

}  // namespace engine::testkit

#pragma once
// A layer that draws whatever the test hands it, for tests of drawing.

#include <functional>
#include <memory>

#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/testing/Harness.h"

namespace engine::testkit {

struct PaintLayer : Layer {
  std::function<void(Canvas&)> paint;
  void draw(Canvas& canvas) override {
    if (paint) paint(canvas);
  }
};

// Runs a scene holding one PaintLayer on `harness`; the layer lives as long as the scene runs.
inline PaintLayer* showPaintLayer(Harness& harness) {
  auto scene = std::make_shared<Scene>();
  auto layer = create<PaintLayer>();
  PaintLayer* shown = layer.get();
  scene->addChild(layer);
  harness.run(scene);
  return shown;
}

}  // namespace engine::testkit

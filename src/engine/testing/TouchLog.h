#pragma once
// A full-screen layer that writes down what reaches it, for tests of what
// widgets, fades and message boxes let through to the scene's layers.

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Touch.h"

namespace engine::testkit {

struct TouchLog : Layer {
  // "began", "moved", "ended", "cancelled" and "back", in order.
  std::vector<std::string> seen;

  bool init() override {
    setTouchEnabled(true);
    return true;
  }
  void onTouchBegan(const Touch&) override { seen.emplace_back("began"); }
  void onTouchMoved(const Touch&) override { seen.emplace_back("moved"); }
  void onTouchEnded(const Touch&) override { seen.emplace_back("ended"); }
  void onTouchCancelled(const Touch&) override { seen.emplace_back("cancelled"); }
  void onBackKey() override { seen.emplace_back("back"); }
};

}  // namespace engine::testkit

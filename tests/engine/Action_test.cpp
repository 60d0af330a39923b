/*
 * Runs actions and schedules on nodes of a live scene and checks them frame by frame. Each test
 * starts with a fresh scene already running in the harness and one node in it, then steps the
 * harness, which advances 1/60 s per frame. Durations therefore turn into frame counts, 0.2 s
 * being 12 frames, and the expected values follow from those counts. Weak pointers show when a
 * node has been released.
 */
#include "engine/Action.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/testing/Harness.h"

namespace {

using namespace engine;

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_shared<Scene>();
    node = std::make_shared<Node>();
    scene->addChild(node);
    h.run(scene);
  }
  testkit::Harness h;
  std::shared_ptr<Scene> scene;
  NodePtr node;
};

TEST_F(ActionTest, TurnOfPointTwoSecondsEndsOnItsTwelfthFrame) {
  node->runAction(turn(0.2f, 0.f, 90.f));
  std::vector<float> angles;
  for (int frame = 1; frame <= 13; ++frame) {
    h.step();
    angles.push_back(node->turn());
  }
  EXPECT_FLOAT_EQ(angles[5], 45.f);   // frame 6
  EXPECT_FLOAT_EQ(angles[11], 90.f);  // frame 12
  EXPECT_LT(angles[10], 90.f);        // not before
  EXPECT_EQ(node->runningActionCount(), 0);
}

TEST_F(ActionTest, TheCardTurnsEdgeOnThenShowsItsFaceAgain) {
  // The back turns 0 -> 90 and hides; then the face turns 270 -> 360.
  auto face = std::make_shared<Node>();
  face->setVisible(false);
  scene->addChild(face);
  // The callback reads frame by reference, so both loops below must count in this one variable: it
  // holds the number of the step in progress.
  int frameOfSwap = 0, frame = 0;
  node->runAction(sequence(turn(0.2f, 0.f, 90.f), hide(), call([&] {
                             frameOfSwap = frame;
                             face->runAction(sequence(show(), turn(0.2f, 270.f, 360.f)));
                           })));
  for (frame = 1; frame <= 13; ++frame) h.step();
  EXPECT_EQ(frameOfSwap, 12);
  EXPECT_FALSE(node->isVisible());
  EXPECT_TRUE(face->isVisible());  // the face starts on the frame after the swap
  EXPECT_FLOAT_EQ(face->turn(), 270.f + 90.f / 12.f);
  // frame is 14 here, so eleven more steps give the face twelve in all, frames 13 to 24.
  for (; frame <= 24; ++frame) h.step();
  EXPECT_FLOAT_EQ(face->turn(), 360.f);
}

TEST_F(ActionTest, SequenceAndSpawnFinishWhenTheirPartsDo) {
  struct Case {
    const char* name;
    bool spawned;
    int expectedFrame;  // when the completion callback runs
  };
  // In sequence the lengths add up, 30 + 18 = 48; side by side the longer part decides, max(30,
  // 18) = 30.
  const Case cases[] = {{"sequence", false, 30 + 18}, {"spawn", true, 30}};
  for (const Case& c : cases) {
    auto n = std::make_shared<Node>();
    scene->addChild(n);
    int done = 0, frame = 0;
    auto a = moveBy(0.5f, {100, 0});  // 30 frames
    auto b = scaleBy(0.3f, 2.f);      // 18 frames
    auto both =
        c.spawned ? spawn(std::move(a), std::move(b)) : sequence(std::move(a), std::move(b));
    n->runAction(sequence(std::move(both), call([&] { done = frame; })));
    for (frame = 1; frame <= 60; ++frame) h.step();
    EXPECT_EQ(done, c.expectedFrame) << c.name;
    EXPECT_FLOAT_EQ(n->position().x, 100.f) << c.name;
    EXPECT_FLOAT_EQ(n->scaleX(), 2.f) << c.name;
  }
}

TEST_F(ActionTest, CallbackWithTheNodeMayRemoveIt) {
  auto card = Sprite::create("card.png");
  scene->addChild(card);
  std::weak_ptr<Node> watch = card;
  Node* seen = nullptr;
  card->runAction(
      sequence(spawn(moveBy(0.5f, {220, -5}), scaleBy(0.9f, 0.7f)), callWithNode([&](Node& n) {
                 seen = &n;
                 n.removeFromParent();
               })));
  card.reset();
  h.step(54);  // 0.9 s
  // seen is compared but never dereferenced, since the node it pointed to is gone by now.
  EXPECT_NE(seen, nullptr);
  EXPECT_TRUE(watch.expired()) << "removed and released at the end of the frame";
}

TEST_F(ActionTest, PauseHaltsActionsAndSchedulesAndResumeGoesOn) {
  int ticks = 0;
  node->schedule([&](float dt) {
    EXPECT_FLOAT_EQ(dt, 1.f / 60.f);
    ++ticks;
  });
  node->runAction(moveBy(1.f, {60, 0}));
  h.step(10);
  h.director().pause();
  h.step(10);
  EXPECT_EQ(ticks, 10);
  // 60 units in 60 frames is 1 per frame. If paused time counted, the last check would find 30
  // instead of 20.
  EXPECT_FLOAT_EQ(node->position().x, 10.f);
  h.director().resume();
  h.step(10);
  EXPECT_EQ(ticks, 20);
  EXPECT_FLOAT_EQ(node->position().x, 20.f);
}

TEST_F(ActionTest, SchedulesStopWhenTheNodeLeavesTheScene) {
  int ticks = 0;
  auto timed = std::make_shared<Node>();
  scene->addChild(timed);
  // A schedule holding its own node must not keep it alive.
  timed->schedule([&ticks, keep = timed](float) { ++ticks; });
  std::weak_ptr<Node> watch = timed;
  h.step(3);
  timed->removeFromParent();
  // The test now holds no strong reference outside the schedule's capture, so the node expires
  // only if leaving the scene drops the schedule too.
  timed.reset();
  h.step(3);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(watch.expired());
}

TEST_F(ActionTest, ScheduleMayUnscheduleItselfAndAddAnother) {
  int first = 0, second = 0;
  Node::ScheduleId id = 0;
  id = node->schedule([&](float) {
    ++first;
    // The lambda removes its own schedule and then goes on using its captures, so the function
    // object has to stay alive until this call returns.
    node->unschedule(id);
    node->schedule([&](float) { ++second; });
  });
  h.step(3);
  EXPECT_EQ(first, 1);
  // Added during frame 1, the second schedule first runs in frame 2, which makes two calls by
  // frame 3.
  EXPECT_EQ(second, 2);
}

}  // namespace

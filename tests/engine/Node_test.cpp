/*
 * Covers the scene tree from creation to drawing and hit testing. The factory tests check that
 * layer fields start at zero and that a failed init yields no layer. The tree tests check child
 * order, lookup by tag and the links addChild refuses to make. The drawing tests run a scene for a
 * frame and read the order of pictures from its record, while the geometry test needs no harness
 * at all.
 */
#include "engine/Node.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/Canvas.h"
#include "engine/Sprite.h"
#include "engine/testing/Harness.h"

namespace {

using engine::Vec2;

// A layer the way game code writes one: plain fields, no constructor.
struct ZeroedLayer : engine::Layer {
  // None of these fields has an initializer, so their zeros have to come from the way the factory
  // makes the object.
  int counters[40];
  float scale;
  bool flag;
  void* pointer;
  bool init() override { return true; }
};

struct FailingLayer : engine::Layer {
  bool init() override { return false; }
};

TEST(NodeFactory, MakesTheLayerWithEveryFieldZero) {
  // Leave garbage where the next allocation of that size is likely to land.
  {
    // The extra 64 bytes allow for bookkeeping that may be allocated together with the object,
    // such as a shared pointer's control block.
    auto* dirty = static_cast<unsigned char*>(::operator new(sizeof(ZeroedLayer) + 64));
    std::memset(dirty, 0xAB, sizeof(ZeroedLayer) + 64);
    ::operator delete(dirty);
  }
  auto layer = engine::create<ZeroedLayer>();
  ASSERT_NE(layer, nullptr);
  for (int c : layer->counters) EXPECT_EQ(c, 0);
  EXPECT_EQ(layer->scale, 0.f);
  EXPECT_FALSE(layer->flag);
  EXPECT_EQ(layer->pointer, nullptr);
  // The engine's own defaults still hold.
  EXPECT_TRUE(layer->isVisible());
  EXPECT_EQ(layer->scaleX(), 1.f);
}

TEST(NodeFactory, FailedInitGivesNoLayerAndASceneWithoutOne) {
  EXPECT_EQ(engine::create<FailingLayer>(), nullptr);
  // A failed layer does not cost the caller the scene: it comes back non-null, only without
  // children.
  auto scene = engine::createScene<FailingLayer>();
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->children().empty());
  auto good = engine::createScene<ZeroedLayer>();
  ASSERT_EQ(good->children().size(), 1u);
  EXPECT_NE(dynamic_cast<ZeroedLayer*>(good->children()[0].get()), nullptr);
}

TEST(NodeTree, ChildrenAreOrderedByZThenInsertionAndFoundByTag) {
  auto parent = std::make_shared<engine::Node>();
  auto a = std::make_shared<engine::Node>();
  auto b = std::make_shared<engine::Node>();
  auto c = std::make_shared<engine::Node>();
  auto d = std::make_shared<engine::Node>();
  // By z the order is b (-1), d (0), then a and c (both 2) as they were added, which gives the
  // tags 2, 4, 1, 3.
  parent->addChild(a, 2, 1);
  parent->addChild(b, -1, 2);
  parent->addChild(c, 2, 3);
  parent->addChild(d, 0, 4);
  std::vector<int> tags;
  for (auto& n : parent->children()) tags.push_back(n->tag());
  EXPECT_EQ(tags, (std::vector<int>{2, 4, 1, 3}));

  a->setZOrder(2);  // re-set z: now drawn after the others of that z
  tags.clear();
  for (auto& n : parent->children()) tags.push_back(n->tag());
  EXPECT_EQ(tags, (std::vector<int>{2, 4, 3, 1}));

  EXPECT_EQ(parent->childByTag(3), c);
  EXPECT_EQ(parent->childByTag(99), nullptr);
  c->removeFromParent();
  EXPECT_EQ(parent->childByTag(3), nullptr);
  EXPECT_EQ(c->parent(), nullptr);
}

TEST(NodeTree, RefusesToAddANodeTwiceOrIntoItsOwnSubtree) {
  auto a = std::make_shared<engine::Node>();
  auto b = std::make_shared<engine::Node>();
  auto other = std::make_shared<engine::Node>();
  a->addChild(b);
  other->addChild(b);  // already has a parent
  EXPECT_EQ(b->parent(), a.get());
  // b is already below a, so accepting this would make a loop that a walk over the tree never
  // leaves. The refusal is silent and leaves both nodes as they were.
  b->addChild(a);  // a cycle
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(b->children().empty());
}

// Draw order: negative-z children, the layer's own draw step, then the rest.
struct OrderLayer : engine::Layer {
  void draw(engine::Canvas& canvas) override { canvas.sprite("own.png", {100, 100}); }
};

TEST(NodeDrawing, LayerDrawsBetweenItsNegativeAndOtherChildren) {
  engine::testkit::Harness h;
  auto scene = engine::createScene<OrderLayer>();
  auto* layer = scene->children()[0].get();
  // Added in an order that differs from the drawing order, so the expected list can only come from
  // sorting by z. The child at z 0 is drawn after the layer's own picture.
  layer->addChild(engine::Sprite::create("above.png"), 2);
  layer->addChild(engine::Sprite::create("below.png"), -1);
  layer->addChild(engine::Sprite::create("level.png"), 0);
  h.run(scene);
  h.step();
  EXPECT_EQ(h.frame().pictures(),
            (std::vector<std::string>{"below.png", "own.png", "level.png", "above.png"}));
}

TEST(NodeDrawing, InvisibleSubtreeIsNotDrawn) {
  engine::testkit::Harness h;
  auto scene = std::make_shared<engine::Scene>();
  auto group = std::make_shared<engine::Node>();
  group->addChild(engine::Sprite::create("inner.png"));
  scene->addChild(group);
  h.run(scene);
  h.step();
  EXPECT_NE(h.frame().findPicture("inner.png"), nullptr);
  // Only the group is hidden. The sprite's own flag is untouched, so it must vanish because of its
  // parent.
  group->setVisible(false);
  h.step();
  EXPECT_EQ(h.frame().findPicture("inner.png"), nullptr);
}

TEST(NodeGeometry, HitTestFollowsAnchorScaleAndParents) {
  auto parent = std::make_shared<engine::Node>();
  parent->setPosition({100, 200});
  parent->setScale(2.f);
  auto child = std::make_shared<engine::Node>();
  child->setContentSize({10, 20});
  child->setAnchorPoint({0.5f, 0.5f});
  child->setPosition({10, 10});  // centre at (120, 220) on screen, 20 x 40 there
  parent->addChild(child);
  struct Case {
    Vec2 point;
    bool inside;
  };
  // The doubled size of 20 x 40 around (120, 220) covers x 110 to 130 and y 200 to 240. Points
  // within a unit of an edge on either side show that scale and anchor are both applied.
  const Case cases[] = {
      {{120, 220}, true},  {{111, 220}, true},
      {{109, 220}, false}, {{110, 220}, false},  // on the edge: outside
      {{120, 239}, true},  {{120, 241}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(child->containsWorldPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
  }
  // A quarter turn leaves the node without width on screen, so even its centre is no longer a hit.
  child->setTurn(90.f);  // edge-on: nothing to touch
  EXPECT_FALSE(child->containsWorldPoint({120, 220}));
}

}  // namespace

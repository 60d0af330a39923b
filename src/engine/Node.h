#pragma once
// The scene graph: nodes, layers, scenes, and the factories that make them.
//
// Nodes are held by std::shared_ptr; a parent owns its children. Each node has
// a place (position of its anchor point in the parent's space), a content box
// (size; anchor 0..1 of it, (0, 0) = lower left corner), scale, rotation
// (degrees, clockwise on screen), a turn about the vertical axis (degrees;
// drawn as an x-scale of cos(turn): 90 is edge-on, 270..360 shows the front
// again), opacity, colour tint, visibility, mirroring, tag and z-order.
//
// Drawing order: children sorted by z, equal z in the order they were added
// (or had their z changed). A node draws its children of negative z, then
// itself (draw), then its other children, so a layer's own drawing lies under
// its children of z >= 0. Opacity and colour tint apply to the node's own
// drawing only; they do not cascade to children. Mirroring (flipX, flipY)
// mirrors the node's own drawing within its content box; children are not
// mirrored.
//
// Schedules and actions run only while the node is in the scene on screen,
// and not while the director is paused. Removing a node from its parent stops
// every schedule and action of it and its subtree (so a callback that holds
// the node does not keep it alive through its own schedule).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Transform.h"
#include "engine/Types.h"
#include "engine/io/Log.h"

namespace engine {

class Action;
class Canvas;
class Scene;
class TouchClaimer;
struct Touch;

class Node : public std::enable_shared_from_this<Node> {
 public:
  static constexpr int kNoTag = -1;
  using ScheduleId = int;

  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Runs once, from create<T>(): false makes the factory return null.
  virtual bool init() { return true; }

  // The node's own drawing step, in its content space (origin at the lower
  // left of the content box, y up).
  virtual void draw(Canvas&) {}

  // --- place and look
  void setPosition(Vec2 p) { position_ = p; }
  void setPosition(float x, float y) { position_ = {x, y}; }
  Vec2 position() const { return position_; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; }
  Vec2 anchorPoint() const { return anchor_; }
  void setContentSize(Size s) { size_ = s; }
  Size contentSize() const { return size_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScaleX(float s) { scaleX_ = s; }
  void setScaleY(float s) { scaleY_ = s; }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setRotation(float degrees) { rotation_ = degrees; }
  float rotation() const { return rotation_; }
  void setTurn(float degrees) { turn_ = degrees; }
  float turn() const { return turn_; }
  void setOpacity(std::uint8_t o) { opacity_ = o; }
  std::uint8_t opacity() const { return opacity_; }
  void setColor(Color3B c) { color_ = c; }
  Color3B color() const { return color_; }
  void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }
  void setFlipX(bool f) { flipX_ = f; }
  bool flipX() const { return flipX_; }
  void setFlipY(bool f) { flipY_ = f; }
  bool flipY() const { return flipY_; }
  void setTag(int tag) { tag_ = tag; }
  int tag() const { return tag_; }
  int zOrder() const { return z_; }
  // The node is then drawn after (in front of) the other children of that z.
  void setZOrder(int z);

  // --- tree
  void addChild(std::shared_ptr<Node> child, int z = 0, int tag = kNoTag);
  Node* parent() const { return parent_; }
  // In drawing order.
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  std::shared_ptr<Node> childByTag(int tag) const;
  void removeChild(Node* child);
  void removeChildByTag(int tag);
  void removeAllChildren();
  void removeFromParent();
  // The top of the tree: a Scene when the node is in one.
  Node* root();
  Scene* scene();

  // --- geometry
  // Content box -> parent space.
  Affine localTransform() const;
  // Content box -> design screen (the root's space).
  Affine worldTransform() const;
  // False when the node collapses to a line (scale 0, turned edge-on).
  bool worldToLocal(Vec2 world, Vec2& local) const;
  // Strict: a point on the edge of the content box is outside.
  bool containsWorldPoint(Vec2 world) const;
  // Visible, and every ancestor visible.
  bool isVisibleInTree() const;

  // --- schedules: fn runs once per frame with the frame's seconds.
  ScheduleId schedule(std::function<void(float)> fn);
  void unschedule(ScheduleId id);
  void unscheduleAll();

  // --- actions
  void runAction(std::unique_ptr<Action> action);
  void stopAllActions();
  int runningActionCount() const;

  // --- input: widgets that own touches return themselves.
  virtual TouchClaimer* touchClaimer() { return nullptr; }

  // --- for the director
  // Stops schedules and actions here and below.
  void cleanup();
  void runSchedules(float dt);
  void runActions(double dt, long frame);
  // Draws this subtree: m maps the parent's space to the current target.
  void visit(Canvas& canvas, const Affine& parentToTarget);
  // Appends the subtree in drawing order; onlyVisible skips hidden subtrees.
  void collect(std::vector<std::shared_ptr<Node>>& out, bool onlyVisible);

 private:
  struct ScheduleEntry {
    ScheduleId id;
    std::function<void(float)> fn;
  };
  struct ActionEntry {
    std::unique_ptr<Action> action;
    bool done;
    long firstFrame;  // started from another action's callback: waits for the next frame
  };

  void insertSorted(std::shared_ptr<Node> child);
  void detach(std::size_t index);

  Vec2 position_{};
  Vec2 anchor_{};
  Size size_{};
  float scaleX_ = 1.f;
  float scaleY_ = 1.f;
  float rotation_ = 0.f;
  float turn_ = 0.f;
  std::uint8_t opacity_ = 255;
  Color3B color_ = kWhite;
  bool visible_ = true;
  bool flipX_ = false;
  bool flipY_ = false;
  int tag_ = kNoTag;
  int z_ = 0;
  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;

  // Heap entries: a schedule may add schedules while it runs.
  std::vector<std::unique_ptr<ScheduleEntry>> schedules_;
  ScheduleId nextScheduleId_ = 1;
  bool runningSchedules_ = false;
  std::vector<ActionEntry> actions_;
  bool runningActions_ = false;
};

using NodePtr = std::shared_ptr<Node>;

class Scene : public Node {
 public:
  Scene();
};

// A full-screen node that receives touches and the back key.
//
// Touch handlers get one touch of the set in design coordinates, once touches
// are enabled. The back key (Esc on the desktop) reaches every layer of the
// scene on screen.
class Layer : public Node {
 public:
  Layer();
  void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
  bool isTouchEnabled() const { return touchEnabled_; }

  virtual void onTouchBegan(const Touch&) {}
  virtual void onTouchMoved(const Touch&) {}
  virtual void onTouchEnded(const Touch&) {}
  virtual void onTouchCancelled(const Touch&) {}
  virtual void onBackKey() {}
  // The application ends after this frame (the player quit, the window was
  // closed, the process was asked to stop): whatever must outlive the process
  // is kept now. Told to the layers of every scene alive, once.
  virtual void applicationWillTerminate() {}

 private:
  bool touchEnabled_ = false;
};

// Makes a node with every field zero, then runs its init().
//
// The node is value-initialised: every member without an initialiser starts
// at zero (numbers, pointers, arrays, flags) as long as T's own default
// constructor is not user-provided (declare none, or "= default" in the
// class). Returns null when init() fails; the node is destroyed then.
template <class T>
std::shared_ptr<T> create() {
  static_assert(std::is_base_of_v<Node, T>, "create<T>() makes nodes");
  auto node = std::make_shared<T>();
  if (!node->init()) return nullptr;
  return node;
}

// A new scene holding a new T (made by create<T>) as its only child. When the
// layer's init fails, the scene comes back without a layer.
template <class T>
std::shared_ptr<Scene> createScene() {
  auto scene = std::make_shared<Scene>();
  if (auto layer = create<T>()) {
    scene->addChild(std::move(layer));
  } else {
    log("scene: the layer failed to initialise; the scene stays empty");
  }
  return scene;
}

}  // namespace engine

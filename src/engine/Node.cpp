/*
 * Keeps the tree of nodes, its coordinate transforms, and the per-frame callbacks and actions of
 * each node. The child list stays sorted by z, and visit and collect rely on that to place a node
 * between its negative and its other children. Callbacks may change the lists being walked, so the
 * run loops fix their count at the start, mark stopped entries and erase them only at the end.
 * Removal goes through detach, which unlinks the child, stops its subtree's work and hands the
 * last step, letting go, to the director.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Canvas.h"
#include "engine/Director.h"

namespace engine {

Node::Node() = default;

Node::~Node() {
  // A child may outlive its parent through another shared_ptr; its raw parent pointer must not
  // dangle.
  for (auto& child : children_) child->parent_ = nullptr;
}

void Node::setZOrder(int z) {
  if (!parent_) {
    z_ = z;
    return;
  }
  Node* parent = parent_;
  auto& siblings = parent->children_;
  const auto it = std::find_if(siblings.begin(), siblings.end(),
                               [this](const NodePtr& n) { return n.get() == this; });
  if (it == siblings.end()) return;
  // This copy keeps the node alive while the parent's list does not hold it.
  NodePtr self = *it;
  siblings.erase(it);
  z_ = z;
  parent->insertSorted(std::move(self));
}

void Node::insertSorted(NodePtr child) {
  const int z = child->z_;
  // upper_bound finds the place after the last equal z: adding z 0 to children of z 0, 0, 5 puts
  // it third.
  const auto at = std::upper_bound(children_.begin(), children_.end(), z,
                                   [](int value, const NodePtr& n) { return value < n->z_; });
  children_.insert(at, std::move(child));
}

void Node::addChild(NodePtr child, int z, int tag) {
  if (!child) {
    logWarning("node: addChild with no child ignored");
    return;
  }
  if (child->parent_) {
    logWarning("node: addChild of a node that already has a parent ignored");
    return;
  }
  // Walking up from this node catches both a node added to itself and an ancestor added to its own
  // descendant.
  for (Node* n = this; n; n = n->parent_) {
    if (n == child.get()) {
      logWarning("node: addChild would make a cycle; ignored");
      return;
    }
  }
  child->parent_ = this;
  child->z_ = z;
  // Without a tag argument, a tag set earlier on the child stays.
  if (tag != kNoTag) child->tag_ = tag;
  insertSorted(std::move(child));
}

NodePtr Node::childByTag(int tag) const {
  for (const auto& child : children_) {
    if (child->tag_ == tag) return child;
  }
  return nullptr;
}

void Node::detach(std::size_t index) {
  // The moved pointer keeps the child alive through the erase and its cleanup. The index must be
  // in range.
  NodePtr child = std::move(children_[index]);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  child->parent_ = nullptr;
  child->cleanup();
  // Code up the stack (the callback that asked for the removal, the frame's
  // update list) may still be using the node: let it go after the frame.
  if (Director* director = Director::current()) director->releaseAtFrameEnd(std::move(child));
}

void Node::removeChild(Node* child) {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      detach(i);
      return;
    }
  }
}

void Node::removeChildByTag(int tag) {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->tag_ == tag) {
      detach(i);
      return;
    }
  }
}

// Taking the last child each time means no other child has to shift.
void Node::removeAllChildren() {
  while (!children_.empty()) detach(children_.size() - 1);
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Scene* Node::scene() {
  return dynamic_cast<Scene*>(root());
}

Affine Node::localTransform() const {
  float sx = scaleX_;
  if (turn_ != 0.f) sx *= std::cos(turn_ * 3.14159265358979f / 180.f);
  return placement(position_, anchor_, size_, rotation_, sx, scaleY_);
}

Affine Node::worldTransform() const {
  Affine m = localTransform();
  // Each ancestor multiplies on the left, so a point passes through the node's own transform first
  // and the root's last.
  for (const Node* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

bool Node::worldToLocal(Vec2 world, Vec2& local) const {
  const Affine m = worldTransform();
  // On failure, local is left as it was.
  if (!m.invertible()) return false;
  local = m.inverse().apply(world);
  return true;
}

bool Node::containsWorldPoint(Vec2 world) const {
  Vec2 local;
  if (!worldToLocal(world, local)) return false;
  return Rect{0.f, 0.f, size_.width, size_.height}.containsStrict(local);
}

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->visible_) return false;
  }
  return true;
}

Node::ScheduleId Node::schedule(std::function<void(float)> fn) {
  // Ids start at 1, which leaves 0 free to mark an entry as stopped.
  const ScheduleId id = nextScheduleId_++;
  schedules_.push_back(std::make_unique<ScheduleEntry>(ScheduleEntry{id, std::move(fn)}));
  return id;
}

void Node::unschedule(ScheduleId id) {
  for (std::size_t i = 0; i < schedules_.size(); ++i) {
    if (schedules_[i]->id != id) continue;
    if (runningSchedules_) {
      schedules_[i]->id = 0;  // erased after the loop: it may be the one running
    } else {
      schedules_.erase(schedules_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
}

void Node::unscheduleAll() {
  if (runningSchedules_) {
    for (auto& s : schedules_) s->id = 0;
  } else {
    schedules_.clear();
  }
}

void Node::runSchedules(float dt) {
  // A nested call from inside a callback returns here, so no schedule runs twice in one pass.
  if (schedules_.empty() || runningSchedules_) return;
  runningSchedules_ = true;
  // Schedules added while running start next frame.
  const std::size_t count = schedules_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The entry lives on the heap, so this pointer holds even if a callback adds a schedule and
    // the vector reallocates.
    ScheduleEntry* entry = schedules_[i].get();
    if (entry->id != 0 && entry->fn) entry->fn(dt);
  }
  runningSchedules_ = false;
  std::erase_if(schedules_, [](const auto& s) { return s->id == 0; });
}

void Node::runAction(std::unique_ptr<Action> action) {
  if (!action) return;
  const Director* director = Director::current();
  // An action started during the action step of frame 120 gets 121, and runActions skips it while
  // that is above the current frame. Otherwise a node not yet stepped in frame 120 would run it at
  // once. Started elsewhere, it gets 0 and may run in the next pass.
  const long firstFrame = director && director->inActionStep() ? director->frameCount() + 1 : 0;
  actions_.push_back({std::move(action), false, firstFrame});
}

void Node::stopAllActions() {
  if (runningActions_) {
    for (auto& a : actions_) a.done = true;
  } else {
    actions_.clear();
  }
}

int Node::runningActionCount() const {
  return static_cast<int>(
      std::count_if(actions_.begin(), actions_.end(), [](const auto& a) { return !a.done; }));
}

void Node::runActions(double dt, long frame) {
  if (actions_.empty() || runningActions_) return;
  runningActions_ = true;
  const std::size_t count = actions_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (actions_[i].done || actions_[i].firstFrame > frame) continue;
    // step may append to actions_ and move its entries, so keep the Action pointer and index the
    // vector again afterwards, not a reference to the entry.
    Action* action = actions_[i].action.get();
    double left = dt;
    // The callback may run new actions (appended) or stop all (marked done).
    const bool finished = action->step(*this, left);
    if (finished) actions_[i].done = true;
  }
  runningActions_ = false;
  std::erase_if(actions_, [](const ActionEntry& a) { return a.done; });
}

void Node::cleanup() {
  unscheduleAll();
  stopAllActions();
  for (auto& child : children_) child->cleanup();
}

void Node::visit(Canvas& canvas, const Affine& parentToTarget) {
  if (!visible_) return;
  const Affine m = parentToTarget * localTransform();
  std::size_t i = 0;
  // Indexing (not iterators): a draw step may add or remove children.
  for (; i < children_.size() && children_[i]->z_ < 0; ++i) {
    // The copy holds the child through its visit, even if it is removed from the list meanwhile.
    NodePtr child = children_[i];
    child->visit(canvas, m);
  }
  // The model is set only for this node's own draw and then put back, so the caller finds its
  // matrix unchanged.
  const Affine saved = canvas.model();
  canvas.setModel(m);
  draw(canvas);
  canvas.setModel(saved);
  for (; i < children_.size(); ++i) {
    NodePtr child = children_[i];
    child->visit(canvas, m);
  }
}

void Node::collect(std::vector<NodePtr>& out, bool onlyVisible) {
  if (onlyVisible && !visible_) return;
  std::size_t i = 0;
  for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->collect(out, onlyVisible);
  // A node not owned by a shared_ptr gives an empty lock and is left out, though its children are
  // still collected.
  if (NodePtr self = weak_from_this().lock()) out.push_back(std::move(self));
  for (; i < children_.size(); ++i) children_[i]->collect(out, onlyVisible);
}

Scene::Scene() {
  setContentSize(kDesignSize);
}

Layer::Layer() {
  setContentSize(kDesignSize);
}

}  // namespace engine

#pragma once
// A scrolling list of cells (a table view), vertical or horizontal.
//
// A data source says how many cells there are, how big each is, and makes
// the cell for an index; a delegate hears about touches on cells. The view
// asks for cells lazily: only indexes whose cell overlaps the view's
// rectangle are ever requested, when they scroll into view. A cell that
// scrolls out is taken off the list and kept for reuse: the data source
// gets it back from dequeueCell() (the same object, children and tags as it
// left them), refills it and returns it for the new index. A cell waiting
// for reuse is out of the scene: its schedules and actions have stopped.
//
//   std::shared_ptr<TableViewCell> HelloWorld::cellAt(TableView& view, int i) {
//     auto cell = view.dequeueCell();
//     if (!cell) cell = engine::create<TableViewCell>();  // and its children
//     ...                                                // fill for i
//     return cell;
//   }
//
// Layout. A vertical list fills top-down by default: index 0 at the top of
// the view, the next below it (FillOrder::BottomUp puts index 0 at the
// bottom). A horizontal list runs left to right. Each cell gets anchor
// (0, 0) and its size as content size; the list places it, across the list
// at the view's left (vertical) or bottom (horizontal) edge.
//
// Scrolling. The scroll offset is how far the list has moved from its first
// cell: 0 shows index 0 at the start edge (top, bottom for BottomUp, left),
// maxScrollOffset() the last cell at the far edge; a list shorter than the
// view does not scroll. A drag moves the cells with the finger, within those
// bounds; when the finger lets go while moving, the list coasts and slows
// down frame by frame (no wall clock, so headless runs repeat exactly).
//
// Touches, for a touch that begins strictly inside the view's rectangle (the
// view claims it, unless a widget inside a cell, such as a menu, claims it
// first):
//   began on a cell           -> the cell is highlighted (delegate)
//   moved 10 design px or more -> a drag: the cell is unhighlighted; it is
//                                 never touched by this touch
//   ended, not a drag         -> unhighlighted, then cellTouched if the touch
//                                 ends on the cell where it began
//   cancelled                 -> unhighlighted; nothing else
// Cell hit areas are strict like every hit area of the game: a point on the
// boundary between two cells (or on the view's edge) is on no cell, so a tap
// there touches nothing. Touching the list stops its coasting.
//
// Drawing: cells are clipped to the view's rectangle. A hidden view (or one
// under a hidden parent) is not drawn and takes no touches.
//
// Data source and delegate are not owned; they must outlive the view or be
// cleared first (usually they are the layer that owns the view). The view
// keeps two children of its own (the cells' parent and the end of the clip):
// do not remove them.

#include <deque>
#include <memory>
#include <vector>

#include "engine/ClipRect.h"
#include "engine/Node.h"
#include "engine/Touch.h"

namespace engine {

class TableView;

// One cell of a list: a node with children of its own, placed by the list.
class TableViewCell : public Node {
 public:
  static constexpr int kNoIndex = -1;

  TableViewCell() = default;
  // The index it shows; kNoIndex while it waits for reuse.
  int index() const { return index_; }

 private:
  friend class TableView;
  int index_ = kNoIndex;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int cellCount(TableView& view) = 0;
  // Only the size along the list counts (height when vertical, width when
  // horizontal); cells are as wide (high) as asked, from the view's edge.
  virtual Size cellSize(TableView& view, int index) = 0;
  // A cell to show index: one from view.dequeueCell() refilled, or a new one.
  // Null leaves the place empty (logged).
  virtual std::shared_ptr<TableViewCell> cellAt(TableView& view, int index) = 0;
};

class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual void cellTouched(TableView&, TableViewCell&) {}
  virtual void cellHighlighted(TableView&, TableViewCell&) {}
  virtual void cellUnhighlighted(TableView&, TableViewCell&) {}
};

enum class ScrollDirection { Vertical, Horizontal };
enum class FillOrder { TopDown, BottomUp };

class TableView : public Node, public TouchClaimer {
 public:
  // A touch that moves this far (design pixels, from where it began) drags.
  static constexpr float kTapSlop = 10.f;
  // Coasting speed kept from one frame to the next, and where it stops.
  static constexpr float kDeceleration = 0.9f;
  static constexpr float kStopSpeed = 0.5f;  // design pixels per frame
  // More cells than this are not shown (a damaged count must not exhaust memory).
  static constexpr int kMaxCells = 100000;

  TableView();
  ~TableView() override;
  // A vertical, top-down list of the given size; call reloadData() to fill it.
  static std::shared_ptr<TableView> create(TableViewDataSource* dataSource, Size size);

  void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
  void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }
  // Changing either lays the list out again at its current offset.
  void setDirection(ScrollDirection direction);
  ScrollDirection direction() const { return direction_; }
  void setFillOrder(FillOrder order);
  FillOrder fillOrder() const { return fillOrder_; }

  // Asks the data source again for the count and every size, puts every
  // cell up for reuse and asks for the cells now in view. The scroll offset
  // stays where it was, within the new bounds; coasting stops. Ignored
  // (logged) when called by the data source while it makes a cell.
  void reloadData();
  // A cell that scrolled out (or was put back by reloadData), oldest first;
  // null when there is none.
  std::shared_ptr<TableViewCell> dequeueCell();
  // The cell showing index, while it is in view; else null.
  TableViewCell* cellAtIndex(int index) const;
  // As of the last reloadData.
  int cellCount() const { return static_cast<int>(starts_.size()) - 1; }

  float scrollOffset() const { return offset_; }
  // Clamped to 0..maxScrollOffset(); stops any coasting.
  void setScrollOffset(float offset);
  float maxScrollOffset() const;
  // A drag or coasting is under way.
  bool isScrolling() const { return dragging_ || speed_ != 0.f; }

  TouchClaimer* touchClaimer() override { return this; }
  bool claimTouch(const Touch& touch) override;
  void claimedTouchMoved(const Touch& touch) override;
  void claimedTouchEnded(const Touch& touch) override;
  void claimedTouchCancelled(const Touch& touch) override;

  void draw(Canvas& canvas) override;

 private:
  class ClipEnd;

  float viewExtent() const;
  float contentExtent() const { return starts_.back(); }
  // starts_ from sizes_ for the current direction.
  void measure();
  // Where cell i goes in the view's content space at the current offset.
  Vec2 cellOrigin(int index) const;
  // Puts cells that left the view up for reuse, asks for those that came
  // in, and places every cell in view.
  void layoutCells();
  void recycle(const std::shared_ptr<TableViewCell>& cell);
  void moveTo(float offset);
  // Along the list, in the view's content space; false if the view is flat.
  bool alongList(Vec2 world, float& along) const;
  std::shared_ptr<TableViewCell> cellUnder(Vec2 world) const;
  void unhighlight();
  void startTicking();
  void stopTicking();
  // Once a frame while dragging or coasting.
  void tick();

  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  ScrollDirection direction_ = ScrollDirection::Vertical;
  FillOrder fillOrder_ = FillOrder::TopDown;

  // sizes_[i]: as the data source gave it (made safe). starts_[i]: distance
  // of cell i from the first cell's start edge; starts_[count]: the length.
  std::vector<Size> sizes_;
  std::vector<float> starts_{0.f};
  std::vector<std::shared_ptr<TableViewCell>> inView_;
  std::deque<std::shared_ptr<TableViewCell>> reusable_;
  std::shared_ptr<Node> cells_;  // parent of the cells in view
  std::shared_ptr<ClipEnd> clipEnd_;
  ClipRect clip_;
  bool laying_ = false;

  float offset_ = 0.f;
  float speed_ = 0.f;  // coasting, design pixels per frame
  ScheduleId tick_ = 0;
  // The touch the view owns.
  bool tracking_ = false;
  bool dragging_ = false;
  float touchStartAlong_ = 0.f;
  float touchStartOffset_ = 0.f;
  std::weak_ptr<TableViewCell> pressed_;
  // Offset at the last frame, for the speed the finger leaves behind.
  float frameOffset_ = 0.f;
  float lastFrameSpeed_ = 0.f;
};

}  // namespace engine

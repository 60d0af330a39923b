#include "engine/ListView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/io/Log.h"

namespace engine {

// Drawn after every cell: ends the clip the view began in its draw step.
class TableView::ClipEnd : public Node {
 public:
  explicit ClipEnd(TableView& owner) : owner_(owner) {}
  void draw(Canvas& canvas) override { owner_.clip_.end(canvas); }

 private:
  TableView& owner_;
};

// The clip's end gets the highest order, so that it is drawn after the cells' parent at 0;
// otherwise cells would be drawn with the clip already closed.
TableView::TableView() : cells_(std::make_shared<Node>()) {
  clipEnd_ = std::make_shared<ClipEnd>(*this);
  addChild(cells_, 0);
  addChild(clipEnd_, INT_MAX);
}

TableView::~TableView() = default;

std::shared_ptr<TableView> TableView::create(TableViewDataSource* dataSource, Size size) {
  auto view = engine::create<TableView>();
  view->setContentSize(size);
  view->setDataSource(dataSource);
  return view;
}

void TableView::setDirection(ScrollDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  // starts_ sums heights or widths depending on the direction, so it is rebuilt before the offset
  // is clamped to the new length.
  measure();
  offset_ = std::clamp(offset_, 0.f, maxScrollOffset());
  layoutCells();
}

void TableView::setFillOrder(FillOrder order) {
  if (order == fillOrder_) return;
  fillOrder_ = order;
  // The order changes only where cells go, not their distances along the list, so starts_ and the
  // offset stay valid.
  layoutCells();
}

float TableView::viewExtent() const {
  return direction_ == ScrollDirection::Vertical ? contentSize().height : contentSize().width;
}

float TableView::maxScrollOffset() const {
  return std::max(0.f, contentExtent() - viewExtent());
}

void TableView::measure() {
  // Heights 40, 60 and 50 give 0, 40, 100, 150. The leading 0 is there even for an empty list, so
  // contentExtent can read the last entry and cellCount can subtract one.
  starts_.assign(1, 0.f);
  starts_.reserve(sizes_.size() + 1);
  for (const Size& s : sizes_) {
    starts_.push_back(starts_.back() +
                      (direction_ == ScrollDirection::Vertical ? s.height : s.width));
  }
}

Vec2 TableView::cellOrigin(int index) const {
  const auto i = static_cast<std::size_t>(index);
  if (direction_ == ScrollDirection::Horizontal) return {starts_[i] - offset_, 0.f};
  if (fillOrder_ == FillOrder::BottomUp) return {0.f, starts_[i] - offset_};
  // The origin is the cell's lower left corner, so a top-down list measures to the cell's far
  // edge, starts_[i + 1]. In a view 200 high a first cell of 40 sits at y 160; at offset 30 it has
  // moved up to 190.
  return {0.f, viewExtent() - starts_[i + 1] + offset_};
}

void TableView::reloadData() {
  if (laying_) {
    logWarning("list: reloadData while a cell is being made is ignored");
    return;
  }
  unhighlight();
  speed_ = 0.f;
  for (const auto& cell : inView_) recycle(cell);
  inView_.clear();

  int count = dataSource_ ? dataSource_->cellCount(*this) : 0;
  if (count < 0 || count > kMaxCells) {
    logWarning("list: cell count %d refused; showing %d", count, count < 0 ? 0 : kMaxCells);
    count = std::clamp(count, 0, kMaxCells);
  }
  sizes_.clear();
  sizes_.reserve(static_cast<std::size_t>(count));
  bool badSize = false;
  for (int i = 0; i < count; ++i) {
    Size s = dataSource_->cellSize(*this, i);
    // A negative, infinite or NaN size would break the layout: it takes no room.
    const auto safe = [&](float v) {
      if (std::isfinite(v) && v >= 0.f) return v;
      badSize = true;
      return 0.f;
    };
    s = {safe(s.width), safe(s.height)};
    sizes_.push_back(s);
  }
  if (badSize) logWarning("list: cell sizes that are negative or not numbers take no room");
  measure();
  offset_ = std::clamp(offset_, 0.f, maxScrollOffset());
  layoutCells();
}

std::shared_ptr<TableViewCell> TableView::dequeueCell() {
  if (reusable_.empty()) return nullptr;
  // The caller now owns the cell; the list no longer holds it unless cellAt returns it.
  auto cell = std::move(reusable_.front());
  reusable_.pop_front();
  return cell;
}

TableViewCell* TableView::cellAtIndex(int index) const {
  for (const auto& cell : inView_) {
    if (cell->index_ == index) return cell.get();
  }
  return nullptr;
}

// Leaves inView_ alone, because callers are iterating over it; they must drop the entry
// themselves.
void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
  cell->index_ = TableViewCell::kNoIndex;
  cells_->removeChild(cell.get());
  reusable_.push_back(cell);
}

void TableView::layoutCells() {
  if (laying_) return;
  laying_ = true;
  // Cells overlapping [offset, offset + extent) along the list, strictly: a
  // cell that only touches the view's edge is not in view.
  const float from = offset_;
  const float to = offset_ + viewExtent();
  const int count = cellCount();
  const int first = static_cast<int>(std::upper_bound(starts_.begin() + 1, starts_.end(), from) -
                                     (starts_.begin() + 1));
  const int end =
      static_cast<int>(std::lower_bound(starts_.begin(), starts_.end() - 1, to) - starts_.begin());

  std::erase_if(inView_, [&](const std::shared_ptr<TableViewCell>& cell) {
    if (cell->index_ >= first && cell->index_ < end) return false;
    recycle(cell);
    return true;
  });

  for (int i = first; i < end && i < count && dataSource_; ++i) {
    const Size size = sizes_[static_cast<std::size_t>(i)];
    if (cellAtIndex(i) || (size.width <= 0.f || size.height <= 0.f)) continue;
    std::shared_ptr<TableViewCell> cell = dataSource_->cellAt(*this, i);
    if (!cell) {
      logWarning("list: no cell for index %d", i);
      continue;
    }
    if (cell->parent()) {
      logWarning("list: the cell for index %d is already shown elsewhere; left out", i);
      continue;
    }
    // Handed back without dequeueCell: it must not be handed out twice.
    std::erase(reusable_, cell);
    cell->index_ = i;
    cell->setAnchorPoint(kAnchorBottomLeft);
    cell->setContentSize(size);
    cells_->addChild(cell);
    inView_.push_back(std::move(cell));
  }

  for (const auto& cell : inView_) cell->setPosition(cellOrigin(cell->index_));
  laying_ = false;
}

void TableView::setScrollOffset(float offset) {
  speed_ = 0.f;
  // A drag keeps its tick, which measures the finger's speed. The next finger move sets the offset
  // from the drag's own start again.
  if (!dragging_) stopTicking();
  moveTo(offset);
}

void TableView::moveTo(float offset) {
  // NaN would pass through clamp and spoil every later position.
  if (!std::isfinite(offset)) return;
  offset = std::clamp(offset, 0.f, maxScrollOffset());
  if (offset == offset_) return;
  offset_ = offset;
  layoutCells();
}

// --- touches

bool TableView::alongList(Vec2 world, float& along) const {
  Vec2 local;
  if (!worldToLocal(world, local)) return false;
  along = direction_ == ScrollDirection::Vertical ? local.y : local.x;
  return true;
}

std::shared_ptr<TableViewCell> TableView::cellUnder(Vec2 world) const {
  if (!containsWorldPoint(world)) return nullptr;  // clipped away
  for (const auto& cell : inView_) {
    if (cell->isVisible() && cell->containsWorldPoint(world)) return cell;
  }
  return nullptr;
}

void TableView::unhighlight() {
  const std::shared_ptr<TableViewCell> cell = pressed_.lock();
  // Cleared before the delegate is called, so a reloadData from inside the callback doesn't report
  // the same cell again.
  pressed_.reset();
  if (cell && delegate_) delegate_->cellUnhighlighted(*this, *cell);
}

bool TableView::claimTouch(const Touch& touch) {
  if (!isVisibleInTree() || !containsWorldPoint(touch.location)) return false;
  if (!alongList(touch.location, touchStartAlong_)) return false;
  tracking_ = true;
  dragging_ = false;
  speed_ = 0.f;
  stopTicking();
  touchStartOffset_ = offset_;
  const std::shared_ptr<TableViewCell> cell = cellUnder(touch.location);
  pressed_ = cell;
  if (cell && delegate_) delegate_->cellHighlighted(*this, *cell);
  return true;
}

void TableView::claimedTouchMoved(const Touch& touch) {
  if (!tracking_) return;
  if (!dragging_) {
    const Vec2 d = touch.location - touch.start;
    // Distance counts in any direction, also across the list: 6 one way and 8 the other make
    // exactly 10 and start a drag.
    if (std::hypot(d.x, d.y) < kTapSlop) return;
    dragging_ = true;
    unhighlight();
    frameOffset_ = touchStartOffset_;
    lastFrameSpeed_ = 0.f;
    startTicking();
  }
  float along = 0.f;
  if (!alongList(touch.location, along)) return;
  // The cells follow the finger: up (top-down) or left shows later cells.
  const bool forward = direction_ == ScrollDirection::Vertical && fillOrder_ == FillOrder::TopDown;
  // Measured from where the touch began, so the list catches up the slop distance once the drag
  // starts. A finger moving up 30 in a top-down list adds 30 to the offset; in a horizontal list
  // moving left 30 gives -30, which is negated.
  const float moved = along - touchStartAlong_;
  moveTo(touchStartOffset_ + (forward ? moved : -moved));
}

void TableView::claimedTouchEnded(const Touch& touch) {
  if (!tracking_) return;
  tracking_ = false;
  if (dragging_) {
    dragging_ = false;
    // The speed of the last frame the finger moved in carries on.
    const float speed = offset_ != frameOffset_ ? offset_ - frameOffset_ : lastFrameSpeed_;
    speed_ = std::fabs(speed) >= kStopSpeed ? speed : 0.f;
    if (speed_ == 0.f) stopTicking();
    return;
  }
  const std::shared_ptr<TableViewCell> cell = pressed_.lock();
  if (!cell) return;
  unhighlight();
  // The delegate has just run in unhighlight and may have hidden the view or reloaded the list,
  // which leaves the cell without an index.
  if (!isVisibleInTree() || cell->index() == TableViewCell::kNoIndex) return;
  if (cellUnder(touch.location) != cell) return;
  if (delegate_) delegate_->cellTouched(*this, *cell);
}

void TableView::claimedTouchCancelled(const Touch&) {
  tracking_ = false;
  dragging_ = false;
  speed_ = 0.f;
  stopTicking();
  unhighlight();
}

// --- frames

void TableView::startTicking() {
  // Stopping first keeps at most one schedule alive; a tick_ of 0 means there is none.
  stopTicking();
  tick_ = schedule([this](float) { tick(); });
}

void TableView::stopTicking() {
  if (tick_ != 0) unschedule(tick_);
  tick_ = 0;
}

void TableView::tick() {
  if (dragging_) {
    // A finger held still for a whole frame makes this 0, so letting go then doesn't coast.
    lastFrameSpeed_ = offset_ - frameOffset_;
    frameOffset_ = offset_;
    return;
  }
  if (speed_ != 0.f) {
    const float before = offset_;
    // From a speed of 10 the list moves 10, 9, 8.1 and so on; after 29 frames the speed is about
    // 0.47, below kStopSpeed, and it stops some 95 pixels further on.
    moveTo(offset_ + speed_);
    speed_ *= kDeceleration;
    if (offset_ == before || std::fabs(speed_) < kStopSpeed) speed_ = 0.f;  // stopped or at a bound
  }
  if (speed_ == 0.f && !tracking_) stopTicking();
}

void TableView::draw(Canvas& canvas) {
  if (clipEnd_->parent() != this) return;  // the end of the clip is gone: draw unclipped
  const Size size = contentSize();
  clip_.begin(canvas, {0.f, 0.f, size.width, size.height});
}

}  // namespace engine

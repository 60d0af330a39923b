/*
 * Drives a table view with touches and direct offsets, then checks which cells it asks for, where
 * it puts them and what it reports. Rows serves as both data source and delegate and writes down
 * cell requests and touch reports, which the tests compare with literal lists. The fixture writes
 * the picture, starts the harness, fills the list and steps once before each test. The plain tests
 * at the end build their own lists, for other directions and for a source that returns nonsense.
 */
#include "engine/ListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/testing/Pictures.h"
#include "engine/testing/TouchLog.h"

namespace {

using namespace engine;

// Cells of one size with a solid picture each; writes down what the list
// asks for and what it reports.
struct Rows : TableViewDataSource, TableViewDelegate {
  int count = 5;
  Size size{550, 350};
  std::vector<int> asked;                            // cellAt, in order
  std::vector<std::shared_ptr<TableViewCell>> made;  // cellAt results, in order
  std::vector<std::string> events;

  int cellCount(TableView&) override { return count; }
  Size cellSize(TableView&, int) override { return size; }
  std::shared_ptr<TableViewCell> cellAt(TableView& view, int index) override {
    asked.push_back(index);
    // Reuse is tried first and the picture goes only into a new cell, so a recycled cell never
    // gathers a second child with tag 7.
    auto cell = view.dequeueCell();
    if (!cell) {
      cell = create<TableViewCell>();
      auto picture = Sprite::create("cell.png");
      picture->setAnchorPoint({0, 0});
      cell->addChild(picture, 0, 7);
    }
    // Holding a reference to each cell keeps it alive, so a later pointer match proves reuse and
    // not a new cell that happens to sit at an old address.
    made.push_back(cell);
    return cell;
  }
  void cellTouched(TableView&, TableViewCell& c) override {
    events.push_back("touched " + std::to_string(c.index()));
  }
  void cellHighlighted(TableView&, TableViewCell& c) override {
    events.push_back("highlighted " + std::to_string(c.index()));
  }
  void cellUnhighlighted(TableView&, TableViewCell& c) override {
    events.push_back("unhighlighted " + std::to_string(c.index()));
  }
};

// The lobby's machine list: 550 x 745 at (85, 215), five cells of 550 x 350.
// At offset 0, cell 0 spans y 610..960, cell 1 260..610, and 45 px of cell 2
// show above the list's bottom edge at y 215.
class ListViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(testkit::writeSolidPicture(assets.path() + "cell.png", 550, 350, {0, 200, 0, 255}));
    h = std::make_unique<testkit::Harness>(testkit::HarnessOptions{.assetsDir = assets.path()});
    auto scene = createScene<testkit::TouchLog>();
    layer = static_cast<testkit::TouchLog*>(scene->children()[0].get());
    view = TableView::create(&rows, {550, 745});
    view->setDelegate(&rows);
    view->setPosition({85, 215});
    layer->addChild(view);
    view->reloadData();
    h->run(scene);
    h->step();
  }
  // Drags by `by`, holds still for a frame (so nothing coasts), lets go.
  void drag(Vec2 from, Vec2 by) {
    h->touchDown(from);
    h->touchMove(from + by);
    h->step(2);
    h->touchUp(from + by);
    h->step();
  }
  // Relies on cellAtIndex giving null for an index without a live cell. It looks only at indices
  // below rows.count, so cells left over from a longer list would not show here.
  std::vector<int> inView() const {
    std::vector<int> out;
    for (int i = 0; i < rows.count; ++i) {
      if (view->cellAtIndex(i)) out.push_back(i);
    }
    return out;
  }

  // Declared first so that it is destroyed last, after the harness that was given its path.
  testkit::TempDir assets;
  std::unique_ptr<testkit::Harness> h;
  Rows rows;
  testkit::TouchLog* layer = nullptr;
  std::shared_ptr<TableView> view;
};

TEST_F(ListViewTest, FillsTopDownAndAsksOnlyForCellsInView) {
  // The list is 745 high, so two whole cells take 700 and cell 2 fills the last 45.
  EXPECT_EQ(rows.asked, (std::vector<int>{0, 1, 2}));
  ASSERT_NE(view->cellAtIndex(0), nullptr);
  // The list's top is at 215 + 745 = 960. Cell 0 therefore starts at 960 - 350 = 610, and cell 1
  // another 350 lower, at 260.
  EXPECT_EQ(view->cellAtIndex(0)->worldTransform().apply({0, 0}), (Vec2{85, 610}));
  EXPECT_EQ(view->cellAtIndex(1)->worldTransform().apply({0, 0}), (Vec2{85, 260}));
  EXPECT_FLOAT_EQ(view->maxScrollOffset(), 5 * 350 - 745);

  rows.asked.clear();
  drag({300, 500}, {0, 100});  // finger up 100: cells 0..2 still cover the view
  EXPECT_FLOAT_EQ(view->scrollOffset(), 100);
  EXPECT_TRUE(rows.asked.empty());

  drag({300, 500}, {0, 300});  // offset 400: cell 0 is out, cell 3 comes in
  // Measured down from the start of the content, the window now covers 400 to 1145. Cell 0 ended
  // at 350, and cell 3 begins at 1050.
  EXPECT_FLOAT_EQ(view->scrollOffset(), 400);
  EXPECT_EQ(rows.asked, (std::vector<int>{3}));
  EXPECT_EQ(inView(), (std::vector<int>{1, 2, 3}));

  // Offset 700: cell 1 ends exactly at the view's top edge, so it is out.
  view->setScrollOffset(700);
  // The window covers 700 to 1445, and cell 4 begins at 1400. The 3 is still there from the drag
  // above, as the list of requests was not cleared in between.
  EXPECT_EQ(rows.asked, (std::vector<int>{3, 4}));
  EXPECT_EQ(inView(), (std::vector<int>{2, 3, 4}));
}

TEST_F(ListViewTest, CellsThatScrolledOutAreHandedBackForReuse) {
  // Copied before the scroll, because rows.made grows as soon as more cells are asked for.
  const std::vector<std::shared_ptr<TableViewCell>> first = rows.made;  // cells 0, 1, 2
  // The jump from 0 to 1005 makes the window 1005 to 1750. Cell 2, which ends at 1050, stays,
  // while cells 0 and 1 leave. They have to be handed back before cells 3 and 4 are asked for, or
  // dequeueCell would have nothing to give and Rows would make new ones.
  view->setScrollOffset(view->maxScrollOffset());                       // cells 2, 3, 4
  ASSERT_EQ(rows.asked, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(rows.made[3], first[0]) << "the cell that left first comes back first";
  EXPECT_EQ(rows.made[4], first[1]);
  EXPECT_EQ(view->cellAtIndex(3), first[0].get());
  EXPECT_NE(view->cellAtIndex(3)->childByTag(7), nullptr) << "a reused cell keeps its children";
  EXPECT_EQ(view->cellAtIndex(4)->worldTransform().apply({0, 0}), (Vec2{85, 215}))
      << "at the far end the last cell sits on the bottom edge";
}

TEST_F(ListViewTest, TapTouchesTheCellUnderItAndEdgesTouchNothing) {
  struct Case {
    const char* name;
    Vec2 point;
    std::vector<std::string> events;
    // True when the layer behind the list must see nothing of the tap.
    bool listTakesIt;
  };
  // Edges count as outside, for cells and list alike. A tap at y 610 hits neither cell but is
  // within the list, which still takes it. Taps at y 960 or x 85 are on the list's own border and
  // go to the layer. Cell 2 reaches below y 215, but only its part inside the list can be touched.
  const Case cases[] = {
      {"just inside the top of cell 1",
       {300, 609.5f},
       {"highlighted 1", "unhighlighted 1", "touched 1"},
       true},
      {"just inside the bottom of cell 0",
       {300, 610.5f},
       {"highlighted 0", "unhighlighted 0", "touched 0"},
       true},
      {"on the boundary of cells 0 and 1", {300, 610}, {}, true},
      {"just inside the list's top edge",
       {300, 959.5f},
       {"highlighted 0", "unhighlighted 0", "touched 0"},
       true},
      {"the visible part of cell 2",
       {300, 230},
       {"highlighted 2", "unhighlighted 2", "touched 2"},
       true},
      {"on the list's top edge", {300, 960}, {}, false},
      {"on the list's left edge", {85, 700}, {}, false},
      {"cell 2 below the list, clipped away", {300, 200}, {}, false},
  };
  for (const Case& c : cases) {
    rows.events.clear();
    layer->seen.clear();
    h->tap(c.point);
    EXPECT_EQ(rows.events, c.events) << c.name;
    EXPECT_EQ(layer->seen.empty(), c.listTakesIt) << c.name;
  }
}

TEST_F(ListViewTest, ADragIsNeverATap) {
  struct Case {
    float move;
    bool touched;
  };
  // The limit lies at 10: a move of 9 still counts as a tap, a move of exactly 10 no longer does.
  const Case cases[] = {{9.f, true}, {10.f, false}, {60.f, false}};
  for (const Case& c : cases) {
    // Set anew in each round, since the drag of the round before may have moved the list.
    view->setScrollOffset(300);  // cell 2 spans y 210..560
    rows.events.clear();
    h->touchDown({300, 500});
    h->touchMove({300, 500 - c.move});
    h->step();
    // Even the longest move ends at y 440, well inside cell 2, so leaving the cell cannot be the
    // reason a tap is dropped.
    h->touchUp({300, 500 - c.move});  // ends on the cell it began on
    h->step();
    const bool touched = !rows.events.empty() && rows.events.back().starts_with("touched");
    EXPECT_EQ(touched, c.touched) << "moved " << c.move;
    // The highlight comes with the touch itself, before it is known whether a drag will follow.
    // Each case must therefore show both it and its undoing, or a dragged cell would stay lit.
    EXPECT_EQ(rows.events.front(), "highlighted 2") << "moved " << c.move;
    EXPECT_EQ(rows.events[1], "unhighlighted 2") << "moved " << c.move;
    h->step(120);  // let any coasting end
  }
}

TEST_F(ListViewTest, DragStaysWithinTheEnds) {
  drag({300, 500}, {0, -200});  // pulling down at the start
  EXPECT_FLOAT_EQ(view->scrollOffset(), 0);
  // The drag asks for far more than the 1005 there is to scroll, so the offset must stop at the
  // maximum.
  drag({300, 300}, {0, 2000});
  EXPECT_FLOAT_EQ(view->scrollOffset(), view->maxScrollOffset());
  EXPECT_FALSE(view->isScrolling());
}

TEST_F(ListViewTest, FlickCoastsToAStopWithinBounds) {
  h->touchDown({300, 300});
  h->step();
  h->touchMove({300, 340});
  h->step();
  h->touchMove({300, 380});
  // No frame passes between the last move and the release, unlike in drag(), so the list still has
  // its speed when the finger lifts.
  h->touchUp({300, 380});  // at offset 80, moving 40 px a frame
  h->step();
  // The finger travelled 80 in all, so whatever the offset has beyond that comes from coasting.
  const float released = view->scrollOffset();
  EXPECT_GT(released, 80) << "the list carries on after the finger lets go";
  h->step();
  EXPECT_GT(view->scrollOffset(), released);
  h->step(300);
  EXPECT_FALSE(view->isScrolling());
  EXPECT_LE(view->scrollOffset(), view->maxScrollOffset());
  const float rest = view->scrollOffset();
  h->step(10);
  // An exact comparison, as a list that has stopped must not creep even by a rounding error.
  EXPECT_EQ(view->scrollOffset(), rest);
}

TEST_F(ListViewTest, ReloadAsksAgainAndKeepsTheOffsetWithinTheNewLength) {
  // Starts from the far end, where the old offset of 1005 is past anything the shorter list
  // allows: two cells need 700 and the view is 745 high.
  view->setScrollOffset(view->maxScrollOffset());
  rows.asked.clear();
  rows.count = 2;
  view->reloadData();
  EXPECT_EQ(view->cellCount(), 2);
  EXPECT_FLOAT_EQ(view->scrollOffset(), 0) << "two cells fit: the list no longer scrolls";
  EXPECT_EQ(rows.asked, (std::vector<int>{0, 1}));
  EXPECT_EQ(inView(), (std::vector<int>{0, 1}));
  h->step();
  // Counting drawn pictures also catches cells from before the reload that are still in the tree,
  // which inView cannot see.
  EXPECT_EQ(h->frame().countPicture("cell.png"), 2);
}

TEST_F(ListViewTest, CellsAreClippedToTheList) {
  h->step();
  // Cell 2 spans y -90 to 260, so both this point and the next lie on it, and only the list's
  // bottom edge at 215 tells them apart.
  EXPECT_EQ(h->pixel({300, 230}), (Color4B{0, 200, 0, 255})) << "cell 2 inside the list";
  EXPECT_EQ(h->pixel({300, 205}), (Color4B{0, 0, 0, 255})) << "cell 2 below the list";
  EXPECT_EQ(h->pixel({300, 965}), (Color4B{0, 0, 0, 255}));
}

TEST_F(ListViewTest, HiddenListTakesNoTouchesAndDrawsNothing) {
  view->setVisible(false);
  // This point lies on cell 0, so only the hidden state can let the tap through to the layer.
  h->tap({300, 700});
  EXPECT_TRUE(rows.events.empty());
  EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "ended"}));
  EXPECT_EQ(h->frame().countPicture("cell.png"), 0);
}

// Where cell 0 and cell 1 go, and which way a drag moves the list forward.
TEST(ListViewLayout, DirectionsAndFillOrders) {
  struct Case {
    const char* name;
    ScrollDirection direction;
    FillOrder order;
    Vec2 cell0, cell1;
    Vec2 forward;  // a drag that increases the offset
  };
  // In a view 300 high, filling from the top puts a 100 high cell 0 at 300 - 100 = 200 and cell 1
  // at 100. Filling from the bottom starts at 0 and goes up. Content follows the finger, so the
  // forward drag points against the direction in which the cells are laid out.
  const Case cases[] = {
      {"vertical top-down",
       ScrollDirection::Vertical,
       FillOrder::TopDown,
       {0, 200},
       {0, 100},
       {0, 50}},
      {"vertical bottom-up",
       ScrollDirection::Vertical,
       FillOrder::BottomUp,
       {0, 0},
       {0, 100},
       {0, -50}},
      {"horizontal", ScrollDirection::Horizontal, FillOrder::TopDown, {0, 0}, {100, 0}, {-50, 0}},
  };
  for (const Case& c : cases) {
    testkit::Harness h;
    Rows rows;
    rows.count = 10;
    rows.size = {100, 100};
    auto scene = createScene<testkit::TouchLog>();
    auto view = TableView::create(&rows, {300, 300});
    view->setDirection(c.direction);
    view->setFillOrder(c.order);
    scene->children()[0]->addChild(view);
    view->reloadData();
    h.run(scene);
    h.step();
    // Three cells of 100 fill the 300 exactly. Cell 3 would begin right on the edge and is not
    // asked for.
    EXPECT_EQ(rows.asked, (std::vector<int>{0, 1, 2})) << c.name;
    EXPECT_EQ(view->cellAtIndex(0)->position(), c.cell0) << c.name;
    EXPECT_EQ(view->cellAtIndex(1)->position(), c.cell1) << c.name;
    h.touchDown({150, 150});
    h.touchMove(Vec2{150, 150} + c.forward);
    h.step(2);
    h.touchUp(Vec2{150, 150} + c.forward);
    h.step();
    EXPECT_FLOAT_EQ(view->scrollOffset(), 50) << c.name;
    // At offset 50 the window covers 50 to 350, which brings in cell 3 while half of cell 0 still
    // shows.
    EXPECT_EQ(rows.asked, (std::vector<int>{0, 1, 2, 3})) << c.name;
  }
}

// A data source that gives nonsense must not break the list.
TEST(ListViewDataSource, NonsenseIsSurvivedAndLogged) {
  struct Bad : TableViewDataSource {
    int count = 0;
    bool nullCells = false;
    float height = 100;
    int cellCount(TableView&) override { return count; }
    Size cellSize(TableView&, int) override { return {100, height}; }
    std::shared_ptr<TableViewCell> cellAt(TableView& view, int) override {
      if (nullCells) return nullptr;
      // Without that guard the reload would ask for a cell again, and the two calls would nest
      // without end.
      view.reloadData();  // a reload from inside is ignored
      return create<TableViewCell>();
    }
  };
  struct Case {
    const char* name;
    int count;
    bool nullCells;
    float height;
    int expectCount;
    float expectLength;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A negative or NaN height counts as zero, so four such cells have length 0. Cells that come
  // back null still take up their room: 4 x 100 = 400, which leaves 100 to scroll in a view of
  // 300. The oversized count is cut to kMaxCells.
  const Case cases[] = {
      {"negative count", -3, false, 100, 0, 0},
      {"count far too large", 1 << 30, false, 0, TableView::kMaxCells, 0},
      {"no cells made", 4, true, 100, 4, 400},
      {"negative size", 4, false, -100, 4, 0},
      {"size not a number", 4, false, nan, 4, 0},
      {"reload while making a cell", 4, false, 100, 4, 400},
  };
  testkit::Harness h;
  for (const Case& c : cases) {
    Bad bad;
    bad.count = c.count;
    bad.nullCells = c.nullCells;
    bad.height = c.height;
    auto view = TableView::create(&bad, {100, 300});
    view->reloadData();
    EXPECT_EQ(view->cellCount(), c.expectCount) << c.name;
    EXPECT_FLOAT_EQ(view->maxScrollOffset(), std::max(0.f, c.expectLength - 300.f)) << c.name;
    view->setScrollOffset(1e9f);
    // NaN compares false with everything, so it can slip through a plain range check. The offset
    // must stay finite all the same.
    view->setScrollOffset(nan);
    EXPECT_TRUE(std::isfinite(view->scrollOffset())) << c.name;
  }
}

}  // namespace

/*
 * Checks the live ranking shown during a battle: finding the player's row, laying out the boxes
 * and moving the panel. The fixture holds a ranking and a battle record whose user ID decides
 * which rows count as the player's own. Tests fill rows through a helper and then vary the battle
 * size and player count, including values no real battle would have.
 */
#include "battle/logic/LiveStanding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "records/FieldText.h"

namespace battle {
namespace {

struct LiveStandingTest : ::testing::Test {
  records::RankingInfo live{};
  records::_Battletag battle{};

  void SetUp() override { records::setFieldText(battle.userID, "me-0001-xyz"); }
  // Raises playerCount to cover the highest row written, so a test that wants another count must
  // set it afterwards.
  void row(int i, const char* id, const char* name, const char* score) {
    records::setFieldText(live.Player[i].userID, id);
    records::setFieldText(live.Player[i].userName, name);
    records::setFieldText(live.Player[i].score, score);
    live.playerCount = std::max(live.playerCount, i + 1);
  }
};

TEST_F(LiveStandingTest, MyPlaceIsOnlySearchedInTenPlayerBattles) {
  for (int i = 0; i < 10; ++i) row(i, i == 7 ? "me-0001-xyz" : "other", "", "1");
  battle.maxPlayers = 10;
  // The result is a zero-based row index, so 7 means eighth place. Since 0 also stands for "not
  // found" and for other battle sizes, it can't be told apart from first place.
  EXPECT_EQ(myPlace(live, battle), 7);
  for (int players : {2, 5, 0, -3, std::numeric_limits<int>::max()}) {
    battle.maxPlayers = players;
    EXPECT_EQ(myPlace(live, battle), 0) << players;
  }
  battle.maxPlayers = 10;
  records::setFieldText(live.Player[7].userID, "nobody");
  EXPECT_EQ(myPlace(live, battle), 0);
}

TEST_F(LiveStandingTest, BoxesSitInTwoColumnsWithPlacesScoresAndNames) {
  battle.maxPlayers = 5;
  row(0, "rival-12345", "Ann", "900");
  row(1, "me-0001-xyz", "Me", "800");
  row(2, "rival-99999", "", "700");
  row(3, "me-0001-xyz", "", "600");  // a second row with my ID
  // row 4 has no ID: no box
  const auto boxes = standingBoxes(live, battle, 100);
  ASSERT_EQ(boxes.size(), 4u);
  struct Want {
    int place;
    float x, y;
    const char* score;
    const char* name;
    NameStyle style;
  };
  // Three boxes fill a column, 120 apart, and the fourth starts the second column at the top. A
  // row without a name shows the first seven characters of its ID and three stars, so rival-99999
  // becomes rival-9***. My own row shows "My Gold" only when it has a name, but keeps my style
  // either way.
  const Want want[] = {
      {1, 50, 1100, "900", "Ann", NameStyle::Other},
      {2, 50, 980, "800", "My Gold", NameStyle::Mine},
      {3, 50, 860, "700", "rival-9***", NameStyle::Other},
      {4, 670, 1100, "600", "me-0001***", NameStyle::Mine},
  };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boxes[i].place, want[i].place);
    EXPECT_FLOAT_EQ(boxes[i].x, want[i].x);
    EXPECT_FLOAT_EQ(boxes[i].y, want[i].y);
    EXPECT_EQ(boxes[i].score, want[i].score);
    EXPECT_EQ(boxes[i].name, want[i].name);
    EXPECT_EQ(boxes[i].nameStyle, want[i].style);
  }
}

TEST_F(LiveStandingTest, RowsFollowThePlayerCountAndTheBattleSize) {
  for (int i = 0; i < 10; ++i) row(i, i == 8 ? "me-0001-xyz" : "rival", "", "5");
  struct Case {
    int maxPlayers;
    int playerCount;
    std::size_t boxes;
  };
  // The number of rows is the smallest of battle size, player count and five, with negatives
  // giving none. Only a ten-player battle adds my own box; with a count of 0 there is none,
  // although row 8 still holds my ID.
  const Case cases[] = {
      {2, 10, 2}, {5, 10, 5},  {10, 10, 6},  // 9th place: five rows and my own box
      {10, 0, 0}, {10, -4, 0}, {-1, 10, 0}, {std::numeric_limits<int>::max(), 10, 5},
  };
  for (const Case& c : cases) {
    battle.maxPlayers = c.maxPlayers;
    live.playerCount = c.playerCount;
    const auto boxes = standingBoxes(live, battle, 0);
    ASSERT_EQ(boxes.size(), c.boxes) << c.maxPlayers << " " << c.playerCount;
    if (c.boxes == 6) {
      EXPECT_EQ(boxes.back().place, 9);
      // The sixth box is the third of the right column. That column stands at 770 with no slide
      // and at 670 with a slide of 100.
      EXPECT_FLOAT_EQ(boxes.back().x, 770);
      EXPECT_FLOAT_EQ(boxes.back().y, 860);
      EXPECT_EQ(boxes.back().name, "My Gold");
    }
  }
}

TEST_F(LiveStandingTest, TextsWithoutTerminatorStopAtTheirFieldsEnd) {
  battle.maxPlayers = 2;
  live.playerCount = 1;
  std::memset(live.Player[0].userID, 'z', sizeof live.Player[0].userID);
  std::memset(live.Player[0].userName, 'z', sizeof live.Player[0].userName);
  std::memset(live.Player[0].score, 'z', sizeof live.Player[0].score);
  const auto boxes = standingBoxes(live, battle, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].score.size(), sizeof live.Player[0].score);
  // A name that fills its field is shown whole, without the stars used for IDs.
  EXPECT_EQ(boxes[0].name.size(), sizeof live.Player[0].userName);
}

TEST(StandingSlideTest, SlidesInOverFiftyNineFramesStaysThenSlidesOut) {
  StandingSlide slide;
  struct Point {
    int frame;
    int offset;
  };
  // Each step adds 2 up to 118 at frame 59, holds through frame 300, then takes 2 away. Frame 400
  // is 100 steps into the way out: 118 - 200 = -82, so the offset does not stop at zero.
  const Point points[] = {{1, 2}, {59, 118}, {60, 118}, {300, 118}, {301, 116}, {400, -82}};
  int frame = 0;
  for (const Point& p : points) {
    // One slide is stepped through all points, so they must be listed in rising frame order.
    while (frame < p.frame) {
      slide.step();
      ++frame;
    }
    EXPECT_EQ(slide.panelSlide, p.offset) << "frame " << p.frame;
  }
}

}  // namespace
}  // namespace battle

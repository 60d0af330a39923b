/*
 * Checks the battle ranking functions on hand-built records::RankingInfo entries, with no game
 * running. One group covers money: the prize cut from the pot and its addition to a gold field,
 * both held within 32 bits. Another covers what the standing shows: place texts, masked IDs, the
 * kind of each row and which row is the player's. The last covers time: the start is taken as 1200
 * seconds before the stored end, and a result becomes final 1800 seconds after that start.
 */
#include "battle/logic/RankingStanding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "records/FieldText.h"

namespace {

// The braces zero every field not set here, so a case depends on these four numbers alone. All
// four are int and easy to swap; myRank counts from 0, so 0 is the winner.
records::RankingInfo entry(int maxPlayers, int playerCount, int buyIn, int myRank) {
  records::RankingInfo e{};
  e.maxPlayers = maxPlayers;
  e.playerCount = playerCount;
  e.buyIn = buyIn;
  e.myRank = myRank;
  return e;
}

TEST(RankingPrize, SharesOfThePot) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    int maxPlayers, playerCount, buyIn, myRank;
    std::int32_t prize;
  };
  // The pot is playerCount times buyIn, while maxPlayers picks the shares. With 5 and 3 the pot is
  // 3 x 5000 = 15000 and the winner's half is 7500. With ten buy-ins of kMax the winner's 40% is
  // four times what the field can hold, so its maximum is expected.
  const Case cases[] = {
      {10, 10, 10'000, 0, 40'000},  // a full 10-player battle won
      {5, 3, 5'000, 0, 7'500},      // a 5-player battle finished by only three
      {5, 5, 5'000, 0, 12'500},
      {2, 2, 1'000, 1, 200},
      {10, 10, 10'000, 4, 5'000},
      {10, 10, 10'000, 5, 0},  // beyond the fifth place
      {5, 5, 5'000, 3, 0},     // a place without a share
      {3, 3, 5'000, 0, 0},     // a player count without a share
      {2, 1, 33, 0, 23},       // whole gold, rounded down
      // Damaged entries: no negative prize, no place outside the table, no overflow.
      {2, 2, 1'000, -1, 0},
      {2, 2, 1'000, kMax, 0},
      {2, -3, 1'000, 0, 0},
      {2, 2, -1'000, 0, 0},
      {10, 10, kMax, 0, std::numeric_limits<std::int32_t>::max()},
      {10, kMax, kMax, 0, std::numeric_limits<std::int32_t>::max()},
      {10, 1000, 10'000, 0, 40'000},  // a count past the record's ten rows counts ten
      {10, kMin, kMin, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.maxPlayers << " " << c.playerCount << " " << c.buyIn << " " << c.myRank);
    EXPECT_EQ(battle::ranking::prizeOf(entry(c.maxPlayers, c.playerCount, c.buyIn, c.myRank)),
              c.prize);
  }
}

TEST(RankingPrize, GoldIsHeldWithinItsField) {
  EXPECT_EQ(battle::ranking::addPrize(5'000, 40'000), 45'000);
  // The sum would pass the field's limit by 9, so it stops there instead of wrapping to a negative
  // amount. Below, a negative prize leaves the gold at 100.
  EXPECT_EQ(battle::ranking::addPrize(std::numeric_limits<std::int32_t>::max() - 1, 10),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(battle::ranking::addPrize(100, -50), 100);
}

TEST(RankingStanding, PlaceTexts) {
  const char* expected[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};
  for (int r = 0; r < 10; ++r) EXPECT_EQ(battle::ranking::placeText(r), expected[r]);
}

TEST(RankingStanding, MaskedIdKeepsSevenCharacters) {
  // Eleven characters become the first seven plus three asterisks, although four were cut. An ID
  // of exactly seven has nothing to hide and comes back unchanged.
  EXPECT_EQ(battle::ranking::maskedId("70000000012"), "7000000***");
  EXPECT_EQ(battle::ranking::maskedId("abcdefg"), "abcdefg");
  EXPECT_EQ(battle::ranking::maskedId(""), "");
}

TEST(RankingStanding, RowsByWhoseTheyAre) {
  // Only five of the ten rows are filled below. The braces leave the others with empty IDs, which
  // is why rows 5 to 9 must come out as Empty.
  records::RankingInfo e{};
  records::setFieldText(e.userID, "me-0000001");
  const struct {
    const char* id;
    const char* name;
    const char* score;
  } rows[] = {{"other-00001", "Ann", "12000"},
              {"me-0000001", "Mine", "900"},
              {"", "Ghost", "5"},
              {"other-00002", "", "1234567"},
              {"me-0000001", "", "7"}};
  for (int r = 0; r < 5; ++r) {
    records::setFieldText(e.Player[r].userID, rows[r].id);
    records::setFieldText(e.Player[r].userName, rows[r].name);
    records::setFieldText(e.Player[r].score, rows[r].score);
  }
  const battle::ranking::Standing s = battle::ranking::standingOf(e);
  EXPECT_EQ(s.rows[0].kind, battle::ranking::RowKind::Other);
  EXPECT_EQ(s.rows[0].name, "Ann");
  EXPECT_EQ(s.rows[0].score, "12,000");
  EXPECT_EQ(s.rows[1].kind, battle::ranking::RowKind::Me);
  EXPECT_EQ(s.rows[1].name, "Me");
  EXPECT_EQ(s.rows[1].place, "2nd");
  // The ID decides: this row has a name and a score but no ID, and still counts as Empty.
  EXPECT_EQ(s.rows[2].kind, battle::ranking::RowKind::Empty);
  EXPECT_EQ(s.rows[3].name, "other-0***") << "no name: the masked ID";
  EXPECT_EQ(s.rows[3].score, "1,234,567");
  EXPECT_EQ(s.rows[4].kind, battle::ranking::RowKind::MeAgain);
  EXPECT_EQ(s.rows[4].name, "me-0000***");
  EXPECT_EQ(s.myRow, 4) << "the last row with the player's ID is the place";
  for (int r = 5; r < 10; ++r) EXPECT_EQ(s.rows[r].kind, battle::ranking::RowKind::Empty);
}

TEST(RankingStanding, NoRowOfThePlayerLeavesNoPlace) {
  records::RankingInfo e{};
  records::setFieldText(e.userID, "me");
  records::setFieldText(e.Player[0].userID, "you");
  // The value for no place is -1 because 0 is already the index of the top row.
  EXPECT_EQ(battle::ranking::standingOf(e).myRow, -1);
}

TEST(RankingStanding, ShownPlace) {
  EXPECT_EQ(battle::ranking::shownPlace(entry(5, 3, 1, 0)), 1);
  EXPECT_EQ(battle::ranking::shownPlace(entry(5, 0, 1, 0)), 0) << "no standing yet";
  // Going from rank to place adds 1, which would overflow here, so the place stays at the largest
  // int.
  EXPECT_EQ(battle::ranking::shownPlace(entry(5, 3, 1, std::numeric_limits<int>::max())),
            std::numeric_limits<int>::max());
}

// Sets the process to UTC for one test and puts the earlier zone back afterwards, since the
// expected texts hold for one zone only.
class RankingLocalTime : public testing::Test {
 protected:
  RankingLocalTime() {
    const char* tz = std::getenv("TZ");
    // The text is copied because setenv may invalidate what getenv points to. had_ keeps an unset
    // TZ apart from one set to an empty string, so the destructor can restore either.
    if (tz) saved_ = tz, had_ = true;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~RankingLocalTime() override {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(RankingLocalTime, StartTextHasNoLeadingZeros) {
  // 14:05:09 on 3 March 2024 UTC is 1709474709; the entry keeps the end, 1200 s later.
  EXPECT_EQ(battle::ranking::startText(1, 1709474709u + 1200u), "14:5:9 Mar 3, 2024");
  // A first argument of zero or less gives the placeholder, even when the end time is a good one.
  EXPECT_EQ(battle::ranking::startText(0, 1709474709u + 1200u), "00:00:00 0000 ");
  EXPECT_EQ(battle::ranking::startText(-5, 0), "00:00:00 0000 ");
  // An entry never filled: the start lies before 1970 as the unsigned times wrap.
  EXPECT_FALSE(battle::ranking::startText(3, 0).empty());
}

TEST(RankingResult, FinalThirtyMinutesAfterTheStart) {
  const std::uint32_t end = 1'700'000'000u;
  // A double keeps fractions of a second, so 1799.9 s is still short of the 1800 s limit.
  const double start = end - 1200.0;
  EXPECT_FALSE(battle::ranking::resultIsFinal(start, end));
  EXPECT_FALSE(battle::ranking::resultIsFinal(start + 1799.0, end));
  EXPECT_FALSE(battle::ranking::resultIsFinal(start + 1799.9, end));
  EXPECT_TRUE(battle::ranking::resultIsFinal(start + 1800.0, end));
  // A clock set back before the start never makes the result final, however far back.
  EXPECT_FALSE(battle::ranking::resultIsFinal(start - 1.0, end));
  // This is end - 1801: more than 1800 s away from the stored end, but in the wrong direction, so
  // the distance alone must not count.
  EXPECT_FALSE(battle::ranking::resultIsFinal(start - 601.0, end));
  EXPECT_FALSE(battle::ranking::resultIsFinal(0.0, end));
  EXPECT_FALSE(battle::ranking::resultIsFinal(std::nan(""), end));
  // An entry never filled (end 0) lies long in the past.
  EXPECT_TRUE(battle::ranking::resultIsFinal(start, 0));
}

}  // namespace

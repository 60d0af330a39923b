/*
 * Checks the battle history, a ring of entries 1 to 20 whose count is the index of the newest one.
 * addToHistory steps the count, goes from 20 back to 1, stores the entry there and returns the
 * index. historyEntryOf builds such an entry from a battle record.
 */
#include "records/History.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "engine/io/Log.h"
#include "records/FieldText.h"

namespace records {
namespace {

// The buy-in serves as a label that shows which entry ended up where.
RankingInfo entryWithBuyIn(int buyIn) {
  RankingInfo entry{};
  entry.buyIn = buyIn;
  return entry;
}

TEST(History, AFullRingOverwritesItsOldestEntry) {
  _rankingResult history{};
  for (int k = 1; k <= 20; ++k) history.Rank[k] = entryWithBuyIn(k);
  history.count = 20;

  // Entry 1 is the oldest in a full ring, so it is the one replaced.
  EXPECT_EQ(addToHistory(history, entryWithBuyIn(99)), 1);
  EXPECT_EQ(history.count, 1);
  EXPECT_EQ(history.Rank[1].buyIn, 99);
  for (int k = 2; k <= 20; ++k) EXPECT_EQ(history.Rank[k].buyIn, k);
  EXPECT_EQ(history.Rank[0].buyIn, 0) << "entry 0 is never written";
}

// A damaged count must land inside the ring, and the correction is logged.
TEST(History, CountMovesOnByOneAndADamagedCountStaysInTheRing) {
  engine::setLogToStderr(false);
  const struct {
    int count;
    int next;
    bool damaged;
  } cases[] = {
      {0, 1, false}, {1, 2, false}, {19, 20, false},    {20, 1, false},
      {21, 1, true}, {-1, 1, true}, {INT_MAX, 1, true}, {INT_MIN, 1, true},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps earlier corrections out of the count.
    engine::LogCapture log;
    _rankingResult history{};
    history.count = c.count;
    // The expected values match correcting first and stepping afterwards: 21 becomes 20 and wraps
    // to 1, while -1 becomes 0 and moves to 1.
    EXPECT_EQ(addToHistory(history, entryWithBuyIn(7)), c.next) << c.count;
    EXPECT_EQ(history.count, c.next) << c.count;
    EXPECT_EQ(history.Rank[c.next].buyIn, 7) << c.count;
    EXPECT_EQ(log.count("out of range"), c.damaged ? 1 : 0) << c.count;
  }
}

TEST(History, EntryOfABattleCarriesItsIdentityAndNoStanding) {
  _Battletag battle{};
  std::memset(battle.userID, '7', sizeof battle.userID);  // all 20 bytes, no terminator
  setFieldText(battle.uniqueID, "b-42");
  battle.SymbolType = 3;
  battle.maxPlayers = 5;
  battle.userStartTime = 1709475909u;
  battle.buyIn = 5000;
  battle.gold = 123456;

  const RankingInfo entry = historyEntryOf(battle);
  // The copy must carry all 20 characters with no terminator to stop at.
  EXPECT_EQ(fieldText(entry.userID), std::string(20, '7'));
  EXPECT_EQ(fieldText(entry.uniqueID), "b-42");
  EXPECT_EQ(entry.SymbolType, 3);
  EXPECT_EQ(entry.maxPlayers, 5);
  EXPECT_EQ(entry.userStartTime, 1709475909u);
  EXPECT_EQ(entry.buyIn, 5000);
  EXPECT_EQ(entry.playerCount, 0);
  EXPECT_EQ(entry.prizeTaken, 0);
  EXPECT_EQ(fieldText(entry.Player[0].userID), "");
}

}  // namespace
}  // namespace records

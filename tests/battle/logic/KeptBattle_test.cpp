/*
 * Checks how a battle kept on file is classified against a given time, and how it enters the
 * history without being duplicated. Both tests start from one valid paid record and vary its end
 * time or single fields, with a fixed clock so that the results are repeatable.
 */
#include "battle/logic/KeptBattle.h"

#include <gtest/gtest.h>

#include "records/FieldText.h"

namespace battle {
namespace {

constexpr double kNow = 1'700'000'000.0;

records::_Battletag keptAt(double endTime) {
  records::_Battletag b{};
  records::setFieldText(b.userID, "player-1");
  records::setFieldText(b.uniqueID, "77");
  b.SymbolType = 2;
  b.maxPlayers = 5;
  // Despite its name, userStartTime carries the end time here, in whole seconds; keptBattle
  // compares it with the current time, and equality already counts as over.
  b.userStartTime = static_cast<std::uint32_t>(endTime);
  b.buyIn = 10'000;
  b.gold = 500;
  b.Battle = 1;
  b.status = 2;
  return b;
}

TEST(KeptBattleTest, OnlyAPaidBattleKeptOnFileAndNotResumedIsKept) {
  struct Case {
    const char* what;
    void (*change)(records::_Battletag&);
    KeptBattle expected;
  };
  const Case cases[] = {
      {"kept, time left", [](records::_Battletag&) {}, KeptBattle::Running},
      {"kept, at its end", [](records::_Battletag& b) { b.userStartTime = kNow; },
       KeptBattle::TimeOver},
      {"kept, past its end", [](records::_Battletag& b) { b.userStartTime = kNow - 1; },
       KeptBattle::TimeOver},
      {"resumed by a machine", [](records::_Battletag& b) { b.Battle = 0; }, KeptBattle::None},
      {"closed", [](records::_Battletag& b) { b.status = 3; }, KeptBattle::None},
      {"paid set-up, not yet open on the server", [](records::_Battletag& b) { b.status = 1; },
       KeptBattle::Running},
      {"unpaid set-up",
       [](records::_Battletag& b) {
         b.status = 1;
         b.buyIn = 0;
       },
       KeptBattle::None},
      {"set-up not kept",
       [](records::_Battletag& b) {
         b.status = 1;
         b.Battle = 0;
       },
       KeptBattle::None},
      {"buy-in given back", [](records::_Battletag& b) { b.buyIn = 0; }, KeptBattle::None},
      {"damaged flag", [](records::_Battletag& b) { b.Battle = 7; }, KeptBattle::None},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh record ending one second after kNow, so changes don't leak between
    // rows and a None result can't come from the time.
    records::_Battletag b = keptAt(kNow + 1);
    c.change(b);
    EXPECT_EQ(keptBattle(b, kNow), c.expected) << c.what;
  }
}

TEST(KeptBattleTest, AClosedTriedAgainEntersTheHistoryOnceAndAScorelessOneNever) {
  records::_rankingResult history{};
  // A full ring makes the first add wrap to entry 1, so the repeat below must be recognised there,
  // right after the wrap.
  history.count = 20;
  const records::_Battletag b = keptAt(kNow);
  EXPECT_TRUE(addKeptBattleOnce(b, history));
  EXPECT_EQ(history.count, 1);
  EXPECT_EQ(history.Rank[1].buyIn, 10'000);
  EXPECT_EQ(records::fieldText(history.Rank[1].uniqueID), "77");
  EXPECT_FALSE(addKeptBattleOnce(b, history));
  EXPECT_EQ(history.count, 1);

  // Both ids stay the same and only the end time moves, by 1200 seconds, so a duplicate check on
  // ids alone would wrongly reject this battle.
  records::_Battletag next = keptAt(kNow + 1200);  // another battle of the same player
  EXPECT_TRUE(addKeptBattleOnce(next, history));
  EXPECT_EQ(history.count, 2);
  next = keptAt(kNow + 2400);
  next.gold = 0;
  EXPECT_FALSE(addKeptBattleOnce(next, history));
  EXPECT_EQ(history.count, 2);
}

}  // namespace
}  // namespace battle

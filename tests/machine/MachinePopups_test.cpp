/*
 * Checks that the pay table shows a machine's return to player, and that a figure exists only for
 * machines, lines and bets that are on offer. The scene test enters the machine from a written
 * record, opens the pay table by its button and taps through to the last page. The plain test
 * probes the lookup just past its limits and checks the text format, without any scene.
 */
#include "machine/MachinePopups.h"

#include <gtest/gtest.h>

#include <string>

#include "SlotSceneTest.h"
#include "machine/logic/ReturnToPlayer.h"
#include "machine/logic/SlotTables.h"

namespace slot_test {
namespace {

// The pay table's last page shows the return at the lines and bet in play; the other pages do
// not.
TEST_F(SlotSceneTest, ThePayTablesLastPageShowsTheReturnAtTheLinesAndBetInPlay) {
  struct Case {
    int machine, lines, betIndex;
    std::string text;
  };
  // Records count machines and lines from 1 and the table counts them from 0, while the bet is an
  // index in both: machine 4 at 25 lines and bet index 9 is ReturnPerMille[3][24][9].
  const Case cases[] = {
      {1, 9, 3, "Return to player: 78.7%"},
      {1, 1, 1, machine::returnToPlayerText(machine::ReturnPerMille[0][0][1])},
      {4, 25, 9, machine::returnToPlayerText(machine::ReturnPerMille[3][24][9])},
      {3, 7, 0, machine::returnToPlayerText(machine::ReturnPerMille[2][6][0])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    restart();
    records::_filetag record = playerRecord();
    record.SymbolType = c.machine;
    record.lineCount = c.lines;
    record.betIndex = c.betIndex;
    enter(record);
    game().tap(kPayTableButton);
    // Each round ends with a tap that turns the page, so after three rounds the fourth page is on
    // screen.
    for (int page = 0; page < 3; ++page) {
      EXPECT_EQ(game().frame().findText(c.text), nullptr) << "page " << page;
      game().tap({360, 900});
    }
    ASSERT_NE(game().frame().findPicture("help.png"), nullptr);
    EXPECT_NE(game().frame().findText(c.text), nullptr);
    if (c.machine == 4) screenshot("pay_table_return");
  }
}

TEST(ReturnToPlayer, OnlyTheFourMachinesAtTheirOwnLinesAndBetsHaveOne) {
  EXPECT_EQ(machine::returnToPlayerPerMille(machine::Machines[0], 9, 3),
            machine::ReturnPerMille[0][8][3]);
  EXPECT_EQ(machine::returnToPlayerPerMille(machine::Machines[0], 10, 3), std::nullopt);
  EXPECT_EQ(machine::returnToPlayerPerMille(machine::Machines[3], 0, 3), std::nullopt);
  EXPECT_EQ(machine::returnToPlayerPerMille(machine::Machines[3], 25, 10), std::nullopt);
  EXPECT_EQ(machine::returnToPlayerPerMille(machine::Machines[3], 25, -1), std::nullopt);
  EXPECT_EQ(machine::returnToPlayerPerMille(machine::UnknownMachine, 9, 3), std::nullopt);
  EXPECT_EQ(machine::returnToPlayerText(1191), "Return to player: 119.1%");
  EXPECT_EQ(machine::returnToPlayerText(787), "Return to player: 78.7%");
}

}  // namespace
}  // namespace slot_test

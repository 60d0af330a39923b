// A message box over the lobby in a window: the tap that closes it is the box's alone, so the
// "OK" tap of a player never opens the machine the list shows below it.

#include "LobbySceneTest.h"
#include "engine/MessageBox.h"
#include "machine/CasinoSlot.h"

namespace {

using lobby_test::LobbyTest;

TEST_F(LobbyTest, TheTapThatClosesAMessageBoxDoesNotReachTheMachineListBelow) {
  writeRecord(waitingPlayer());
  HelloWorld& lobby = start();
  game_->director().setShowsMessageBoxes(true);  // as in a window
  engine::TableView& list = *lobby.tableView;
  list.setScrollOffset(0);
  game_->step(1);
  engine::TableViewCell* cell = list.cellAtIndex(0);
  ASSERT_NE(cell, nullptr);
  const engine::Vec2 machine =
      cell->worldTransform().apply({lobby::kCellWidth / 2, lobby::kCellHeight / 2});

  engine::showMessageBox("Payment has been completed.", "Notification");
  engine::showMessageBox("Success purchases", "In App Billing");
  game_->step(1);
  for (int box = 0; box < 2; ++box) {
    game_->tap(machine);  // "OK", over the first machine of the list
    game_->step(2);
    EXPECT_EQ(game_->layer<HelloWorld>(), &lobby) << "box " << box;
    EXPECT_FALSE(game_->frame().logged("cell touched at index: 0")) << "box " << box;
  }
  EXPECT_TRUE(game_->director().messageBoxes().empty());

  // With no box left, the same tap opens the machine.
  game_->tap(machine);
  game_->step(2);
  EXPECT_NE(game_->layer<CasinoSlot>(), nullptr);
}

}  // namespace

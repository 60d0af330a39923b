#include "lobby/LobbyScene.h"

#include <gtest/gtest.h>

#include "app/SceneFlow.h"
#include "battle/BattleMode.h"
#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "engine/Slider.h"
#include "lobby/HelloWorld.h"
#include "lobby/LobbySceneTest.h"

namespace {

using namespace lobby_test;

// Both lobbies, through their menus: one popup at a time, each child shown exactly while its
// popup is open and the list only while none is, and only the options popup closed by its own
// button saves. Closed because another popup opened, it saves nothing.
TEST_F(LobbyTest, BothLobbiesKeepOnePopupOpenAndSaveOnlyWhenTheOptionsButtonClosesThem) {
  for (const app::SceneId id : {app::SceneId::HelloWorld, app::SceneId::BattleMode}) {
    SCOPED_TRACE(app::sceneName(id));
    fresh();
    writeRecord(waitingPlayer());
    ASSERT_TRUE(game_->run(id));
    game_->step(1);
    lobby::LobbyScene* lobby = game_->layer<lobby::LobbyScene>();
    ASSERT_NE(lobby, nullptr);

    const auto expectOpen = [&](bool shop, bool profile, bool options) {
      EXPECT_EQ(lobby->buyPopupOpen, shop);
      EXPECT_EQ(lobby->giftPopupOpen, profile);
      EXPECT_EQ(lobby->optionPopupOpen, options);
      EXPECT_EQ(lobby->editBox->isVisible(), profile);
      EXPECT_EQ(lobby->slider->isVisible(), options);
      EXPECT_EQ(lobby->tableView->isVisible(), !shop && !profile && !options);
    };

    game_->tap(kOptionsButton);
    expectOpen(false, false, true);
    lobby->MyInfo.coin = 777;  // a change of the lobby's own, not yet saved

    game_->tap(kShopButton);
    expectOpen(true, false, false);
    game_->tap(kProfileButton);
    expectOpen(false, true, false);
    EXPECT_EQ(savedRecord()->coin, waitingPlayer().coin) << "no popup closed by another saves";

    game_->tap(kOptionsButton);
    expectOpen(false, false, true);
    game_->tap(kOptionsButton);
    expectOpen(false, false, false);
    EXPECT_EQ(savedRecord()->coin, 777) << "the options button that closes the popup saves";
  }
}

}  // namespace

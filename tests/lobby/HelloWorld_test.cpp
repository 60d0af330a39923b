#include "lobby/HelloWorld.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/PurchaseCompletion.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/TextureCache.h"
#include "lobby/LobbySceneTest.h"
#include "machine/CasinoSlot.h"

namespace {

using engine::SoundAction;
using namespace lobby_test;

TEST_F(LobbyTest, AFirstStartMakesANewPlayerAndReportsItOnce) {
  HelloWorld& lobby = start();
  const engine::FrameRecord& first = game_->frame();

  EXPECT_NE(first.findText("5,000"), nullptr) << "gold";
  EXPECT_NE(first.findText("500"), nullptr) << "coin";
  EXPECT_TRUE(soundIn(first, SoundAction::PlayMusic, "mainlobby.mp3"));
  const std::string id(records::fieldText(lobby.MyInfo.userID));
  EXPECT_TRUE(std::regex_match(id, std::regex("700000000[0-9][0-9]"))) << id;
  EXPECT_TRUE(lobby.bonus.CollectBonusFlag) << "the first bonus is ready at once";
  EXPECT_NE(first.findPicture("stars.png"), nullptr);

  stepUntilAnswered(1);
  game_->step(5);
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, "/Tindarels/userInfo.php");
  const auto param = [&](const char* key) {
    auto it = received[0].params.find(key);
    return it == received[0].params.end() ? std::string("(none)") : it->second;
  };
  EXPECT_EQ(param("userID"), id);
  EXPECT_EQ(param("Coin"), "500");
  EXPECT_EQ(param("Gold"), "5000");
  EXPECT_EQ(param("BuyMoney"), "0");
  EXPECT_EQ(param("status"), "1");

  // On disk at once, before anything else could write the file.
  const auto saved = savedRecord();
  ASSERT_TRUE(saved) << "a first start's record is saved at once";
  EXPECT_EQ(records::fieldText(saved->userID), id);
  EXPECT_EQ(saved->gold, 5000);
  EXPECT_EQ(saved->coin, 500);
}

// Another game took every ID of the second this one first started in (the server gives them to
// other players' keys): the lobby makes an ID of a later second and reports that, and the record
// keeps the ID the server took.
TEST_F(LobbyTest, AFirstStartWhoseIdTheServerGivesToAnotherPlayerTakesAnotherOne) {
  const std::string takenSecond = "700000000";
  testing_net::LoopbackServer squatted;
  squatted.http().Get(
      "/Tindarels/userInfo.php", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("userID").rfind(takenSecond, 0) == 0) {
          res.status = 403;
          res.set_content(R"({"error":"this user ID belongs to another player key"})",
                          "application/json");
          return;
        }
        res.set_content(R"({"a0":1,"a1":"500","a2":"5000"})", "application/json");
      });
  game_.reset();
  game_ = std::make_unique<app::testing::GameHarness>(withServer(squatted.base()));
  HelloWorld& lobby = start();
  const std::string first(records::fieldText(lobby.MyInfo.userID));
  ASSERT_EQ(first.rfind(takenSecond, 0), 0u) << first;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (squatted.received().size() < 2 || game_->http().pending() > 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no second report";
    game_->step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto received = squatted.received();
  ASSERT_EQ(received.size(), 2u) << "one refused report, one taken";
  EXPECT_EQ(received[0].params.find("userID")->second, first);
  const std::string second = received[1].params.find("userID")->second;
  EXPECT_TRUE(std::regex_match(second, std::regex("700000001[0-9][0-9]"))) << second;
  EXPECT_EQ(received[1].params.find("status")->second, "1");
  EXPECT_EQ(records::fieldText(lobby.MyInfo.userID), second);
  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(records::fieldText(saved->userID), second) << "the record keeps the ID taken";
  EXPECT_EQ(saved->gold, 5000);
}

// A next-bonus time that has passed, or that is no time at all, makes the bonus ready at once
// and restarts the timer four hours from now.
TEST_F(LobbyTest, ADueOrDamagedBonusTimeShowsTheStarAndRestartsTheTimer) {
  const double cases[] = {kStart - 100.0, std::nan(""), -std::numeric_limits<double>::infinity()};
  for (double next : cases) {
    SCOPED_TRACE(next);
    fresh();
    writeRecord(player(next));
    start();
    EXPECT_NE(game_->frame().findPicture("stars.png"), nullptr);
    const auto saved = savedRecord();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->nextBonusTime, kStart + 14400.0);
    EXPECT_EQ(saved->gold, 5000);
    EXPECT_EQ(std::isnan(next),
              game_->frame().logged("HelloWorld: nextBonusTime nan is not a time; the bonus is "
                                    "due now"));
  }
  EXPECT_TRUE(server_.received().empty()) << "a known player is not reported again";
}

// A damaged or foreign record file: every byte 0xff (negative totals, a next-bonus time that is
// no number, texts without an end), or the largest totals there are. The player can still use
// every popup, collect the bonus and buy; nothing overflows or reads past a field, and the
// exchange keeps the total or does nothing.
TEST_F(LobbyTest, ADamagedRecordCanBeUsedThroughEveryPopup) {
  records::_filetag ones;
  std::memset(static_cast<void*>(&ones), 0xff, sizeof ones);
  records::_filetag largest = player(kStart - 1.0);
  largest.gold = std::numeric_limits<std::int32_t>::max();
  largest.coin = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* what;
    records::_filetag record;
    const char* goldShown;
  };
  const Case cases[] = {
      {"every byte 0xff", ones, "4,294,967,295"},
      {"the largest totals", largest, "2,147,483,647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    writeRecord(c.record);
    HelloWorld& lobby = start();
    EXPECT_NE(game_->frame().findText(c.goldShown), nullptr);
    game_->tap(kBonusBar);
    game_->step(200);  // the whole payout
    const std::int64_t total = std::int64_t{lobby.MyInfo.coin} * 10 + lobby.MyInfo.gold;
    game_->tap(kOptionsButton);
    for (const engine::Vec2 p : {kGoldToCoins, engine::Vec2{395, 585}}) game_->tap(p);
    game_->touchDown({360, 610});
    game_->step(1);
    game_->touchMove({200, 610});
    game_->step(1);
    game_->touchUp({200, 610});
    game_->step(1);
    EXPECT_EQ(std::int64_t{lobby.MyInfo.coin} * 10 + lobby.MyInfo.gold, total);
    game_->tap(kOptionsButton);
    game_->tap(kProfileButton);
    game_->tap(kProfileYes);
    game_->tap(kShopButton);
    game_->tap({590, 580});  // a pack row: saved, and the purchase completes at once
    app::Save(1, game_->dataDir());
    game_->step(2);
    EXPECT_GE(lobby.MyInfo.gold, 52500) << "the pack is credited";
    const auto saved = savedRecord();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gold, lobby.MyInfo.gold);
  }
}

TEST_F(LobbyTest, TheCountdownShowsTheTimeLeft) {
  struct Case {
    double left;
    const char* hours;
    const char* minutes;
    const char* seconds;
  };
  // Half a second more: the first frame's clock has already moved on by one frame.
  const Case cases[] = {
      {14400.5, "04:", "00:", "00"},
      {61.5, "00:", "01:", "01"},
      {1e9 + 0.5, "0277777:", "46:", "40"},  // far future: a long wait, counting down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    fresh();
    writeRecord(player(kStart + c.left));
    start();
    const engine::FrameRecord& frame = game_->frame();
    for (const char* label : {c.hours, c.minutes, c.seconds}) {
      EXPECT_NE(frame.findText(label), nullptr) << label;
    }
    EXPECT_EQ(frame.findPicture("stars.png"), nullptr);
  }
}

TEST_F(LobbyTest, CollectingCountsTenGoldPerFrameAndLeavingEarlyKeepsWhatWasCounted) {
  writeRecord(player(kStart - 1.0));
  HelloWorld& lobby = start();

  game_->tap(kBonusBar);
  EXPECT_TRUE(soundIn(game_->frame(), SoundAction::PlayEffect, "battleMode.mp3"));
  EXPECT_FALSE(lobby.bonus.CollectBonusFlag);
  EXPECT_EQ(game_->frame().findPicture("stars.png"), nullptr);
  EXPECT_NE(game_->frame().findText("Gold +1000"), nullptr);
  EXPECT_EQ(lobby.MyInfo.gold, 5010) << "the frame of the touch counts the first ten";
  game_->step(36);
  EXPECT_EQ(lobby.MyInfo.gold, 5370);

  // Opening and closing the options popup is a save point.
  game_->tap(kOptionsButton);
  game_->tap(kOptionsButton);
  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->gold, 5380) << "saved before that frame counted its ten";

  game_->step(200);
  EXPECT_EQ(lobby.MyInfo.gold, 6000) << "exactly 1,000 in all";
  EXPECT_FALSE(lobby.bonus.collectingBonus);
  EXPECT_EQ(game_->frame().findText("Gold +1000"), nullptr);
}

TEST_F(LobbyTest, TouchesOnTheEdgesOfAnAreaDoNothing) {
  writeRecord(player(kStart - 1.0));
  HelloWorld& lobby = start();
  // The bonus bar, x 500..690, y 95..190 (its lower edge lies on the options button).
  for (engine::Vec2 edge :
       {engine::Vec2{500, 142}, engine::Vec2{690, 142}, engine::Vec2{595, 190}}) {
    game_->tap(edge);
    EXPECT_TRUE(lobby.bonus.CollectBonusFlag) << edge.x << "," << edge.y;
  }
  game_->tap({500.5f, 189.5f});
  EXPECT_TRUE(lobby.bonus.collectingBonus) << "just inside the corner";
  game_->step(200);

  // The exit question's areas: yes x 250..510, y 390..480; close x 620..700, y 730..815.
  game_->backKey();
  game_->step(1);
  ASSERT_TRUE(lobby.exitPopupOpen);
  for (engine::Vec2 edge : {engine::Vec2{250, 435}, engine::Vec2{510, 435}, engine::Vec2{380, 390},
                            engine::Vec2{380, 480}, engine::Vec2{620, 772}, engine::Vec2{700, 772},
                            engine::Vec2{660, 730}, engine::Vec2{660, 815}}) {
    game_->tap(edge);
    EXPECT_TRUE(lobby.exitPopupOpen) << edge.x << "," << edge.y;
    EXPECT_FALSE(game_->director().isEnding()) << edge.x << "," << edge.y;
  }
}

// The close box of the three popups, x 650..720, y 955..1015, acts as a touch begins: not on its
// edges, and just inside them.
TEST_F(LobbyTest, ThePopupCloseBoxClosesOnlyStrictlyInside) {
  struct Popup {
    const char* what;
    engine::Vec2 button;
    bool HelloWorld::*open;
  };
  const Popup popups[] = {{"shop", kShopButton, &HelloWorld::buyPopupOpen},
                          {"profile", kProfileButton, &HelloWorld::giftPopupOpen},
                          {"options", kOptionsButton, &HelloWorld::optionPopupOpen}};
  writeRecord(waitingPlayer());
  HelloWorld& lobby = start();
  for (const Popup& popup : popups) {
    SCOPED_TRACE(popup.what);
    game_->tap(popup.button);
    ASSERT_TRUE(lobby.*popup.open);
    for (engine::Vec2 edge : {engine::Vec2{650, 985}, engine::Vec2{720, 985},
                              engine::Vec2{685, 955}, engine::Vec2{685, 1015}}) {
      game_->tap(edge);
      EXPECT_TRUE(lobby.*popup.open) << edge.x << "," << edge.y;
    }
    game_->tap({650.5f, 1014.5f});
    EXPECT_FALSE(lobby.*popup.open) << "just inside the corner";
    EXPECT_TRUE(lobby.tableView->isVisibleInTree());
  }
}

TEST_F(LobbyTest, TheBackKeyAsksBeforeLeavingButNotOverTheStarOrAPopup) {
  writeRecord(player(kStart - 1.0));
  HelloWorld& lobby = start();
  game_->backKey();
  game_->step(1);
  EXPECT_TRUE(game_->frame().logged("BACK clicked!"));
  EXPECT_FALSE(lobby.exitPopupOpen) << "refused while the star shows";

  game_->tap(kBonusBar);
  game_->backKey();
  game_->step(1);
  EXPECT_FALSE(lobby.exitPopupOpen) << "refused while the gold is counted in";
  game_->step(200);

  game_->tap(kOptionsButton);
  game_->backKey();
  game_->step(1);
  EXPECT_FALSE(lobby.exitPopupOpen) << "refused over the options popup";
  game_->tap(kOptionsButton);

  game_->backKey();
  game_->step(1);
  ASSERT_TRUE(lobby.exitPopupOpen);
  EXPECT_NE(game_->frame().findText("Do you like to exit game for NextTime?"), nullptr);
  game_->tap(kExitClose);
  EXPECT_FALSE(lobby.exitPopupOpen);
  EXPECT_EQ(game_->frame().findText("Do you like to exit game for NextTime?"), nullptr);

  game_->backKey();
  game_->step(1);
  lobby.MyInfo.gold = 4321;
  game_->tap(kExitYes);
  EXPECT_TRUE(game_->director().isEnding());
  ASSERT_TRUE(savedRecord());
  EXPECT_EQ(savedRecord()->gold, 4321) << "the record is saved on the way out";
}

TEST_F(LobbyTest, TheMusicSwitchStopsAndRestartsTheLobbyTrack) {
  writeRecord(player(kStart + 1000.0));
  HelloWorld& lobby = start();
  game_->tap(kOptionsButton);
  ASSERT_TRUE(lobby.optionPopupOpen);
  EXPECT_NE(game_->frame().findPicture("popup_option.png"), nullptr);
  EXPECT_EQ(game_->frame().countPicture("option_checkdown.png"), 2) << "music and effects";

  game_->tap(kMusicSwitch);
  EXPECT_TRUE(soundIn(game_->frame(), SoundAction::StopMusic));
  EXPECT_EQ(lobby.MyInfo.musicOn, 0);
  EXPECT_EQ(game_->frame().countPicture("option_checkdown.png"), 1);

  game_->tap(kMusicSwitch);
  const engine::FrameRecord& frame = game_->frame();
  ASSERT_TRUE(soundIn(frame, SoundAction::PlayMusic, "mainlobby.mp3"));
  for (const auto& s : frame.sounds) {
    if (s.action == SoundAction::PlayMusic) {
      EXPECT_TRUE(s.loop);
    }
  }
  EXPECT_EQ(lobby.MyInfo.musicOn, 1);
}

TEST_F(LobbyTest, TheOptionsPopupSavesWhenClosedByItsButtonOrItsCloseBox) {
  writeRecord(player(kStart + 1000.0));
  HelloWorld& lobby = start();

  game_->tap(kOptionsButton);
  EXPECT_EQ(lobby.options.SumMax(), 10000);
  game_->tap(kGoldToCoins);
  EXPECT_EQ(lobby.MyInfo.gold, 4900);
  EXPECT_EQ(lobby.MyInfo.coin, 510);
  EXPECT_EQ(lobby.options.SumMax(), 10000) << "a step keeps the total";
  game_->tap(kCloseBox);
  EXPECT_FALSE(lobby.optionPopupOpen);
  EXPECT_EQ(savedRecord()->gold, 4900) << "the close box saves the exchange too";

  game_->tap(kOptionsButton);
  game_->tap(kGoldToCoins);
  game_->tap(kOptionsButton);
  EXPECT_FALSE(lobby.optionPopupOpen);
  EXPECT_EQ(savedRecord()->gold, 4800);
  EXPECT_EQ(savedRecord()->coin, 520);
}

// The slider's track runs from x 160 to 560 at y 610.
TEST_F(LobbyTest, TheSliderSpreadsTheWholeWealthBetweenCoinsAndGold) {
  struct Case {
    std::int32_t coin, gold;
    float dragTo;  // x the thumb is dragged to, beyond an end of the track
    int sumMax;
    float openedAt;
    std::int32_t coinAfter, goldAfter;
  };
  const Case cases[] = {
      {500, 5000, 700, 10000, 0.5f, 0, 10000},
      {500, 5000, 20, 10000, 0.5f, 1000, 0},
      {500, 5005, 20, 10005, 5005.f / 10005.f, 1000, 5},
      {0, 0, 20, 0, 0.5f, 0, 0},  // nothing to spread: the slider stands in the middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.coin << " coins, " << c.gold << " gold to x " << c.dragTo);
    fresh();
    records::_filetag info = player(kStart + 1000.0);
    info.coin = c.coin;
    info.gold = c.gold;
    writeRecord(info);
    HelloWorld& lobby = start();
    EXPECT_FALSE(lobby.slider->isVisibleInTree()) << "hidden until the popup opens";

    game_->tap(kOptionsButton);
    ASSERT_TRUE(lobby.slider->isVisibleInTree());
    EXPECT_EQ(lobby.options.SumMax(), c.sumMax);
    EXPECT_FLOAT_EQ(lobby.slider->value(), c.openedAt);

    game_->touchDown({360, 610});
    game_->step(1);
    game_->touchMove({c.dragTo, 610});
    game_->step(1);
    game_->touchUp({c.dragTo, 610});
    game_->step(1);
    EXPECT_EQ(lobby.MyInfo.coin, c.coinAfter);
    EXPECT_EQ(lobby.MyInfo.gold, c.goldAfter);
    if (c.sumMax == 0) {
      EXPECT_FLOAT_EQ(lobby.slider->value(), 0.5f);
    }

    game_->tap(kOptionsButton);
    EXPECT_FALSE(lobby.slider->isVisibleInTree());
    EXPECT_EQ(savedRecord()->coin, c.coinAfter);
    EXPECT_EQ(savedRecord()->gold, c.goldAfter);
  }
}

TEST_F(LobbyTest, OnlyTheExchangeSliderMovesTheTotals) {
  writeRecord(player(kStart + 1000.0));
  HelloWorld& lobby = start();
  game_->tap(kOptionsButton);
  auto other = engine::Slider::create("sliderTrack.png", "sliderProgress.png", "sliderThumb.png");
  other->setTag(2);
  other->setValue(1.f);
  lobby.sliderChanged(*other);
  EXPECT_EQ(lobby.MyInfo.coin, 500);
  EXPECT_EQ(lobby.MyInfo.gold, 5000);
}

// While nothing on screen changes (the countdown keeps its second), a frame loads no picture and
// renders no text, with each popup open as with none.
TEST_F(LobbyTest, ASteadyFrameLoadsNoPictureAndRendersNoText) {
  struct Case {
    const char* what;
    std::optional<engine::Vec2> button;  // the popup's button; none for the plain lobby
    bool backKey;
  };
  const Case cases[] = {
      {"lobby", std::nullopt, false},        {"options", kOptionsButton, false},
      {"shop", kShopButton, false},          {"profile", kProfileButton, false},
      {"exit question", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // The countdown stays at 00:16:40 from the first frame to about the 50th.
    writeRecord(player(kStart + 1000.85));
    start();
    if (c.button) game_->tap(*c.button);
    if (c.backKey) {
      game_->backKey();
      game_->step(1);
    }
    game_->step(2);
    engine::Director& director = game_->director();
    const auto files = director.textureCache().filesLoaded();
    const auto textures = director.textureCache().size();
    const auto rendered = director.text().stats().rasterised;
    game_->step(20);
    EXPECT_EQ(director.textureCache().filesLoaded(), files);
    EXPECT_EQ(director.textureCache().size(), textures);
    EXPECT_EQ(director.text().stats().rasterised, rendered);
  }
}

// The middle of cell `index` on screen, once the list shows it.
std::optional<engine::Vec2> cellCentre(HelloWorld& lobby, int index) {
  engine::TableView& list = *lobby.tableView;
  list.setScrollOffset(index * lobby::kCellHeight - 100.f);
  engine::TableViewCell* cell = list.cellAtIndex(index);
  if (!cell) return std::nullopt;
  return cell->worldTransform().apply({lobby::kCellWidth / 2, lobby::kCellHeight / 2});
}

TEST_F(LobbyTest, TappingAMachineCellOpensThatMachineAtOnce) {
  for (int cell = 0; cell < 4; ++cell) {
    SCOPED_TRACE(cell);
    fresh();
    writeRecord(player(kStart + 1000.0));
    HelloWorld& lobby = start();
    const auto centre = cellCentre(lobby, cell);
    ASSERT_TRUE(centre);
    game_->step(1);
    lobby.MyInfo.gold = 4444;
    game_->tap(*centre);

    const engine::FrameRecord& frame = game_->frame();
    EXPECT_TRUE(frame.logged("cell touched at index: " + std::to_string(cell)));
    EXPECT_TRUE(frame.logged("oK"));
    EXPECT_TRUE(soundIn(frame, SoundAction::PlayEffect, "btndouble.mp3"));
    game_->step(1);
    CasinoSlot* machine = game_->layer<CasinoSlot>();
    ASSERT_NE(machine, nullptr) << "no fade: the machine runs on the next frame";
    EXPECT_EQ(machine->MyInfo.SymbolType, cell + 1);
    EXPECT_EQ(machine->MyInfo.gold, 4444) << "the lobby saved before the machine read";
    const auto calls = game_->host().bannerCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "hide");
  }
}

// The lobby saves once more after asking for the machine, which by then is built and may have
// spun on arrival and saved: that save must not undo the machine's, nor make the stake a gain.
TEST_F(LobbyTest, AMachineThatSpinsOnArrivalPaysItsStakeOnce) {
  records::_filetag info = player(kStart + 1000.0);
  info.gold = 100000;
  info.spinCount = 5;
  info.autoSpin = 1;
  info.effectOn = 0;
  writeRecord(info);
  HelloWorld& lobby = start();
  const auto centre = cellCentre(lobby, 0);
  ASSERT_TRUE(centre);
  game_->step(1);
  game_->tap(*centre);
  game_->step(1);
  CasinoSlot* machine = game_->layer<CasinoSlot>();
  ASSERT_NE(machine, nullptr);
  ASSERT_EQ(machine->slotState(), machine::SlotState::Spinning);
  constexpr int kStake = 9 * 10;  // machine 1 from the lobby: 9 lines at 10
  EXPECT_EQ(machine->MyInfo.gold, 100000 - kStake);
  EXPECT_EQ(machine->box.spins, 4);
  game_->tap({265, 27});  // the auto-spin switch: a save of the machine
  EXPECT_EQ(machine->MyInfo.gold, 100000 - kStake);
  EXPECT_EQ(savedRecord()->gold, 100000 - kStake);
  EXPECT_EQ(savedRecord()->spinCount, 4);
}

// The player's road: from the lobby into a machine, one spin, and back to the lobby, which
// shows what the machine saved.
TEST_F(LobbyTest, APlayerGoesIntoAMachineSpinsAndComesBack) {
  records::_filetag info = player(kStart + 1000.0);
  info.spinCount = 5;
  writeRecord(info);
  HelloWorld& lobby = start();
  const auto jewelry = cellCentre(lobby, 1);
  ASSERT_TRUE(jewelry);
  game_->step(1);
  game_->tap(*jewelry);
  game_->step(1);
  CasinoSlot* machine = game_->layer<CasinoSlot>();
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->MyInfo.SymbolType, 2);
  EXPECT_EQ(g_Index, 0) << "the machine took the choice";

  machine->menuSpinCallback();
  game_->step(400);
  machine->menuLobbyCallback();  // the lobby button: the leave question
  game_->step(1);
  game_->tap({384, 835});  // its "yes"
  game_->step(60);         // the 0.8 s fade
  HelloWorld* back = game_->layer<HelloWorld>();
  ASSERT_NE(back, nullptr) << "the lobby again";
  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(back->MyInfo.gold, saved->gold);
  EXPECT_NE(game_->frame().findText(HelloWorld::commaprint(saved->gold)), nullptr);
  EXPECT_EQ(back->MyInfo.SymbolType, 2);
  EXPECT_EQ(back->MyInfo.spinCount, 4) << "one spin credit went into the spin";
  EXPECT_TRUE(back->tableView->isVisibleInTree());
}

TEST_F(LobbyTest, TheListShowsEveryMachineOnceAndRefillsReusedCells) {
  writeRecord(player(kStart + 1000.0));
  HelloWorld& lobby = start();
  engine::TableView& list = *lobby.tableView;
  // Down to the end and back up again, so every cell is made, put away and reused.
  for (float offset : {0.f, 400.f, 800.f, 1005.f, 600.f, 200.f, 0.f, 1005.f}) {
    list.setScrollOffset(offset);
    game_->step(1);
    for (int i = 0; i < lobby::kMachineCellCount; ++i) {
      engine::TableViewCell* cell = list.cellAtIndex(i);
      if (!cell) continue;
      SCOPED_TRACE(testing::Message() << "cell " << i << " at offset " << offset);
      EXPECT_EQ(cell->children().size(), 2u) << "one picture and one number, never more";
      auto picture =
          std::dynamic_pointer_cast<engine::Sprite>(cell->childByTag(lobby::kCellPictureTag));
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(picture->pictureName(), lobby::kMachineCells[i].picture);
      auto number =
          std::dynamic_pointer_cast<engine::Label>(cell->childByTag(lobby::kCellNumberTag));
      ASSERT_NE(number, nullptr);
      EXPECT_EQ(number->string(), std::to_string(i + 1));
    }
  }
  EXPECT_NE(game_->frame().findPicture("lobby_gamelock_up.png"), nullptr);
}

TEST_F(LobbyTest, TheBannerIsShownWithTheLobbyAndGoesWithIt) {
  writeRecord(player(kStart + 1000.0));
  start();
  const std::vector<std::string> created = {"create 0 " + game_->settings().adUnitId, "load",
                                            "align 0", "show", "load"};
  EXPECT_EQ(game_->host().bannerCalls(), created);
  game_->director().replaceScene(std::make_shared<engine::Scene>());
  game_->step(2);
  ASSERT_FALSE(game_->host().bannerCalls().empty());
  EXPECT_EQ(game_->host().bannerCalls().back(), "hide");
}

// The battle and more-games buttons save and leave, except while the exit question is shown.
TEST_F(LobbyTest, TheBattleAndMoreGamesButtonsWaitForTheExitQuestion) {
  const engine::Vec2 buttons[] = {{100, 144}, {100, 48}};
  for (engine::Vec2 button : buttons) {
    SCOPED_TRACE(button.y);
    fresh();
    writeRecord(player(kStart + 1000.0));
    HelloWorld& lobby = start();
    lobby.MyInfo.gold = 1234;
    game_->backKey();
    game_->step(1);
    ASSERT_TRUE(lobby.exitPopupOpen);
    game_->tap(button);
    EXPECT_FALSE(soundIn(game_->frame(), SoundAction::PlayEffect, "btnone.mp3"));
    EXPECT_EQ(savedRecord()->gold, 5000);

    game_->tap(kExitClose);
    game_->tap(button);
    EXPECT_TRUE(soundIn(game_->frame(), SoundAction::PlayEffect, "btnone.mp3"));
    EXPECT_EQ(savedRecord()->gold, 1234) << "saved on the way out";
  }
}

// A lobby fading out has handed over: a purchase completed meanwhile is left for the scene that
// comes, which read the record before the fade.
TEST_F(LobbyTest, ALobbyFadingOutLeavesAPurchaseForTheNextScene) {
  writeRecord(waitingPlayer());
  HelloWorld& lobby = start();
  game_->tap({100, 48});  // the more-games button
  ASSERT_EQ(game_->layer<HelloWorld>(), &lobby);
  app::Save(0, game_->dataDir());
  game_->step(5);
  ASSERT_TRUE(game_->director().isFading());
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 1);
  EXPECT_EQ(lobby.MyInfo.gold, 5000) << "not taken in by the lobby";
}

TEST_F(LobbyTest, TheLockedCellAndRowsOutsideTheListDoNothing) {
  writeRecord(player(kStart + 1000.0));
  HelloWorld& lobby = start();
  const auto locked = cellCentre(lobby, 4);
  ASSERT_TRUE(locked);
  game_->step(1);
  game_->tap(*locked);
  EXPECT_TRUE(game_->frame().logged("cell touched at index: 4"));
  EXPECT_EQ(g_Index, 0);
  EXPECT_FALSE(game_->frame().logged("oK"));
  EXPECT_EQ(game_->layer<HelloWorld>(), &lobby);

  // Over a popup the list is hidden: a touch there reaches no cell.
  const auto first = cellCentre(lobby, 0);
  ASSERT_TRUE(first);
  game_->step(1);
  game_->tap(kOptionsButton);
  game_->tap(*first);
  EXPECT_FALSE(game_->frame().logged("cell touched at index: 0"));
  game_->tap(kOptionsButton);

  for (int cell : {5, -1}) {
    lobby.machineCellTouched(cell);
    game_->step(1);
    EXPECT_EQ(g_Index, 0) << cell;
    EXPECT_FALSE(game_->frame().logged("oK")) << cell;
    EXPECT_EQ(game_->layer<HelloWorld>(), &lobby) << cell;
  }
}

TEST_F(LobbyTest, AnUnreadableRecordIsNeverSavedOver) {
  const std::string path = files().pathOf(records::FileOperation::kPlayerFileName);
  ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0) << "a link to itself cannot be opened";
  HelloWorld& lobby = start();
  EXPECT_EQ(lobby.MyInfo.gold, 0) << "not taken for a first start";
  EXPECT_TRUE(server_.received().empty());
  game_->tap(kOptionsButton);
  game_->tap(kOptionsButton);  // a save point
  EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the player's file is left as it was";
}

}  // namespace

/*
 * Drives the slot machine scene frame by frame from a prepared player record and checks what a
 * player would notice: pictures and their order, texts, sounds, log lines, the scene asked for
 * next and the record left in the file. A typical test enters with a record, spins to stops picked
 * by a search over the machine's own estimates, steps to the wanted state and then looks at the
 * latest frame. Since a further step replaces that frame, checks on it come directly after the tap
 * or step they belong to. Ways out show up one frame later, as a fade. Changes that no save has
 * written yet, mostly of the line count, serve to prove that a given touch saves.
 */
#include "machine/CasinoSlot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SlotSceneTest.h"
#include "app/Globals.h"
#include "app/PurchaseCompletion.h"
#include "engine/Director.h"
#include "engine/ParticleSystem.h"
#include "engine/Text.h"
#include "engine/TextureCache.h"
#include "lobby/HelloWorld.h"
#include "records/Amounts.h"
#include "records/FileOperation.h"

namespace slot_test {
namespace {

using engine::Vec2;
using machine::SlotState;

// Stops used by several tests (machine 1, 8 lines, 10 a line).
const Tops& losingTops() {
  // The search runs on the first call and its result is kept for the later ones. The total alone
  // is not enough: with three bonus symbols the spin would hand over to the treasure game, and
  // with three scatters it would bring free spins, so neither would end as a plain loss.
  static const Tops tops = findTops(
      [](const machine::Estimate& e) { return e.total == 0 && e.bonus < 3 && e.scatter < 3; });
  return tops;
}

// Wins on lines 2 and 7 only, no feature.
const Tops& lines2And7Tops() {
  // Wins on exactly two lines let the line show alternate between two known colours, which the
  // presentation test uses to tell the lines apart. Stops with a bonus or scatter feature are
  // turned down first, because a feature would interrupt that show.
  static const Tops tops = findTops([](const machine::Estimate& e) {
    if (e.bonus >= 3 || e.scatter >= 3) return false;
    // Lines count from 1, and entry 0 is not looked at.
    for (int line = 1; line <= 8; ++line) {
      const bool wins = e.lines[static_cast<std::size_t>(line)].win > 0;
      if (wins != (line == 2 || line == 7)) return false;
    }
    return true;
  });
  return tops;
}

// Three bonus symbols without a line win, so the spin ends straight in the hand-over to the
// treasure game, with no celebration before it. Fewer than three scatters keep free spins out of
// the figures checked afterwards.
const Tops& treasureTops() {
  static const Tops tops = findTops(
      [](const machine::Estimate& e) { return e.total == 0 && e.bonus >= 3 && e.scatter < 3; });
  return tops;
}

// Three scatters without a win or a treasure game: the spin's one effect on the credits, besides
// the spin it used, is the free spins it brings.
const Tops& freeGameTops() {
  static const Tops tops = findTops(
      [](const machine::Estimate& e) { return e.total == 0 && e.bonus < 3 && e.scatter >= 3; });
  return tops;
}

// The text has to match as a whole, not as a part of a longer one: the panel test relies on "7"
// being absent while "7(Free:3)" and "1,234,567" are on show.
bool hasText(const engine::FrameRecord& frame, const std::string& text) {
  return frame.findText(text) != nullptr;
}

// The scene the machine asked for in the last frame: the not-in-this-build line, or the fade
// that the next frame starts.
bool askedForScene(app::testing::GameHarness& game, std::string_view name) {
  // The log line belongs to the frame already run, so it is looked for first. Without it the game
  // is moved on by one frame, because a fade starts in the frame after the request. Checks on the
  // current frame's sounds or pictures therefore have to come before this call. The fade branch
  // accepts a fade to whichever scene.
  const std::string missing = "scene " + std::string(name) + " is not part of this build";
  if (game.frame().logged(missing)) return true;
  game.step();
  return game.director().isFading();
}

// ---- Creation ---------------------------------------------------------------------------------

TEST_F(SlotSceneTest, ChosenInTheLobbyTheMachineTakesItsLinesAndBetAndKeepsTheRecordsCoins) {
  // The record's machine, lines and bet differ from what machine 3 brings, so each figure that
  // changes shows the lobby's choice at work. Coins, spins and free spins are the player's own and
  // must pass through unchanged, first into the file and then into the coin box.
  records::_filetag record = playerRecord();
  record.gold = 5000;  // machine 3 stakes 20 x 300 = 6,000
  record.coin = 500;
  record.spinCount = 4;
  record.freeSpins = 2;
  record.SymbolType = 1;
  record.lineCount = 3;
  CasinoSlot& s = enter(record, 3);

  // The lobby's choice is used up on arrival. Left standing at 3, it would make a later return to
  // the machine look like a fresh choice and replace the player's lines and bet.
  EXPECT_EQ(g_Index, 0);
  const records::_filetag saved = savedRecord();
  EXPECT_EQ(saved.SymbolType, 3);
  EXPECT_EQ(saved.lineCount, 20);
  EXPECT_EQ(saved.betIndex, 7);
  // Saved while the machine was chosen, before the box was loaded: the record's own figures.
  EXPECT_EQ(saved.coin, 500);
  EXPECT_EQ(saved.spinCount, 4);
  EXPECT_EQ(saved.freeSpins, 2);

  EXPECT_EQ(s.box.coinStock, 500);
  EXPECT_EQ(s.box.spins, 4);
  EXPECT_EQ(s.box.boxFreeSpins, 2);
  EXPECT_TRUE(s.notEnoughPopupOpen());
  EXPECT_NE(game().frame().findPicture("not_eno.png"), nullptr);
  EXPECT_NE(game().frame().findPicture("main_rologo.png"), nullptr);
  EXPECT_TRUE(game().frame().logged("CasinoSlot;init() g_Index=3"));
  EXPECT_TRUE(game().frame().logged("MyInfo.SymbolType=3"));
}

// Index 0 stands for a return rather than a choice in the lobby, so the record decides: machine
// 2's logo, 4 lines, and bet index 1 at 3 a line, which makes 4 x 3 = 12.
TEST_F(SlotSceneTest, ReenteredTheMachineKeepsTheRecordsMachineLinesAndBet) {
  records::_filetag record = playerRecord();
  record.SymbolType = 2;
  record.lineCount = 4;
  record.betIndex = 1;
  enter(record, 0);
  EXPECT_TRUE(hasText(game().frame(), "4"));
  EXPECT_TRUE(hasText(game().frame(), "3"));   // bet per line at index 1
  EXPECT_TRUE(hasText(game().frame(), "12"));  // total bet
  EXPECT_NE(game().frame().findPicture("main_jelogo.png"), nullptr);
  EXPECT_EQ(savedRecord().lineCount, 4);
}

TEST_F(SlotSceneTest, MusicStartsOnArrivalAndAnAutoSpinStartedThenIsSilenced) {
  records::_filetag record = playerRecord();
  record.musicOn = 1;
  record.autoSpin = 1;
  CasinoSlot& s = enter(record);
  EXPECT_EQ(s.slotState(), SlotState::Spinning);

  std::vector<std::string> sounds;
  // The first frame on record is read, not the latest, since the arrival's sounds are in that one.
  // The three kinds of event go into one list because their order is the point: stopping the
  // effects after the reel sound has started is what silences it.
  for (const engine::SoundEvent& e : game().engine().recorder().history().front().sounds) {
    if (e.action == engine::SoundAction::PlayEffect) sounds.push_back("effect " + e.file);
    if (e.action == engine::SoundAction::PlayMusic) {
      sounds.push_back("music " + e.file + (e.loop ? " looping" : ""));
    }
    if (e.action == engine::SoundAction::StopAllEffects) sounds.push_back("stop effects");
  }
  EXPECT_EQ(sounds, (std::vector<std::string>{"effect reel.mp3", "music mainlobby.mp3 looping",
                                              "stop effects"}));
}

// ---- Drawing by state -------------------------------------------------------------------------

TEST_F(SlotSceneTest, EachStateDrawsItsRoutinesInOrder) {
  CasinoSlot& s = enter(playerRecord());
  using V = std::vector<std::string>;
  // Ready and spinning share this list: the reels' movement happens inside the same routines, so a
  // change of state between the two must not change what is drawn or in which order.
  const V idle{"sea", "ready", "spin", "coinbox", "leonblue"};
  EXPECT_EQ(routines(), idle);
  screenshot("state1_ready");

  startSpinTo(lines2And7Tops());
  game().step(30);
  ASSERT_EQ(s.slotState(), SlotState::Spinning);
  EXPECT_EQ(routines(), idle);

  finishSpin();
  ASSERT_EQ(s.slotState(), SlotState::Stopped);
  game().step(30);
  V celebration{"sea", "ready", "spin", "coinbox", "leon", "coins", "leon"};
  // The badge appears from a win of 100 on. What the found stops pay depends on the search, so the
  // expectation follows the machine's actual win instead of assuming one side of that limit.
  if (s.MyInfo.WinGold >= 100) celebration.push_back("badge");
  EXPECT_EQ(routines(), celebration);
  screenshot("state3_celebration");

  stepUntil(SlotState::ShowingWins);
  game().step(5);
  EXPECT_EQ(routines(), (V{"sea", "ready", "spin", "paylines", "coinbox", "double", "leon"}));
  screenshot("state5_wins");

  spinTo(losingTops());  // a spin from the line show ends it
  ASSERT_EQ(s.slotState(), SlotState::Ready);
  // One more frame is run so that the routines read next were drawn in the Ready state, not in the
  // frame in which the spin ended.
  game().step();
  EXPECT_EQ(routines(), idle);
}

TEST_F(SlotSceneTest, OutOfPlayDrawsTheLightsAndTheSpinWarning) {
  records::_filetag record = playerRecord();
  // Without a spin left the machine is out of play from its first frame, so no step is needed
  // before the warning is looked for.
  record.spinCount = 0;
  CasinoSlot& s = enter(record);
  ASSERT_EQ(s.slotState(), SlotState::OutOfPlay);
  EXPECT_EQ(routines(), (std::vector<std::string>{"sea", "ready", "spin", "coinbox", "leon"}));
  const engine::DrawRecord* warning =
      game().frame().findText("You can play to reel more than one Spin");
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->position, (Vec2{700, 1200}));
  EXPECT_EQ(warning->color, (engine::Color3B{255, 255, 0}));
  screenshot("state6_out_of_play");
}

TEST_F(SlotSceneTest, PopupsAreDrawnAfterTheMachineInTheirFixedOrder) {
  records::_filetag record = playerRecord();
  record.gold = 0;
  CasinoSlot& s = enter(record, 1);  // too little gold for one stake: the not-enough popup
  ASSERT_TRUE(s.notEnoughPopupOpen());
  screenshot("popup_not_enough");
  game().tap(kShopButton);
  ASSERT_TRUE(s.buyPopupOpen);
  const std::vector<std::string> drawn = routines();
  // Just the last four routines are compared, as the machine's own come before them. The shop was
  // opened second and is still drawn first, with the not-enough popup over it: the order is fixed
  // and does not follow the order of opening.
  const std::vector<std::string> tail(drawn.end() - 4, drawn.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"popup", "shop", "popup", "notenough"}));

  game().tap(kShopButton);
  ASSERT_FALSE(s.buyPopupOpen);
  s.MyInfo.gold = 100000;
  game().tap({665, 1230});  // closes the not-enough popup
  ASSERT_FALSE(s.notEnoughPopupOpen());
  game().tap(kShopButton);
  EXPECT_EQ(routines().back(), "shop");
  screenshot("popup_shop");

  game().tap(kPayTableButton);  // closes the shop, opens the pay table
  EXPECT_FALSE(s.buyPopupOpen);
  EXPECT_EQ(routines().back(), "popup");
  EXPECT_NE(game().frame().findPicture("pay_01.png"), nullptr);
  EXPECT_TRUE(hasText(game().frame(), "Touch Screen to Scroll."));
  screenshot("popup_pay_table");

  // The pay table is closed before the lobby button is tapped. Over an open popup that button
  // leaves at once, and the leave question wanted here would not come up.
  game().tap(kPayTableButton);
  game().tap(kLobbyButton);
  ASSERT_TRUE(s.lobbyPopupOpen);
  EXPECT_EQ(routines().back(), "leave");
  for (const char* text : {"You are playing in the current game.",
                           "Coins of the game are all lost.", "Do you want to exit the game?"}) {
    EXPECT_TRUE(hasText(game().frame(), text)) << text;
  }
  screenshot("popup_leave_question");
}

// Both shops of the machine: the lobby's set 250 higher, each picture with its lower left corner
// in place, back to front in this order.
TEST_F(SlotSceneTest, TheShopPopupsDrawTheirPicturesInPlaceAndInOrder) {
  // A picture expected in a popup. The vertical scale defaults to 1, so only the stretched
  // pictures, the background and the money table, state one.
  struct Placed {
    const char* picture;
    Vec2 lowerLeft;
    float scaleY = 1.f;
  };
  // Builds a popup's full list from back to front: the background, then the pictures that differ
  // between the two shops (title and close button), then the price rows they share. The head is
  // taken by value because it is extended in place.
  auto packs = [](std::vector<Placed> head) {
    const std::vector<Placed> rest = {
        {"buy_moneyinfo.png", {70, 760}, 1.2f},
        {"buy_price.png", {540, 1125}},
        {"buy_99up.png", {510, 1060}},
        {"buy_49up.png", {510, 1000}},
        {"buy_29up.png", {510, 940}},
        {"buy_9up.png", {510, 880}},
        {"buy_4up.png", {510, 820}},
        {"buy_19up.png", {510, 760}},
    };
    head.insert(head.begin(), Placed{"main_popup.png", {0, 730}, 1.17f});
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  };
  struct Case {
    const char* what;
    bool notEnough;
    std::vector<Placed> placed;
  };
  const Case cases[] = {
      {"shop", false, packs({{"popup_buy.png", {165, 1200}}, {"popup_closeup.png", {655, 1200}}})},
      {"not enough", true,
       packs({{"not_eno.png", {50, 1200}}, {"popup_closeup.png", {655, 1210}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    records::_filetag record = playerRecord();
    if (c.notEnough) record.gold = 0;
    // The not-enough popup comes up by itself when the machine is chosen with no gold, while the
    // shop needs its button. The asserts that follow make sure that exactly the intended one is
    // open, since both use the same background and rows.
    CasinoSlot& s = enter(record, c.notEnough ? 1 : 0);
    if (!c.notEnough) game().tap(kShopButton);
    ASSERT_EQ(s.buyPopupOpen, !c.notEnough);
    ASSERT_EQ(s.notEnoughPopupOpen(), c.notEnough);

    std::vector<const engine::DrawRecord*> drawn;
    for (const engine::DrawRecord& d : game().frame().draws) {
      if (d.offscreen || d.kind != engine::DrawKind::Picture) continue;
      // The background starts the list afresh, so pictures drawn before the last popup's
      // background do not count. This is why the background has to be the first entry of the
      // expected list.
      if (d.name == "main_popup.png") drawn.clear();
      // Pictures that are not in the list are passed over: the test fixes place and order of the
      // listed ones and says nothing about others drawn between them.
      const bool listed = std::any_of(c.placed.begin(), c.placed.end(),
                                      [&](const Placed& p) { return d.name == p.picture; });
      if (listed) drawn.push_back(&d);
    }
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(drawn.size(), c.placed.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const Placed& p = c.placed[i];
      EXPECT_EQ(drawn[i]->name, p.picture) << i;
      EXPECT_EQ(drawn[i]->position, p.lowerLeft) << p.picture;
      EXPECT_EQ(drawn[i]->anchor, engine::kAnchorBottomLeft) << p.picture;
      EXPECT_FLOAT_EQ(drawn[i]->scale.y, p.scaleY) << p.picture;
    }
  }
}

// A frame in which nothing but the sea changes loads the sea picture and nothing else, and
// renders no text: in play, over each popup, and while one winning line is shown.
TEST_F(SlotSceneTest, ASteadyFrameLoadsOnlyTheSeaPictureAndRendersNoText) {
  struct Case {
    const char* what;
    std::optional<Vec2> button;  // opens a popup
    bool showingWins;
  };
  const Case cases[] = {
      {"ready", std::nullopt, false},         {"shop", kShopButton, false},
      {"pay table", kPayTableButton, false},  {"leave question", kLobbyButton, false},
      {"a winning line", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    enter(playerRecord());
    if (c.button) game().tap(*c.button);
    if (c.showingWins) {
      spinTo(lines2And7Tops());
      stepUntil(SlotState::ShowingWins);
      game().step(20);  // both pictures of the blinking double button have been shown
    }
    // The three frames let what the popup or line show needs on first sight be loaded and rendered
    // before the counters are read. Otherwise those first loads would be counted as belonging to
    // the steady frames.
    game().step(3);
    engine::Director& director = game().director();
    const auto files = director.textureCache().filesLoaded();
    const auto textures = director.textureCache().size();
    const auto rendered = director.text().stats().rasterised;
    // Ten frames are fewer than the fifteen between two sea pictures, so at most one change falls
    // into them. That gives the limit of one file more, while the number of textures stays equal
    // because the new picture takes the place of the old one.
    game().step(10);
    // The sea picture on show stays loaded; the next one (every 15 frames) is the only load.
    EXPECT_LE(director.textureCache().filesLoaded(), files + 1);
    EXPECT_EQ(director.textureCache().size(), textures);
    EXPECT_EQ(director.text().stats().rasterised, rendered);
  }
}

// ---- Panel figures ----------------------------------------------------------------------------

TEST_F(SlotSceneTest, PanelFiguresAndTheirSeparators) {
  struct Case {
    int symbolType, spins, freeSpins, gold, coin;
    int gIndex;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  };
  // The first two cases return to machine 1 and differ in the free spins: with 3 the credits read
  // "7(Free:3)" and the notice is shown, with 0 a plain "7" and no notice. The third chooses
  // machine 4 in the lobby, so lines and bet come from the machine: 25 x 1000 = 25,000.
  const Case cases[] = {
      {1, 7, 3, 1234567, 12345, 0, {"7(Free:3)", "Playing FreeSpin", "1,234,567", "12,345"}, {"7"}},
      {1, 7, 0, 999, 0, 0, {"7", "999", "0", "80"}, {"Playing FreeSpin", "7(Free:0)"}},
      {4, 1, 0, 100000, 0, 4, {"25", "1000", "25,000", "100,000"}, {}},
  };
  for (const Case& c : cases) {
    restart();
    records::_filetag record = playerRecord();
    record.SymbolType = c.symbolType;
    record.spinCount = c.spins;
    record.freeSpins = c.freeSpins;
    record.gold = c.gold;
    record.coin = c.coin;
    enter(record, c.gIndex);
    for (const std::string& text : c.shown) EXPECT_TRUE(hasText(game().frame(), text)) << text;
    for (const std::string& text : c.notShown) {
      EXPECT_FALSE(hasText(game().frame(), text)) << text;
    }
  }
}

TEST_F(SlotSceneTest, TheRecordFollowsTheBoxsCreditsEveryFrame) {
  CasinoSlot& s = enter(playerRecord());
  // The new figures are put into the box alone. The box is the one that counts, and the record's
  // copies are overwritten from it in the next frame, so a change made just to the record's spins
  // would be lost.
  s.box.spins = 9;
  s.box.boxFreeSpins = 2;
  game().step();
  EXPECT_EQ(s.MyInfo.spinCount, 9);
  EXPECT_EQ(s.MyInfo.freeSpins, 2);
  EXPECT_TRUE(hasText(game().frame(), "9(Free:2)"));
}

// ---- Coin box ---------------------------------------------------------------------------------

TEST_F(SlotSceneTest, AwardLabelsRiseInTheColourOfTheirValueAndAZeroShowsNothing) {
  struct Case {
    int value;
    const char* text;
    engine::Color3B colour;
  };
  const Case cases[] = {{1, "1x", {135, 255, 135}},
                        {2, "2x", {255, 0, 128}},
                        {5, "5x", {255, 128, 255}},
                        {0, "0x", {}}};
  CasinoSlot& s = enter(playerRecord());
  for (const Case& c : cases) {
    // A label is set up by hand as x, y, active flag, value and scale. A frame lifts it by 1 and
    // shrinks it by 0.01, so the first frame draws it at 831 with 1.49.
    s.box.awardLabels[0] = {300, 830, 1, c.value, 1.5f};
    game().step();
    const engine::DrawRecord* label = game().frame().findText(c.text);
    if (c.value == 0) {
      EXPECT_EQ(label, nullptr);
      // A zero award runs like the others but is not drawn, so its flag is still set after one
      // frame. There is no label to measure, hence the early continue.
      EXPECT_EQ(s.box.awardLabels[0].active, 1);
      continue;
    }
    ASSERT_NE(label, nullptr) << c.text;
    EXPECT_EQ(label->color, c.colour) << c.text;
    EXPECT_EQ(label->position, (Vec2{300, 831})) << c.text;
    EXPECT_NEAR(label->scale.x, 1.49f, 1e-4f) << c.text;
    // With these 69 frames the label has risen 70 in all: 830 + 70 = 900, and 1.5 - 0.70 = 0.8.
    // That is the last height at which it is still drawn, and two frames later its slot is free
    // again.
    game().step(69);
    label = game().frame().findText(c.text);
    ASSERT_NE(label, nullptr) << c.text;
    EXPECT_EQ(label->position.y, 900.f);
    EXPECT_NEAR(label->scale.x, 0.8f, 1e-3f);
    game().step(2);
    EXPECT_EQ(game().frame().findText(c.text), nullptr) << c.text;
    EXPECT_EQ(s.box.awardLabels[0].active, 0);
  }
}

// ---- Sea --------------------------------------------------------------------------------------

TEST_F(SlotSceneTest, TheSeaAdvancesFourTimesASecondWrapsAfter242AndKeepsOnlyOnePicture) {
  // Starting near the end brings the wrap into the two seconds watched: 240, 241, 242, then 0.
  // From 0 it would take about a minute to get there.
  seaCount = 240;
  enter(playerRecord());
  std::vector<int> shown;
  for (int frame = 0; frame < 120; ++frame) {
    game().step();
    int picture = -1;
    for (const std::string& name : game().frame().pictures()) {
      // Sea pictures are told by name, a "d", a number and ".jpg". The number is read up to the
      // dot, so "d240.jpg" gives 240.
      if (name.size() > 4 && name[0] == 'd' && name.ends_with(".jpg")) {
        picture = std::stoi(name.substr(1));
        // The picture on show stays in the cache until the next one replaces it.
        EXPECT_TRUE(game().director().textureCache().contains(name)) << name;
      }
    }
    ASSERT_GE(picture, 0);
    // In the very frame in which a new picture appears, the one before it must already be out of
    // the cache. With 243 pictures in turn, keeping them would let memory grow throughout a
    // session.
    if (!shown.empty() && shown.back() != picture) {
      const std::string before = "d" + std::to_string(shown.back()) + ".jpg";
      EXPECT_FALSE(game().director().textureCache().contains(before)) << before;
    }
    if (shown.empty() || shown.back() != picture) shown.push_back(picture);
  }
  // Two seconds: 8 pictures after the first (one every 0.25 s; the last may fall just after).
  ASSERT_GE(shown.size(), 8u);
  ASSERT_LE(shown.size(), 9u);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 243) << i;
  }
  EXPECT_EQ(shown[2], 242);
  EXPECT_EQ(shown[3], 0);
}

// ---- Win presentation -------------------------------------------------------------------------

TEST_F(SlotSceneTest, WinsOnLines2And7AlternateFor101FramesEachWithOneBurstPerSymbol) {
  CasinoSlot& s = enter(playerRecord());
  spinTo(lines2And7Tops());
  stepUntil(SlotState::ShowingWins);
  const machine::Estimate expected = evaluate(lines2And7Tops());

  struct Run {
    int line;
    int frames;
  };
  std::vector<Run> runs;
  std::set<std::shared_ptr<engine::Node>> known;  // held, so no address comes back
  // Four full runs of 101 frames and the first frame of a fifth, 405 in all. The first pass looks
  // at the frame that stepUntil left, without stepping, because the first line came up in that one
  // and its sound and bursts would be missed otherwise.
  for (int frame = 0; frame < 4 * 101 + 1; ++frame) {
    if (frame > 0) game().step();
    const engine::DrawRecord* firstLine = nullptr;
    for (const engine::DrawRecord& d : game().frame().draws) {
      // The line's segments in its ink (its casing is drawn first, as polylines).
      if (d.kind == engine::DrawKind::Primitive && d.name == "line") {
        firstLine = &d;
        break;
      }
    }
    ASSERT_NE(firstLine, nullptr) << frame;
    const int line = firstLine->color == engine::Color3B{255, 0, 0} ? 2 : 7;
    if (line == 7) {
      ASSERT_EQ(firstLine->color, (engine::Color3B{255, 128, 255}));
    }
    const machine::LineResult& result = expected.lines[static_cast<std::size_t>(line)];
    const std::string amount = records::CommaPrint(static_cast<std::uint32_t>(result.win));
    const std::vector<std::string> texts = game().frame().texts();
    // The amount is written once on each symbol that takes part in the win, so a line of three
    // symbols shows its amount three times.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), amount), result.count) << frame;

    // Bursts that came into the screen this frame, by where they burn.
    std::multiset<std::pair<float, float>> newBursts;
    for (const auto& child : s.children()) {
      if (!dynamic_cast<engine::ParticleSystem*>(child.get())) continue;
      // A burst already seen in an earlier frame is skipped; what remains was added to the scene
      // in this frame.
      if (!known.insert(child).second) continue;
      EXPECT_EQ(child->zOrder(), 10);
      newBursts.insert({child->position().x, child->position().y});
    }
    // A run starts with the first frame or when the line differs from the last run's. Sound and
    // bursts belong to that frame alone: repeated in the 100 frames after it, they would pile up
    // bursts and noise.
    const bool comesUp = runs.empty() || runs.back().line != line;
    if (comesUp) {
      runs.push_back({line, 0});
      EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"firework_one.mp3"}) << frame;
      // A multiset compares the places without regard to the order in which the bursts were made,
      // and still notices two bursts on one cell.
      std::multiset<std::pair<float, float>> centres;
      // The table is indexed by line number and gives the line's cells from the left. The win
      // covers the first ones, as many as the result's count, so just these get a burst.
      const auto& cells = machine::BattlePayTables[static_cast<std::size_t>(line)];
      for (int i = 0; i < result.count; ++i) {
        const machine::ScreenPoint c = machine::cellCentre(cells[static_cast<std::size_t>(i)]);
        centres.insert({static_cast<float>(c.x), static_cast<float>(c.y)});
      }
      EXPECT_EQ(newBursts, centres) << frame;
    } else {
      EXPECT_TRUE(effectsPlayed().empty()) << frame;
      EXPECT_TRUE(newBursts.empty()) << frame;
    }
    ++runs.back().frames;
  }
  ASSERT_EQ(runs.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(runs[i].line, i % 2 ? 7 : 2) << i;
    EXPECT_EQ(runs[i].frames, 101) << i;
  }
  EXPECT_EQ(runs[4].line, 2);

  // A burst burns for 3 s, and one that has burnt out leaves the screen when the next line
  // comes up: only the bursts of the last two lines (101 frames apart) are still there.
  EXPECT_EQ(s.starBursts().count(), expected.lines[2].count + expected.lines[7].count);
  int inScreen = 0;
  for (const auto& child : s.children()) {
    if (dynamic_cast<engine::ParticleSystem*>(child.get())) ++inScreen;
  }
  // The scene's children and the burst list must agree: a burst dropped from the list but left in
  // the scene would stay there unnoticed.
  EXPECT_EQ(inScreen, s.starBursts().count());
}

TEST_F(SlotSceneTest, CoinShowerAndWinPicturesByWin) {
  struct Case {
    int win;
    int coins;
    const char* picture;
  };
  // The wins sit around the limits: 99 and 100 differ in the badge but not in the shower, 300
  // reaches the full shower of 50 with the smaller badge, and from 500 the badge changes while the
  // shower stays at 50.
  const Case cases[] = {{99, 33, nullptr},
                        {100, 33, "bigwin.png"},
                        {300, 50, "bigwin.png"},
                        {500, 50, "superwin.png"},
                        {2000, 50, "superwin.png"}};
  CasinoSlot& s = enter(playerRecord());
  spinTo(lines2And7Tops());
  ASSERT_EQ(s.slotState(), SlotState::Stopped);
  for (const Case& c : cases) {
    // The win is overwritten during the celebration, so one spin serves the five cases: the
    // machine goes by the current figure in each frame. The state is checked again after the step,
    // as the cases are valid only while the celebration lasts.
    s.MyInfo.WinGold = c.win;
    const int lights = s.neonFrame;
    game().step();
    ASSERT_EQ(s.slotState(), SlotState::Stopped);
    EXPECT_EQ(s.neonFrame, (lights + 2) % 40);  // the lights run twice as fast while celebrating
    int coins = 0;
    for (const std::string& name : game().frame().pictures()) {
      // Coin pictures are told by their names of seven characters, a "0", two more and ".png". A
      // name appears in the list once per draw, so this counts draws, not different pictures.
      if (name.size() == 7 && name[0] == '0' && name.ends_with(".png")) ++coins;
    }
    // The celebration draws the shower twice a frame (its own step and the frame's).
    EXPECT_EQ(coins, 2 * c.coins) << c.win;
    for (const char* badge : {"bigwin.png", "superwin.png"}) {
      const bool wanted = c.picture && std::string(c.picture) == badge;
      EXPECT_EQ(game().frame().findPicture(badge) != nullptr, wanted) << c.win << " " << badge;
    }
    EXPECT_TRUE(game().frame().logged("MyInfo.WinGold=" + std::to_string(c.win)));
  }
}

TEST_F(SlotSceneTest, TheFreeGameNoticeShowsUntilTheNextSpinRuns) {
  CasinoSlot& s = enter(playerRecord());
  spinTo(freeGameTops());
  game().step();
  // The spin was paid from the ordinary credits, which leaves 4, and its three scatters brought 10
  // free spins. The next spin takes a free one first, so the count goes to 9.
  ASSERT_EQ(s.box.boxFreeSpins, 10);
  EXPECT_NE(game().frame().findPicture("freegame01.png"), nullptr);
  EXPECT_TRUE(hasText(game().frame(), "Playing FreeSpin"));
  EXPECT_TRUE(hasText(game().frame(), "4(Free:10)"));
  screenshot("notice_free_game");
  game().step(10);
  EXPECT_NE(game().frame().findPicture("freegame01.png"), nullptr);
  game().tap(kSpinButton);
  ASSERT_EQ(s.slotState(), SlotState::Spinning);
  EXPECT_EQ(s.box.boxFreeSpins, 9);
  game().step();
  EXPECT_EQ(game().frame().findPicture("freegame01.png"), nullptr);
}

// ---- Leaving ----------------------------------------------------------------------------------

TEST_F(SlotSceneTest, TheDoubleButtonWorksInTheLineShowOnlyWithAWinAndTakesTheBoxAlong) {
  records::_filetag record = playerRecord();
  record.coin = 25;
  CasinoSlot& s = enter(record);
  spinTo(lines2And7Tops());
  const Vec2 doubleButton{394, 140};

  game().tap(doubleButton);  // celebrating: not yet
  EXPECT_TRUE(effectsPlayed().empty());
  EXPECT_FALSE(askedForScene(game(), "MiniGame"));

  stepUntil(SlotState::ShowingWins);
  const int win = s.MyInfo.WinGold;
  // The state alone does not make the button live. With the win taken away the same touch must do
  // nothing, and with the win put back it must work, so the win is the one difference between the
  // two taps.
  s.MyInfo.WinGold = 0;
  game().tap(doubleButton);
  EXPECT_TRUE(effectsPlayed().empty());
  EXPECT_FALSE(askedForScene(game(), "MiniGame"));

  s.MyInfo.WinGold = win;
  game().tap(doubleButton);
  // Sounds and file are checked before the scene question, which may step the game and so replace
  // the frame these sounds are in.
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"btndouble.mp3"});
  const records::_filetag saved = savedRecord();
  EXPECT_EQ(saved.WinGold, win);
  EXPECT_EQ(saved.coin, s.box.coinStock);
  EXPECT_LT(saved.coin, 25);  // coins launched meanwhile are gone from the record too
  EXPECT_EQ(saved.spinCount, s.box.spins);
  EXPECT_TRUE(askedForScene(game(), "MiniGame"));
}

TEST_F(SlotSceneTest, ThreeBonusSymbolsWithoutAWinHandOverToTheTreasureGame) {
  records::_filetag record = playerRecord();
  record.coin = 25;
  CasinoSlot& s = enter(record);
  spinTo(treasureTops());
  // The record is read as the spin ends, without a further step: the hand-over itself has to have
  // saved. Stock and spins are compared with the box, because coins launched during the spin have
  // lowered it below the 25 it started with.
  const records::_filetag saved = savedRecord();
  EXPECT_EQ(saved.treasureVisited, 1);
  EXPECT_EQ(saved.coin, s.box.coinStock);
  EXPECT_EQ(saved.spinCount, s.box.spins);
  EXPECT_EQ(saved.spinCount, 4);
  EXPECT_TRUE(std::ranges::count(effectsPlayed(), "btndouble.mp3") == 1);
  EXPECT_TRUE(askedForScene(game(), "MiniGameTreasure"));
}

TEST_F(SlotSceneTest, TheLobbyButtonAsksFirstButLeavesAtOnceAndSavedOverAPopup) {
  enum class Open { Nothing, PayTable, Shop, NotEnough };
  for (Open open : {Open::Nothing, Open::PayTable, Open::Shop, Open::NotEnough}) {
    restart();
    app::testing::GameHarness& harness = game();
    records::_filetag record = playerRecord();
    record.autoSpin = open == Open::Nothing ? 1 : 0;  // the question switches it off
    if (open == Open::NotEnough) record.gold = 0;
    CasinoSlot& s = enter(record, open == Open::NotEnough ? 1 : 0);
    // The pay table and the shop are opened through their flags, while the not-enough popup
    // follows from having no gold. Each case then starts with at most one popup open.
    if (open == Open::PayTable) s.payTableOpen = true;
    if (open == Open::Shop) s.buyPopupOpen = true;
    harness.tap(kLineButton);  // a change of lines that no save has written yet
    // The file as it stands just before the lobby button. The new line count is not in it yet, so
    // a difference found afterwards must come from the save made by that button.
    const records::_filetag before = [&] {
      records::_filetag r{};
      records::FileOperation(harness.dataDir()).readFile(r);
      return r;
    }();

    harness.tap(kLobbyButton);
    records::_filetag after{};
    records::FileOperation(harness.dataDir()).readFile(after);
    const int kind = static_cast<int>(open);
    if (open == Open::Nothing) {
      EXPECT_TRUE(s.lobbyPopupOpen);
      // Auto-spin has to be off in the machine and in the file. Otherwise the machine could go on
      // staking while the question waits for an answer, or do so again on the next visit.
      EXPECT_EQ(s.MyInfo.autoSpin, 0);
      EXPECT_EQ(after.autoSpin, 0);
      EXPECT_EQ(after.lineCount, s.MyInfo.lineCount);
      std::vector<std::string> effects;
      for (const auto& e : harness.frame().sounds) {
        if (e.action == engine::SoundAction::PlayEffect) effects.push_back(e.file);
      }
      EXPECT_EQ(effects, std::vector<std::string>{"btndouble.mp3"});
      harness.step();
      EXPECT_FALSE(harness.director().isFading());
    } else {
      EXPECT_FALSE(s.lobbyPopupOpen) << kind;
      // Saved like every way out: the change of lines reached the file.
      EXPECT_NE(after.lineCount, before.lineCount) << kind;
      EXPECT_EQ(after.lineCount, s.MyInfo.lineCount) << kind;
      harness.step();
      EXPECT_TRUE(harness.director().isFading()) << kind;
    }
  }
}

TEST_F(SlotSceneTest, TheLeaveQuestionsYesSavesAndLeavesAndItsCloseOnlySaves) {
  CasinoSlot& s = enter(playerRecord());
  game().tap(kLobbyButton);
  ASSERT_TRUE(s.lobbyPopupOpen);
  // The line button still works under the question. It leaves a change that is not in the file, so
  // equal line counts after the close or the yes prove that this touch saved.
  game().tap(kLineButton);
  game().tap({650, 1172});  // close
  EXPECT_FALSE(s.lobbyPopupOpen);
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"btnone.mp3"});
  EXPECT_EQ(savedRecord().lineCount, s.MyInfo.lineCount);
  game().step();
  EXPECT_FALSE(game().director().isFading());

  game().tap(kLobbyButton);
  game().tap(kLineButton);
  game().tap({384, 835});  // yes
  EXPECT_FALSE(s.lobbyPopupOpen);
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"btnone.mp3"});
  EXPECT_EQ(savedRecord().lineCount, s.MyInfo.lineCount);
  game().step();
  EXPECT_TRUE(game().director().isFading());
}

// Once the machine has asked for the lobby it is only fading out: its reels stand, so a spin
// cannot end in a hand-over to the treasure game over the lobby, and a purchase completed
// meanwhile is left for the lobby, which has already read the record, to take in.
TEST_F(SlotSceneTest, AMachineThatHasAskedToLeaveDoesNothingMore) {
  {
    SCOPED_TRACE("a spin ending in the fade");
    CasinoSlot& s = enter(playerRecord());
    startSpinTo(treasureTops());
    // Ten frames remain before the reels stop. The two taps fall into them, so the end of the
    // spin, which would open the treasure game, lies in the fade.
    game().step(170);  // the reels stop at the 180th frame of the spin
    ASSERT_EQ(s.slotState(), SlotState::Spinning);
    game().tap(kLobbyButton);
    game().tap({384, 835});  // yes
    const bool reelSoundStopped = std::ranges::any_of(
        game().frame().sounds,
        [](const engine::SoundEvent& e) { return e.action == engine::SoundAction::StopEffect; });
    EXPECT_TRUE(reelSoundStopped) << "the reels' sound does not follow the player out";
    // The file as the yes left it. After 60 frames, enough for the rest of the spin and the fade,
    // the treasure mark and the gold must still be the same.
    const records::_filetag left = savedRecord();
    game().step(60);
    EXPECT_NE(game().layer<HelloWorld>(), nullptr) << "the lobby, and no treasure game over it";
    EXPECT_EQ(savedRecord().treasureVisited, left.treasureVisited);
    EXPECT_EQ(savedRecord().gold, left.gold);
  }
  {
    SCOPED_TRACE("a purchase in the fade");
    restart();
    enter(playerRecord());
    game().tap(kLobbyButton);
    game().tap({384, 835});          // yes
    // The yes has already saved and asked for the lobby when the pack is written. The lobby must
    // end up with it exactly once: 120,000 gold and 2,000 coins.
    app::Save(0, game().dataDir());  // 20,000 gold and 2,000 coins
    game().step(60);
    HelloWorld* lobby = game().layer<HelloWorld>();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->MyInfo.gold, 100000 + 20000);
    EXPECT_EQ(lobby->MyInfo.coin, 2000);
  }
}

TEST_F(SlotSceneTest, OutOfPlayTheReturnAreaSavesTheBoxAndLeaves) {
  records::_filetag record = playerRecord();
  record.spinCount = 0;
  record.coin = 0;
  CasinoSlot& s = enter(record);
  ASSERT_EQ(s.slotState(), SlotState::OutOfPlay);
  game().tap(kLineButton);  // not saved by the button itself
  game().tap({590, 1100});
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"btndouble.mp3"});
  EXPECT_EQ(savedRecord().lineCount, s.MyInfo.lineCount);
  game().step();
  EXPECT_TRUE(game().director().isFading());
}

// ---- Touch areas ------------------------------------------------------------------------------

struct AreaCase {
  const char* name;
  // The bounds are exclusive: a touch exactly on one of the four edges lies outside.
  float x1, x2, y1, y2;
  // Puts the machine where the area is live.
  std::function<void(SlotSceneTest&, CasinoSlot&)> setUp;
  // The defaults suit areas that are live in ordinary play, so a row names a record or an index
  // only where its area needs another start.
  records::_filetag record = playerRecord();
  int gIndex = 0;
};

// What a touch may change.
struct Seen {
  // Taken before and after a touch and compared as a whole. An effect that shows up in neither
  // these fields, a sound, a log line nor a fade would go unnoticed, so a new kind of area may
  // need a field here.
  std::uint8_t autoSpin;
  bool lobbyPopupOpen, payTableOpen, buyPopupOpen, notEnough;
  int payTablePage;
  std::size_t purchases;
  bool operator==(const Seen&) const = default;
};

class TouchAreaTest : public SlotSceneTest, public ::testing::WithParamInterface<AreaCase> {
 public:
  Seen seen(CasinoSlot& s) {
    return {s.MyInfo.autoSpin,
            s.lobbyPopupOpen,
            s.payTableOpen,
            s.buyPopupOpen,
            s.notEnoughPopupOpen(),
            s.payTablePage,
            game().host().purchasesStarted().size()};
  }
  // True if the last frame shows no reaction: no effect was played, no shop row was reported and
  // no scene was asked for. It looks at one frame, so it has to be called before the next step.
  bool quiet() {
    for (const std::string& line : game().frame().logLines) {
      if (line.starts_with("tempPosY") || line.starts_with("scene ")) return false;
    }
    return effectsPlayed().empty();
  }
};

TEST_P(TouchAreaTest, EdgePointsDoNothingAndTheMiddleActs) {
  const AreaCase& c = GetParam();
  CasinoSlot& s = enter(c.record, c.gIndex);
  if (c.setUp) c.setUp(*this, s);
  game().step();
  const Seen before = seen(s);
  const float mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;
  // One point on the middle of each side. For the double area these are (315, 140), (474, 140),
  // (394.5, 90) and (394.5, 190).
  for (const Vec2 edge : {Vec2{c.x1, my}, Vec2{c.x2, my}, Vec2{mx, c.y1}, Vec2{mx, c.y2}}) {
    game().tap(edge);
    EXPECT_TRUE(quiet()) << edge.x << "," << edge.y;
    EXPECT_TRUE(seen(s) == before) << edge.x << "," << edge.y;
    // The touch itself is logged, which proves that it reached the machine. Without this check a
    // touch lost on the way would pass for an edge that does nothing.
    EXPECT_TRUE(game().frame().logged(std::to_string(edge.x) + "," + std::to_string(edge.y)));
    game().step();
    EXPECT_FALSE(game().director().isFading()) << edge.x << "," << edge.y;
  }
  // Touched inside, let go outside: nothing either.
  game().touchDown({mx, my});
  game().step();
  // The release is one past the right edge at the same height. An area acts only if the touch both
  // starts and ends in it, so a finger that slides off takes the choice back.
  game().touchUp({c.x2 + 1, my});
  game().step();
  EXPECT_TRUE(seen(s) == before);

  game().tap({mx, my});
  // Kept before the next step, because quiet() reads the latest frame. Areas that only leave the
  // scene may show their effect as a fade one frame later, so both are accepted.
  const bool acted = !quiet() || !(seen(s) == before);
  game().step();
  EXPECT_TRUE(acted || game().director().isFading());
}

// The double area is live only during the line show and with a win, so its set-up has to play a
// whole winning spin first.
void atShowingWins(SlotSceneTest& t, CasinoSlot&) {
  t.spinTo(lines2And7Tops());
  t.stepUntil(SlotState::ShowingWins);
}

// This and broke() are called while the table below is being initialised, before a test has a
// game, so they may do no more than build a record.
records::_filetag outOfPlay() {
  records::_filetag r = playerRecord();
  r.spinCount = 0;
  return r;
}

records::_filetag broke() {
  records::_filetag r = playerRecord();
  r.gold = 0;
  return r;
}

const AreaCase kAreas[] = {
    {"double", 315, 474, 90, 190, atShowingWins},
    {"autospin", 215, 315, 0, 55, nullptr},
    {"return", 565, 615, 1050, 1145, nullptr, outOfPlay()},
    {"leave_yes", 260, 508, 800, 870,
     [](SlotSceneTest&, CasinoSlot& s) { s.lobbyPopupOpen = true; }},
    {"leave_close", 625, 675, 1150, 1195,
     [](SlotSceneTest&, CasinoSlot& s) { s.lobbyPopupOpen = true; }},
    {"pay_table", 0, 720, 730, 1185, [](SlotSceneTest&, CasinoSlot& s) { s.payTableOpen = true; }},
    {"shop_close", 620, 710, 1190, 1279,
     [](SlotSceneTest&, CasinoSlot& s) { s.buyPopupOpen = true; }},
    {"not_enough_close", 620, 710, 1190, 1279, nullptr, broke(), 1},
    {"shop_rows", 515, 660, 760, 1108,
     [](SlotSceneTest&, CasinoSlot& s) { s.buyPopupOpen = true; }},
    {"not_enough_rows", 515, 660, 760, 1108, nullptr, broke(), 1},
};

// The row's name becomes part of the test's name. It therefore has to be unique in the table and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Areas, TouchAreaTest, ::testing::ValuesIn(kAreas),
                         [](const auto& area) { return std::string(area.param.name); });

TEST_F(SlotSceneTest, ShopRowsStartThePurchaseOfTheirPack) {
  records::_filetag record = playerRecord();
  CasinoSlot& s = enter(record);
  game().tap(kShopButton);
  ASSERT_TRUE(s.buyPopupOpen);
  // Six rows of 58 between 760 and 1108, tried on both sides of their borders: 817 is 57 above the
  // start and still row 0, 818 is 58 above and row 1; 1049 is row 4 and 1050, 290 above, is row 5.
  const std::pair<float, int> rows[] = {{761, 0},  {817, 0},  {818, 1},
                                        {1049, 4}, {1050, 5}, {1107, 5}};
  std::vector<int> expected;
  for (const auto& [y, row] : rows) {
    game().tap({600, y});
    EXPECT_TRUE(game().frame().logged("tempPosY=" + std::to_string(row))) << y;
    expected.push_back(row);
    game().host().cancelPurchase();  // so that the next row may start one
  }
  EXPECT_EQ(game().host().purchasesStarted(), expected);
  EXPECT_TRUE(s.buyPopupOpen);  // the popup stays open while the store works
}

TEST_F(SlotSceneTest, PayTablePagesCycleAndAreKeptWhenReopened) {
  records::_filetag record = playerRecord();
  record.SymbolType = 3;
  enter(record);
  game().tap(kPayTableButton);
  std::vector<std::string> pages;
  // Names the page on show, or "none" when the pay table is closed. Machine 3 has these four
  // pages, in this order.
  auto page = [&] {
    for (const char* name : {"pay_05.png", "pay_06.png", "rules_03.png", "help.png"}) {
      if (game().frame().findPicture(name)) return std::string(name);
    }
    return std::string("none");
  };
  pages.push_back(page());
  // Five taps on four pages pass the end once: after help comes pay_05 again, then pay_06. Closing
  // on pay_06 makes the reopening meaningful, as it differs from the first page.
  for (int i = 0; i < 5; ++i) {
    game().tap({360, 900});
    EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"btnone.mp3"});
    pages.push_back(page());
  }
  game().tap(kPayTableButton);
  EXPECT_EQ(page(), "none");
  game().tap(kPayTableButton);
  pages.push_back(page());
  EXPECT_EQ(pages, (std::vector<std::string>{"pay_05.png", "pay_06.png", "rules_03.png", "help.png",
                                             "pay_05.png", "pay_06.png", "pay_06.png"}));
}

// ---- Purchases --------------------------------------------------------------------------------

TEST_F(SlotSceneTest, APurchaseReachesTheRecordTheBoxAndThePanelAndKeepsUnsavedChanges) {
  CasinoSlot& s = enter(playerRecord());
  game().tap(kLineButton);  // 8 -> 9 lines, not saved
  ASSERT_EQ(s.MyInfo.lineCount, 9);
  const int coinsBefore = s.box.coinStock;

  app::Save(0, game().dataDir());  // 20,000 gold and 2,000 coins, as the store's completion does
  // The count tells the machine that the file holds a purchase it has not taken in. The next frame
  // does so and sets it back to 0; left at 1, the same purchase could be taken in again.
  ASSERT_EQ(g_iInAppPurchasesDone.load(), 1);
  game().step();
  EXPECT_EQ(g_iInAppPurchasesDone.load(), 0);
  EXPECT_EQ(s.MyInfo.gold, 120000);
  EXPECT_EQ(s.box.coinStock, coinsBefore + 2000);
  EXPECT_EQ(s.MyInfo.coin, 2000);
  // The file still says 8 lines when the purchase is read back. Only the bought amounts may be
  // added: taking over the whole record would undo the change to 9.
  EXPECT_EQ(s.MyInfo.lineCount, 9);
  EXPECT_TRUE(hasText(game().frame(), "120,000"));
}

TEST_F(SlotSceneTest, ASaveRightAfterAPurchaseKeepsThePurchase) {
  records::_filetag record = playerRecord();
  CasinoSlot& s = enter(record);
  app::Save(1, game().dataDir());  // 52,500 gold and 5,250 coins
  game().tap(kSpinButton);         // saves before this frame reads the purchase back
  ASSERT_EQ(s.slotState(), SlotState::Spinning);
  const records::_filetag saved = savedRecord();
  // Both changes must be in the file: 152,500 with the pack, less the stake of 8 x 10 = 80, gives
  // 152,420. Saving the machine's figures without first taking in the pack would wipe out what was
  // bought.
  EXPECT_EQ(saved.gold, 100000 + 52500 - 80);
  EXPECT_EQ(saved.coin, 5250);
  EXPECT_EQ(s.MyInfo.gold, saved.gold);
  EXPECT_EQ(s.box.coinStock, 5250);
  game().step();  // the read-back finds nothing more
  EXPECT_EQ(s.MyInfo.gold, saved.gold);
  EXPECT_EQ(s.box.coinStock, 5250);
}

// ---- Bad input and sound ----------------------------------------------------------------------

TEST_F(SlotSceneTest, ARecordOutOfRangeDrawsMachineOnesSymbolsAndNoLogo) {
  // Machine numbers just below the range, above it and negative. With 99 lines and bet index -3 in
  // the same record, the values have to be brought into range together, before they index a table.
  for (int symbolType : {0, 9, -7}) {
    restart();
    app::testing::GameHarness& harness = game();
    records::_filetag record = playerRecord();
    record.SymbolType = symbolType;
    record.lineCount = 99;
    record.betIndex = -3;
    enter(record);
    for (const char* logo :
         {"main_mslogo.png", "main_jelogo.png", "main_rologo.png", "main_pologo.png"}) {
      EXPECT_EQ(harness.frame().findPicture(logo), nullptr) << symbolType;
    }
    // The first and last symbol of machine 1 stand for its whole set. The log is searched as well,
    // because a picture name built from the raw number would show up there.
    EXPECT_TRUE(harness.director().textureCache().contains("symbol101.png")) << symbolType;
    EXPECT_TRUE(harness.director().textureCache().contains("symbol113.png")) << symbolType;
    for (const std::string& line : harness.frame().logLines) {
      EXPECT_EQ(line.find("symbol-"), std::string::npos) << line;
      EXPECT_EQ(line.find("symbol9"), std::string::npos) << line;
      EXPECT_EQ(line.find("symbol0"), std::string::npos) << line;
    }
    EXPECT_TRUE(hasText(harness.frame(), "9"));  // lines brought into machine 1's range
    EXPECT_TRUE(hasText(harness.frame(), "1"));  // bet index brought to 0
    harness.tap(kPayTableButton);
    EXPECT_NE(harness.frame().findPicture("pay_01.png"), nullptr);
    harness.tap(kSpinButton);
    EXPECT_EQ(harness.layer<CasinoSlot>()->slotState(), SlotState::Spinning);
    if (symbolType == 9) {  // a whole spin on the table that pays nothing
      harness.step(200);
      EXPECT_EQ(harness.layer<CasinoSlot>()->MyInfo.WinGold, 0);
    }
  }
}

// A player file that is there but cannot be read leaves the machine on a blank record: none of
// its save points may write that blank record over the player's file.
TEST_F(SlotSceneTest, AnUnreadableRecordIsNeverSavedOver) {
  const std::string path =
      records::FileOperation(game().dataDir()).pathOf(records::FileOperation::kPlayerFileName);
  // Opening such a link fails although its name exists, so the machine meets an unreadable file
  // and not a missing one, which would be an ordinary first start.
  ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0) << "a link to itself cannot be opened";
  g_Index = 1;  // chosen in the lobby: a save point at creation
  // The scene is run directly, without enter() and the record it takes, so the link stays in place
  // as the player's file.
  ASSERT_TRUE(game().run(app::SceneId::CasinoSlot));
  game().step();
  CasinoSlot& s = slot();
  EXPECT_EQ(s.MyInfo.gold, 0);
  EXPECT_TRUE(s.notEnoughPopupOpen());
  game().tap({265, 27});    // the auto-spin switch saves
  game().tap({660, 1230});  // so does closing the not-enough popup
  // The check looks at the path itself and does not follow it: a save that had put a regular file
  // in its place would show here.
  EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the player's file is left as it was";
}

// A record of nothing but 0xff bytes: every figure negative, every switch 255, texts without an
// end. The machine shows it, takes every button and runs its coin box without leaving a table
// or an integer's range.
TEST_F(SlotSceneTest, ARecordOfAllOnesPlaysInBounds) {
  records::_filetag ones;
  // Filled with 0xff, a 32-bit figure reads -1, which the panel shows unsigned as 4,294,967,295,
  // and a text has no terminating zero, so code reading one must stop at the field's size.
  std::memset(static_cast<void*>(&ones), 0xff, sizeof ones);
  CasinoSlot& s = enter(ones);
  EXPECT_TRUE(hasText(game().frame(), "4,294,967,295")) << "a negative amount, unsigned";
  // The pay table and shop buttons come twice, to open and to close again, so that no popup of
  // theirs is left open for the 400 frames that follow, more than two full spins long.
  for (const Vec2 button : {kLineButton, kBetButton, Vec2{262, 105}, kSpinButton, kPayTableButton,
                            kPayTableButton, kShopButton, kShopButton}) {
    game().tap(button);
  }
  game().step(400);
  // The max-bet button set them last: all nine lines of machine 1 (the unknown machine plays its
  // lines) at the highest bet.
  EXPECT_EQ(s.MyInfo.lineCount, 9);
  EXPECT_EQ(s.MyInfo.betIndex, 9);
}

TEST_F(SlotSceneTest, WithEffectsOffNothingIsHeard) {
  records::_filetag record = playerRecord();
  record.effectOn = 0;
  enter(record);
  int effects = 0;
  // Called after each tap and each step, since a frame's sounds are gone once the next one has
  // run. Music is not counted: the switch under test is the one for effects.
  auto listen = [&] {
    for (const auto& e : game().frame().sounds) {
      if (e.action == engine::SoundAction::PlayEffect) ++effects;
    }
  };
  for (const Vec2 button : {kLineButton, kBetButton, kPayTableButton, kPayTableButton, kShopButton,
                            kShopButton, kSpinButton}) {
    game().tap(button);
    listen();
  }
  game().tap({265, 27});  // auto-spin switch
  listen();
  // A spin takes 180 frames, so 200 take in the reels' stops and what follows them, where effects
  // would be played by the machine itself and not by a button.
  for (int i = 0; i < 200; ++i) {
    game().step();
    listen();
  }
  EXPECT_EQ(effects, 0);
}

}  // namespace
}  // namespace slot_test

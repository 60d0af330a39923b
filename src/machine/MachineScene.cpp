/*
 * Runs the screen around a slot machine core and its coin drop box. The timer steps the core first
 * and then the box; drawing reads both and stacks its layers by the core's state; touches are
 * looked up in tables of areas, each with a condition and an action. What differs between machines
 * comes from variant() and from overridden methods. The player record is shared by all of these,
 * and leaving_ ends their work: once a scene change is accepted, timer steps, touches and purchase
 * read-backs are ignored.
 */
#include "machine/MachineScene.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "app/HostCalls.h"
#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Touch.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"
#include "machine/MachinePopups.h"
#include "machine/Sea.h"
#include "machine/ShopPopup.h"
#include "machine/logic/WinPresentation.h"
#include "records/Amounts.h"
#include "records/FileOperation.h"

namespace {

using engine::Rect;
using engine::Vec2;
using machine::SlotState;

constexpr Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr engine::TextBox kFigureBox{40.f, 0.f, engine::TextAlign::Left};

constexpr float kLeaveFade = 0.8f;
// One full blink of the double button: 10 frames up, then 10 frames down.
constexpr int kBlinkFrames = 20;

Vec2 at(int x, int y) {
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Expects zero or more: the cast to unsigned would turn -1 into 4294967295.
std::string amount(int value) {
  return records::CommaPrint(static_cast<std::uint32_t>(value));
}

}  // namespace

// ---- Creation -------------------------------------------------------------------------------

bool MachineScene::init() {
  if (!engine::Director::current()) {
    engine::logError("%s: no director", variant().name);
    return false;
  }
  setTouchEnabled(true);
  schedule([this](float dt) { OnTimer(dt); });
  // Seeds lrand48 for this screen; without it the strip's start, the launch tick and the bursts
  // would follow the same sequence in each run.
  srand48(static_cast<long>(now()));

  // The record must be read before setUp and loadCoinBox, which work from its figures.
  recordSync.readAtCreation(files(), MyInfo);
  setUp();

  // Init comes before the random start and loadCoinBox, so that these values are set on a prepared
  // box and stay. The scroll is a multiple of 80 from 0 to 15 * 80 = 1200, and the launch tick
  // lies in 0..89.
  box.Init();
  box.stripScroll = 80 * static_cast<int>(lrand48() % 16);
  box.launchTick = static_cast<int>(lrand48() % 90);
  loadCoinBox();

  takeUpMachine();
  // Comes after takeUpMachine, so the strips are built for the symbol type the core holds once the
  // machine has been taken up.
  ReelStripInit(slot().bets().symbolType);
  enterPlay();

  buildMenu();
  lineAmounts = std::make_shared<machine::LineAmounts>();
  addChild(lineAmounts, machine::LineAmounts::kZ);

  // Without services the screen still opens, only without sound.
  const bool services = app::hasServices();
  if (MyInfo.musicOn && services) app::services().audio.playMusic(variant().music, true);
  if (variant().stopsEffectsOnEntry && services) app::services().audio.stopAllEffects();
  return true;
}

void MachineScene::ReelStripInit(int symbolType) {
  // An unknown machine plays with machine 1's symbols (the core's choice for it).
  multiplierStrip.init();
  // The result of the landing strip's init above is not needed: a failed strip is left out at
  // drawing, and the reels are set up either way.
  strips.init(machine::machineInfo(symbolType));
}

// Builds the menu from the variant's button table. The actions are pointers to member functions,
// and calling a virtual one through this reaches the override, so an entry naming
// MachineScene::menuBuyCallback runs CasinoSlot's version there. Keys are matched by comparing
// these pointers, so a button with a different action gets no key.
void MachineScene::buildMenu() {
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  for (const Button& b : variant().buttons) {
    // The menu is this layer's child: the callbacks never outlive the layer.
    auto item = engine::MenuItemImage::create(
        b.normal, b.pressed,
        [this, action = b.action](engine::MenuItemImage&) { (this->*action)(); });
    // The table gives lower left corners, so the anchor must match them.
    item->setAnchorPoint(kLowerLeft);
    item->setPosition(at(b.x, b.y));
    // A desktop player's keys press the same buttons: Space and Enter spin, the arrows set the
    // stake (left and right the lines, up and down the bet).
    using engine::Key;
    if (b.action == &MachineScene::menuSpinCallback) item->answerKey(Key::Action);
    if (b.action == &MachineScene::menuLineCallback) {
      item->answerKey(Key::Left);
      item->answerKey(Key::Right);
    }
    if (b.action == &MachineScene::menuBetCallback) {
      item->answerKey(Key::Up);
      item->answerKey(Key::Down);
    }
    items.push_back(std::move(item));
  }
  menu = engine::Menu::create(std::move(items));
  // With the menu at the origin, the items' positions are the layer's own coordinates.
  menu->setPosition(0, 0);
  addChild(menu, 2);
}

// ---- Timer ----------------------------------------------------------------------------------

void MachineScene::OnTimer(float dt) {
  if (leaving_) return;
  // The core may call back into this screen during its step and start a scene change, which is why
  // leaving_ is tested again afterwards.
  const machine::TimerStep step = slot().OnTimer(dt);
  // A spin that ended in a hand-over has saved the record for the next screen: the box must not
  // launch a coin that no save holds.
  if (leaving_) return;
  if (step.coinBoxStep) box.CoinTimer();
  // The frame's hook runs last, after the box has moved, so a save made there, such as
  // CasinoSlot's periodic one, holds the coins as they are now.
  onFrame(dt, step);
}

// ---- Buttons --------------------------------------------------------------------------------

void MachineScene::menuLineCallback() {
  // The three stake buttons share this guard. Only a variant with notEnoughStopsControls blocks
  // them under the not-enough popup; with the flag false, as in free play, the press goes on to
  // the core.
  if (!(variant().notEnoughStopsControls && notEnoughPopupOpen())) slot().menuLineCallback();
}

void MachineScene::menuBetCallback() {
  if (!(variant().notEnoughStopsControls && notEnoughPopupOpen())) slot().menuBetCallback();
}

void MachineScene::menuMaxBetCallback() {
  if (!(variant().notEnoughStopsControls && notEnoughPopupOpen())) slot().menuMaxBetCallback();
}

void MachineScene::menuPayTableCallback() {
  if (variant().notEnoughStopsControls && notEnoughPopupOpen()) return;
  // The shop closes even when the leave question then keeps the pay table from opening; in that
  // case there is no toggle and no sound.
  buyPopupOpen = false;
  if (lobbyPopupOpen) return;
  payTableOpen = !payTableOpen;
  play("btnone.mp3");
}

// ---- Listener -------------------------------------------------------------------------------

int MachineScene::playEffect(machine::Effect effect) {
  // Returns 0 as the handle when nothing is played.
  if (leaving_ || !app::hasServices()) return 0;
  return app::services().audio.playEffect(machine::effectFile(effect));
}

void MachineScene::stopEffect(int handle) {
  // Leaving_ is not tested here, unlike in playEffect: leave() sets that flag first and stops the
  // reel sound afterwards.
  if (app::hasServices()) app::services().audio.stopEffect(handle);
}

// ---- Drawing --------------------------------------------------------------------------------

void MachineScene::draw(engine::Canvas& canvas) {
  // Comes before any drawing, so a purchase shows in the panel's figures in this same frame.
  readBackPurchase();
  drawSea(canvas);

  // Within each state the calls run from back to front, so their order decides what covers what.
  // Ready and Spinning show the blue lights, the other states the running ones.
  switch (slotState()) {
    case SlotState::Ready:
    case SlotState::Spinning:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      drawLeonBlue(canvas);
      drawOverMachine(canvas);
      break;
    case SlotState::Stopped:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      drawLeon(canvas);
      drawCoinAnimation(canvas);
      drawOverMachine(canvas);
      drawResult(canvas);
      break;
    case SlotState::ShowingWins:
      drawReady(canvas);
      drawSpin(canvas);
      // Drawn right after the reels and before the coin box, so the lines lie over the symbols but
      // under the layers that follow.
      drawEventSymbol(canvas);
      drawCoinBox(canvas);
      drawDouble(canvas);
      drawLeon(canvas);
      drawOverMachine(canvas);
      break;
    case SlotState::OutOfPlay:
      drawReady(canvas);
      drawSpin(canvas);
      drawCoinBox(canvas);
      drawLeon(canvas);
      drawOverMachine(canvas);
      drawOutOfPlay(canvas);
      break;
  }

  if (box.spins <= 0) drawSpinWarnning(canvas);
  if (slot().showFreeGame()) {
    drawFreeGame(canvas);
    // Cleared after drawing, so the notice is still seen in the first frame drawn while spinning
    // and is gone from the next one.
    if (slotState() == SlotState::Spinning) slot().clearFreeGameNotice();
  }
  // Popups come after the machine's layers and the notices, and the two shops last, so an open
  // shop lies over the pay table and the leave question.
  if (lobbyPopupOpen) drawLobbyReturn(canvas);
  if (payTableOpen) drawPayTable(canvas);
  drawOverPopups(canvas);
  if (buyPopupOpen) drawMenuBuy(canvas);
  if (notEnoughPopupOpen()) drawBuy(canvas);
}

void MachineScene::readBackPurchase() {
  // exchange reads and clears the flag in one step, so a purchase reported just afterwards sets it
  // again and is picked up next frame. Leaving_ is tested first, so a screen on its way out does
  // not use up the signal.
  if (leaving_ || g_iInAppPurchasesDone.exchange(0) == 0) return;
  // The read-back updates the record; takeInPurchase passes the gain on, so that a subclass can
  // bring the box into line. Without a gain nothing changes.
  if (const auto gain = recordSync.readBack(files(), MyInfo)) takeInPurchase(*gain);
}

void MachineScene::drawSea(engine::Canvas& canvas) {
  machine::drawSea(canvas, seaCount, slot().takeSeaAdvance(), variant().seaLastPicture);
}

// Bets and money come from the core, but spins, free spins and coins from the box, which holds the
// live counts.
void MachineScene::drawReady(engine::Canvas& canvas) {
  const machine::SlotMachine& core = slot();
  machine::drawPanel(canvas,
                     {.autoSpin = core.switches().autoSpin != 0,
                      .symbolType = core.bets().symbolType,
                      .lineCount = core.bets().lineCount,
                      .betPerLine = core.betPerLine(),
                      .totalBet = core.totalBet(),
                      .win = core.wallet().winGold,
                      .balance = core.wallet().gold,
                      .spins = box.spins,
                      .freeSpins = box.boxFreeSpins,
                      .coins = box.coinStock},
                     variant().panel);
}

void MachineScene::drawSpin(engine::Canvas& canvas) {
  std::array<int, machine::kReels> positions{};
  for (int reel = 0; reel < machine::kReels; ++reel) {
    positions[static_cast<std::size_t>(reel)] = slot().reelPos(reel);
  }
  machine::drawSpin(canvas, strips, positions);
}

void MachineScene::drawCoinBox(engine::Canvas& canvas) {
  machine::drawCoinBox(canvas, box, multiplierStrip);
}

void MachineScene::drawLeonBlue(engine::Canvas& canvas) {
  machine::drawLeonBlue(canvas);
}

void MachineScene::drawLeon(engine::Canvas& canvas) {
  machine::drawLeon(canvas, neonFrame);
}

void MachineScene::drawCoinAnimation(engine::Canvas& canvas) {
  machine::drawCoinAnimation(canvas, *slot().rules().coinShower, slot().wallet().winGold);
}

void MachineScene::drawResult(engine::Canvas& canvas) {
  machine::SlotMachine& core = slot();
  // Grows the scales one step per drawn frame, before they are read below, so the badge swells
  // while the result is shown.
  core.growWinScales();
  switch (machine::winBadge(core.wallet().winGold)) {
    case machine::WinBadge::BigWin:
      canvas.sprite("bigwin.png", {350, 400}, engine::kAnchorCenter,
                    {.scale = {core.bigWinScale(), core.bigWinScale()}});
      break;
    case machine::WinBadge::SuperWin:
      canvas.sprite("superwin.png", {350, 400}, engine::kAnchorCenter,
                    {.scale = {core.superWinScale(), core.superWinScale()}});
      break;
    case machine::WinBadge::None:
      break;
  }
}

void MachineScene::drawEventSymbol(engine::Canvas& canvas) {
  machine::SlotMachine& core = slot();
  // Must come before shownLine(), because the step may move the presentation on to another line.
  const bool lineComesUp = core.stepLinePresentation();
  const int line = core.shownLine();
  if (line < 1 || line >= static_cast<int>(machine::PayLines.size())) return;
  const machine::LineResult& result = core.lineResults()[static_cast<std::size_t>(line)];
  const machine::LineCells& cells = machine::BattlePayTables[static_cast<std::size_t>(line)];
  // Held to the number of reels, since the cells and amountsAt have no more entries than that.
  const int count = std::min<int>(result.count, machine::kReels);
  if (result.win > 0) drawPayLines(canvas, line);

  const std::string win = amount(result.win);
  const engine::Color3B colour = machine::payLineColour(line);
  std::array<Vec2, machine::kReels> amountsAt{};
  bool burst = false;
  for (int i = 0; i < count; ++i) {
    const machine::ScreenPoint centre = machine::cellCentre(cells[static_cast<std::size_t>(i)]);
    // Bursts start only in the frame in which a winning line comes up; otherwise each frame of its
    // display would add new ones.
    if (result.win > 0 && lineComesUp) {
      drawParticle(static_cast<float>(centre.x), static_cast<float>(centre.y));
      burst = true;
    }
    // Each amount sits 15 pixels above its cell's centre: a centre at y 400 gives 415.
    amountsAt[static_cast<std::size_t>(i)] = at(centre.x, centre.y + 15);
  }
  // Covers only the entries filled above; the rest of the array is still (0, 0) and would put
  // amounts in the screen's corner.
  const std::span<const Vec2> points(amountsAt.data(), static_cast<std::size_t>(count));
  if (slot().showFreeGame()) {
    // The free-game notice, drawn after the lines, lies over the top row: the amounts keep
    // their place under it.
    for (const Vec2 p : points) {
      canvas.bmLabel("arial.fnt", win, p, engine::kAnchorCenter, colour, 1.f, kFigureBox);
    }
  } else if (lineAmounts) {
    lineAmounts->show(win, colour, points, kFigureBox);
  }
  // One sound for the whole line, however many cells burst.
  if (burst) play("firework_one.mp3");
}

void MachineScene::drawDouble(engine::Canvas& canvas) {
  if (!slot().canDouble()) return;
  // Brings a counter outside 0..19 back to the start of a blink.
  if (doubleBlink < 0 || doubleBlink >= kBlinkFrames) doubleBlink = 0;
  canvas.sprite(doubleBlink < kBlinkFrames / 2 ? "double_up.png" : "double_down.png", {315, 90},
                kLowerLeft);
  // The counter runs 0 to 19 and returns to 0. It moves only while doubling is offered, so the
  // blink pauses otherwise.
  doubleBlink = doubleBlink + 1 >= kBlinkFrames ? 0 : doubleBlink + 1;
}

void MachineScene::drawSpinWarnning(engine::Canvas& canvas) {
  machine::drawSpinWarnning(canvas);
}

void MachineScene::drawFreeGame(engine::Canvas& canvas) {
  machine::drawFreeGame(canvas);
}

void MachineScene::drawLobbyReturn(engine::Canvas& canvas) {
  machine::drawLobbyReturn(canvas);
}

void MachineScene::drawPayTable(engine::Canvas& canvas) {
  const machine::SlotMachine& core = slot();
  // The longer overload also takes the lines and bet in play, from which the return to player is
  // looked up.
  if (variant().payTableShowsReturn) {
    machine::drawPayTable(canvas, core.machine(), payTablePage, core.playedLines(),
                          core.bets().betIndex);
  } else {
    machine::drawPayTable(canvas, core.machine(), payTablePage);
  }
}

void MachineScene::drawMenuBuy(engine::Canvas& canvas) {
  machine::drawMenuBuy(canvas);
}

void MachineScene::drawBuy(engine::Canvas& canvas) {
  machine::drawBuy(canvas);
}

void MachineScene::drawPayLines(engine::Canvas& canvas, int line) {
  machine::drawPayLines(canvas, line);
}

void MachineScene::drawParticle(float x, float y) {
  // The last argument is a random number from 0 to 3.
  bursts.add(*this, {x, y}, static_cast<int>(lrand48() % 4));
}

// ---- Touches --------------------------------------------------------------------------------

namespace {

// The machine's own areas, open intervals (x from, y from, width, height).
constexpr Rect kDoubleArea{315, 90, 159, 100};      // 315..474 x 90..190
constexpr Rect kAutoSpinArea{215, 0, 100, 55};      // 215..315 x 0..55
constexpr Rect kOutOfPlayArea{565, 1050, 50, 95};   // 565..615 x 1050..1145
constexpr Rect kLeaveYesArea{260, 800, 248, 70};    // 260..508 x 800..870
constexpr Rect kLeaveCloseArea{625, 1150, 50, 45};  // 625..675 x 1150..1195
constexpr Rect kPayTableArea{0, 730, 720, 455};     // 0..720 x 730..1185

void logTouch(Vec2 p) {
  engine::logTrace("%f,%f", static_cast<double>(p.x), static_cast<double>(p.y));
}

}  // namespace

void MachineScene::onTouchBegan(const engine::Touch& touch) {
  logTouch(touch.location);
  // Touches that begin go only to the variant's own table, which is empty in free play; the
  // machine's areas act when the touch ends.
  if (!leaving_) handle(variant().touchesBegan, touch.location);
}

void MachineScene::onTouchMoved(const engine::Touch& touch) {
  logTouch(touch.location);
}

void MachineScene::onTouchEnded(const engine::Touch& touch) {
  // The order matters because areas overlap. Out of play with the pay table open, a touch at (590,
  // 1100) lies in both kOutOfPlayArea and kPayTableArea; the earlier entry wins, so the player
  // leaves instead of turning the page.
  static constexpr TouchArea kMachineTouches[] = {
      {When::CanDouble, kDoubleArea, &MachineScene::leaveForDouble},
      {When::Always, kAutoSpinArea, &MachineScene::toggleAutoSpin},
      {When::OutOfPlay, kOutOfPlayArea, &MachineScene::leaveOutOfPlay},
      {When::LeaveQuestion, kLeaveYesArea, &MachineScene::confirmLeave},
      {When::LeaveQuestion, kLeaveCloseArea, &MachineScene::dismissLeaveQuestion},
      {When::PayTable, kPayTableArea, &MachineScene::nextPayTablePage},
  };
  const Vec2 p = touch.location;
  logTouch(p);
  if (leaving_ || !takesTouches()) return;
  // The popup areas are tried only when no machine area took the touch, so one touch causes at
  // most one action.
  if (!handle(kMachineTouches, p)) handle(variant().popupTouches, p);
}

// Runs the action of the first area whose condition holds and which contains the point, edges
// excluded. True means an action was called, even if that action then decided to do nothing.
bool MachineScene::handle(std::span<const TouchArea> areas, Vec2 point) {
  for (const TouchArea& a : areas) {
    if (holds(a.when) && a.area.containsStrict(point)) {
      // Stored before the call because actions take no arguments; buyPack reads its row from here.
      touchPoint_ = point;
      (this->*a.action)();
      return true;
    }
  }
  return false;
}

// Answers from the current state at the moment of the touch, so an area acts only while its button
// or popup is in play.
bool MachineScene::holds(When when) const {
  switch (when) {
    case When::Always:
      return true;
    case When::CanDouble:
      return slot().canDouble();
    case When::OutOfPlay:
      return slotState() == SlotState::OutOfPlay;
    case When::LeaveQuestion:
      return lobbyPopupOpen;
    case When::PayTable:
      return payTableOpen;
    case When::Shop:
      return buyPopupOpen;
    case When::NotEnough:
      return notEnoughPopupOpen();
    case When::AnyShop:
      return buyPopupOpen || notEnoughPopupOpen();
  }
  // Reached only by a value outside the enum; such an area does not act.
  return false;
}

void MachineScene::toggleAutoSpin() {
  slot().toggleAutoSpin();
}

void MachineScene::dismissLeaveQuestion() {
  lobbyPopupOpen = false;
  saveRecord();
  play(variant().leaveQuestionClose);
}

void MachineScene::nextPayTablePage() {
  // Steps through the pages and wraps from the last to 0. In C++ the remainder of a negative
  // number is zero or negative, so a negative page could stay negative; the next line turns it
  // into 0.
  payTablePage = (payTablePage + 1) % machine::kPayTablePages;
  if (payTablePage < 0) payTablePage = 0;
  saveRecord();
  play("btnone.mp3");
}

void MachineScene::closeShop() {
  buyPopupOpen = false;
  saveRecord();
  play("btnone.mp3");
}

void MachineScene::closeNotEnough() {
  // This popup's flag belongs to the core, so it is closed there and not by a member of the
  // screen.
  slot().setNotEnoughPopupOpen(false);
  saveRecord();
  play("btnone.mp3");
}

void MachineScene::buyPack() {
  // Saved before the purchase starts, because the store adds its gold and coins to the file: they
  // must land on the figures of the play so far. A touch that hits no row still saves, but buys
  // nothing.
  savePlayerRecord();
  const std::optional<int> row = machine::shopRowAt(touchPoint_);
  if (!row) return;
  engine::log("tempPosY=%d", *row);
  app::startPackPurchase(*row);
}

// ---- Leaving --------------------------------------------------------------------------------

bool MachineScene::leave(const app::SceneChange& change) {
  // A refused change alters nothing here: the screen plays on and its sound continues.
  if (!app::changeScene(change)) return false;
  // Set after changeScene, not before: CasinoSlot's savePlayerRecord does nothing once the flag is
  // set, so a save run during the change would be lost.
  leaving_ = true;
  slot().stopReelSound();
  return true;
}

// The save travels with the scene change as a function, so a caller need not save first. The sound
// may be null, as when CasinoSlot leaves past an open popup.
void MachineScene::leaveForLobby(const char* sound) {
  leave({variant().lobby, kLeaveFade, sound, MyInfo.effectOn != 0, [this] { saveRecord(); }});
}

// The caller supplies the save, so it can differ for each game that takes over. False means the
// change was refused and this screen goes on.
bool MachineScene::handOver(app::SceneId to, std::function<void()> saves) {
  return leave({to, kLeaveFade, "btndouble.mp3", MyInfo.effectOn != 0, std::move(saves)});
}

// ---- Records and helpers --------------------------------------------------------------------

void MachineScene::savePlayerRecord() {
  // Saving can find a purchase added to the file in the meantime; its gain is returned and passed
  // on, so that the box follows the record. CasinoSlot copies the box into the record before it
  // calls this.
  takeInPurchase(recordSync.save(files(), MyInfo));
}

records::FileOperation MachineScene::files() const {
  // Built anew for each use from the current data directory, so no file object is kept between
  // saves.
  return records::FileOperation(dataDir());
}

std::string MachineScene::dataDir() const {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

double MachineScene::now() const {
  engine::Director* director = engine::Director::current();
  return director ? director->clock().now() : 0.0;
}

void MachineScene::play(const char* file) const {
  // The screen's own sounds obey the player's effect switch here. The core's sounds go through
  // playEffect, which does not test that switch.
  app::playEffect(MyInfo.effectOn != 0, file);
}

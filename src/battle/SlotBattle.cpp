#include "battle/SlotBattle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Globals.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "battle/logic/BattleClock.h"
#include "battle/logic/BattleClose.h"
#include "battle/logic/BattleOpening.h"
#include "battle/logic/BattleSetup.h"
#include "battle/logic/LiveStanding.h"
#include "engine/Canvas.h"
#include "engine/MessageBox.h"
#include "engine/io/Log.h"
#include "machine/ShopPopup.h"
#include "protocol/GameReplies.h"
#include "protocol/GameRequests.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"

namespace {

using engine::Vec2;
using machine::SlotState;

constexpr Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Color3B kGold{255, 200, 0};
constexpr engine::TextBox kFigureBox{40.f, 0.f, engine::TextAlign::Left};
constexpr float kStandingFontSize = 25.f;

// The battle machine's sea wraps earlier than the free-play one.
constexpr int kBattleSeaLastPicture = 215;

// The not-enough shop's leave spot, an open interval like every touch area.
constexpr engine::Rect kNotEnoughLeaveArea{657, 1230, 53, 50};  // 657..710 x 1230..1280

using battle::BattleFigures;
using records::Account;
using records::Cause;

// The battle being opened on the game server. It outlives each machine screen: the answer may
// come while a bonus game is on screen, and the machine that comes back takes it from here.
battle::BattleOpening opening;

constexpr std::string_view kNotOpenedTitle = "Battle";
constexpr std::string_view kNotOpenedMessage =
    "The battle could not be opened on the game server. Your buy-in has been given back.";

// Brings the record's figures to `to`, each change journaled: at a set-up as the new battle's
// start, otherwise as what play since the last write made of them.
void writeFigures(records::_Battletag& record, const BattleFigures& to, bool setUp,
                  std::string_view detail) {
  namespace ledger = records::ledger;
  // The cause depends on setUp so that the journal can tell a battle's starting figures from what
  // play added or used up.
  ledger::set(record.gold, Account::BattleScore, to.score, setUp ? Cause::Start : Cause::Win,
              detail);
  ledger::set(record.battleCoin, Account::BattleCoins, to.coins,
              setUp ? Cause::Start : Cause::CoinDrop, detail);
  ledger::set(record.battleSpins, Account::BattleSpinCredits, to.spins,
              setUp ? Cause::Start : Cause::CoinBox, detail);
  ledger::set(record.freeSpins, Account::BattleFreeSpins, to.freeSpins,
              setUp ? Cause::Start : Cause::FreeSpin, detail);
  ledger::set(record.battleWinGold, Account::BattleWinGold, to.winGold,
              setUp ? Cause::Start : Cause::Win, detail);
}

Vec2 at(float x, float y) {
  return {x, y};
}

}  // namespace

std::shared_ptr<engine::Scene> SlotBattle::scene() {
  return engine::createScene<SlotBattle>();
}

std::shared_ptr<SlotBattle> SlotBattle::create() {
  return engine::create<SlotBattle>();
}

const MachineScene::Variant& SlotBattle::variant() const {
  static constexpr Button kButtons[] = {
      {"main_paytable_up.png", "main_paytable_down.png", 115, 630,
       &MachineScene::menuPayTableCallback},
      {"main_lobbuy_up.png", "main_lobbuy_down.png", 5, 645, &MachineScene::menuLobbyCallback},
      {"main_maxbet_up.png", "main_maxbet_down.png", 210, 65, &MachineScene::menuMaxBetCallback},
      {"main_spin_up.png", "main_spin_down.png", 320, 7, &MachineScene::menuSpinCallback},
      {"main_line_up.png", "main_line_down.png", 460, 7, &MachineScene::menuLineCallback},
      {"main_bet_up.png", "main_bet_down.png", 568, 7, &MachineScene::menuBetCallback},
  };
  // The not-enough shop acts on a touch's beginning: a pack, or straight back to the lobby.
  static constexpr TouchArea kUnpaidTouches[] = {
      {When::NotEnough, machine::kShopRowsArea, &SlotBattle::buyPack},
      {When::NotEnough, kNotEnoughLeaveArea, &SlotBattle::leaveShop},
  };
  static constexpr Variant kBattle{
      .name = "SlotBattle",
      .buttons = kButtons,
      .popupTouches = {},
      .touchesBegan = kUnpaidTouches,
      .seaLastPicture = kBattleSeaLastPicture,
      .panel = {.freeSpinNotice = false, .freeSpinCountScale = 1.2f},
      .payTableShowsReturn = false,
      .notEnoughStopsControls = true,
      .leaveQuestionClose = "btndouble.mp3",
      .music = "battleLobby.mp3",
      .stopsEffectsOnEntry = false,
      .lobby = app::SceneId::BattleMode,
  };
  return kBattle;
}

// ---- Creation -------------------------------------------------------------------------------

void SlotBattle::setUp() {
  files().readBattleFile(BattleInfo);

  IndexSelect();

  // A paid battle kept before the server opened it (the game stopped just after its start) is
  // opened from here, as at its set-up: the server gives the same set-up back its seat.
  if (BattleInfo.Battle && BattleInfo.status == static_cast<int>(protocol::BattleStatus::Open) &&
      BattleInfo.buyIn > 0 && !opening.concerns(BattleInfo)) {
    opening.begin(BattleInfo);
  }

  endTime = now() + battle::kBattleSeconds;
  // A battle set up here ends at the second its record names, so the record written at each
  // hand-over keeps naming the same battle.
  if (opening.concerns(BattleInfo) && !BattleInfo.Battle) endTime = BattleInfo.userStartTime;
  battleGold = 0;
  lastWin = 0;
  totalBet = 0;
  lineCount = BattleInfo.lineCount;
  betIndex = BattleInfo.Bet;
}

void SlotBattle::IndexSelect() {
  if (const std::optional<battle::BattleSetup> setup = battle::battleSetup(g_IndexCount)) {
    char detail[32];
    std::snprintf(detail, sizeof detail, "battle %d", g_IndexCount);
    records::_Battletag fresh = battle::newBattleRecord(*setup, MyInfo, now());
    // The battle's own coin stock is in its record from the start, so every later change of it
    // is play.
    fresh.battleCoin = battle::kBattleCoinStock;
    writeFigures(BattleInfo, {0, fresh.battleCoin, 0, 0, 0}, true, detail);
    BattleInfo = fresh;
    if (MyInfo.gold < setup->buyIn) {
      // The new battle replaces any earlier one on file, also when the buy-in fails.
      saveBattleRecord();
      engine::log("battle: gold %d below the buy-in %d", MyInfo.gold, setup->buyIn);
      slot_.setNotEnoughPopupOpen(true);
      return;
    }
    // The record carries the buy-in from here on: a battle closed without any bonus game needs
    // it in its history entry as much as one that handed over.
    BattleInfo.buyIn = setup->buyIn;
    opening.begin(BattleInfo);
    // On file the battle is kept, as the game's end keeps it, before the gold leaves the player's
    // file: a game killed from here on finds a battle the next start resumes (opening it again)
    // or gives back, never a bare set-up that would be written over with its buy-in.
    saveKeptSetUp();
    records::ledger::change(MyInfo.gold, Account::Gold, -static_cast<std::int64_t>(setup->buyIn),
                            Cause::BuyIn, detail);
    savePlayerRecord();
    play("btndouble.mp3");
  }
  g_IndexCount = 0;
  engine::log("battle->MyInfo.Gold=%d", MyInfo.gold);
}

void SlotBattle::loadCoinBox() {
  box.coinStock = battle::kBattleCoinStock;
}

void SlotBattle::takeUpMachine() {
  restoreFromBonusGame();
  slot_.selectMachine();
}

void SlotBattle::restoreFromBonusGame() {
  if (!BattleInfo.Battle) return;
  box.spins = std::max(BattleInfo.battleSpins, 0);
  box.boxFreeSpins = std::max(BattleInfo.freeSpins, 0);
  box.coinStock = std::max(BattleInfo.battleCoin, 0);
  battleGold = BattleInfo.gold;
  endTime = BattleInfo.userStartTime;
  // The machine has the battle again. The file stays as the hand-over left it until the first
  // frame keeps the machine there.
  BattleInfo.Battle = 0;
}

void SlotBattle::enterPlay() {
  totalBet = slot_.totalBet();

  // Without the auto-spin first: the battle request goes out before the first spin.
  const std::uint8_t autoSpin = BattleInfo.autoSpin;
  BattleInfo.autoSpin = 0;
  slot_.enterPlay();
  BattleInfo.autoSpin = autoSpin;

  if (!notEnoughPopupOpen()) {
    // An identifier that came while a bonus game had the battle goes out with this request.
    adoptIdentifier();
    getClicked(BattleInfo.status);
    engine::log("status=%d ", BattleInfo.status);
  }
  rankingVisible = true;
  if (BattleInfo.autoSpin) menuSpinCallback();
}

// ---- Timer ----------------------------------------------------------------------------------

void SlotBattle::onFrame(float dt, const machine::TimerStep& /*step*/) {
  if (dt >= 4.f) {  // a pause of more than 3 whole seconds
    rankingVisible = true;
    BattleInfo.status = static_cast<int>(protocol::BattleStatus::Score);
  }
  serviceOpening();
  keepTimer_ -= dt;
  if (onScreen() && keepTimer_ <= 0.f) {
    keepTimer_ = kKeepSeconds;
    keepOnFile();
  }
}

void SlotBattle::keepOnFile() {
  const BattleFigures figures{battleGold, box.coinStock, box.spins, box.boxFreeSpins, lastWin};
  if (kept_ && *kept_ == figures && records::fieldText(BattleInfo.uniqueID) == keptId_) return;
  // The record on file is what the game's end would leave; the machine plays on with its own
  // flags (status, the hand-over mark, the bet and end time as it holds them).
  const records::_Battletag playing = BattleInfo;
  writeHandOver(true, "in play");
  // Without its identifier the battle resumes by opening it again, which gives it back.
  if (records::fieldText(BattleInfo.uniqueID).empty()) {
    BattleInfo.status = static_cast<int>(protocol::BattleStatus::Open);
  }
  saveBattleRecord();
  BattleInfo.Battle = playing.Battle;
  BattleInfo.status = playing.status;
  BattleInfo.userStartTime = playing.userStartTime;
  BattleInfo.Bet = playing.Bet;
  kept_ = figures;
  keptId_ = records::fieldText(BattleInfo.uniqueID);
}

// True while this machine still owns the battle. Each flag marks a way of giving it up: buy-in not
// covered, closed, handed to a bonus game, refunded, or kept when the game ends. Code that runs
// late, such as a timer tick or a server reply, asks this before it changes the record.
bool SlotBattle::onScreen() const {
  return !notEnoughPopupOpen() && !closing && !handedOver && !refunded && !keptForNextStart;
}

void SlotBattle::serviceOpening() {
  if (!onScreen()) return;
  adoptIdentifier();
  switch (opening.next(BattleInfo, now())) {
    case battle::BattleOpening::Next::Send:
      getClicked(static_cast<int>(protocol::BattleStatus::Open));
      break;
    case battle::BattleOpening::Next::GiveUp:
      engine::logWarning("battle: the battle could not be opened in %d attempts",
                         battle::BattleOpening::kMostAttempts);
      refundBuyIn();
      slot_.goOutOfPlay();
      break;
    case battle::BattleOpening::Next::Nothing:
      break;
  }
}

// Copies the server's identifier into the record once. It does nothing when the record already has
// one or when the pending opening belongs to another battle, so callers may use it freely before
// any step that needs the identifier.
void SlotBattle::adoptIdentifier() {
  if (!records::fieldText(BattleInfo.uniqueID).empty() || !opening.concerns(BattleInfo)) return;
  if (const std::optional<std::string>& id = opening.identifier()) {
    records::setFieldText(BattleInfo.uniqueID, *id);
    engine::log("battle: identifier %s taken into the battle record", id->c_str());
  }
}

void SlotBattle::refundBuyIn() {
  opening.gaveUp();
  refunded = true;
  if (BattleInfo.buyIn > 0) {
    records::ledger::change(MyInfo.gold, Account::Gold, BattleInfo.buyIn, Cause::Refund,
                            "battle not opened on the server");
    BattleInfo.buyIn = 0;
    savePlayerRecord();
  }
  BattleInfo.status = static_cast<int>(protocol::BattleStatus::Close);
  saveBattleRecord();
  // An attempt may have seated the player with its answer lost on the way: that seat, named by
  // the end time, is closed too, so the server holds no seat the player paid nothing for.
  closeSeat(BattleInfo);
  engine::showMessageBox(kNotOpenedMessage, kNotOpenedTitle);
}

void SlotBattle::closeSeat(const records::_Battletag& battle) {
  if (!app::hasServices()) return;
  const app::Services& services = app::services();
  records::_Battletag given = battle;
  given.gold = 0;  // given back: the seat plays for nothing
  protocol::sendGameRequest(services.http,
                            protocol::endGameUrl(services.settings.serverUrl, given),
                            services.playerKey, nullptr, [](const engine::HttpResponse& r) {
                              if (protocol::replyOutcome(r) != protocol::ReplyOutcome::Taken) {
                                engine::logWarning(
                                    "battle: the seat of a battle given back was not closed "
                                    "(HTTP %ld)",
                                    r.statusCode);
                              }
                            });
}

// ---- Buttons --------------------------------------------------------------------------------

void SlotBattle::menuLobbyCallback() {
  if (notEnoughPopupOpen()) {
    leaveForLobby(nullptr);
    return;
  }
  payTableOpen = false;
  lobbyPopupOpen = true;
  BattleInfo.autoSpin = 0;
  play("btnone.mp3");
}

void SlotBattle::menuBonusCallback() {
  if (!onScreen()) return;
  handedOver = true;
  slot_.stopReelSound();
  writeHandOver(true, "hand-over");
  // Saved before the change's sound, unlike the double-up hand-over.
  saveBattleRecord();
  handOver(app::SceneId::MiniGameTreasureBattle, {});
}

void SlotBattle::writeHandOver(bool storeBet, std::string_view detail) {
  adoptIdentifier();
  // Free spins left come back after the bonus game.
  writeFigures(BattleInfo, {battleGold, box.coinStock, box.spins, box.boxFreeSpins, lastWin}, false,
               detail);
  BattleInfo.userStartTime = battle::recordTime(endTime);
  if (storeBet) BattleInfo.Bet = betIndex;
  BattleInfo.Battle = 1;
  BattleInfo.status = static_cast<int>(protocol::BattleStatus::Score);
}

// ---- Server ---------------------------------------------------------------------------------

void SlotBattle::getClicked(int status) {
  if (!app::hasServices()) return;
  const app::Services& services = app::services();
  auto url = protocol::battleRequestUrl(services.settings.serverUrl, BattleInfo, MyInfo, status);
  if (!url) return;
  const bool opens = status == static_cast<int>(protocol::BattleStatus::Open);
  if (opens && opening.concerns(BattleInfo)) opening.sent(now());
  // The reply is read as an answer to this request, and an open-battle answer is kept for this
  // battle, whatever the machine has done meanwhile.
  protocol::sendGameRequest(
      services.http, std::move(*url), services.playerKey, shared_from_this(),
      [this, opens, status, sentFor = BattleInfo](const engine::HttpResponse& r) {
        if (opens) {
          const std::optional<std::string> id = protocol::openedBattleId(&r);
          opening.answered(sentFor, id, now());
          if (id && opening.concerns(sentFor) && opening.givenUp()) {
            // The battle was closed and given back while this answer was on its way: the seat
            // it names is closed at once.
            engine::log("battle: a late opening answer seats a battle given back; closing it");
            records::_Battletag seated = sentFor;
            records::setFieldText(seated.uniqueID, *id);
            closeSeat(seated);
            return;
          }
          if (onScreen()) adoptIdentifier();
          return;
        }
        onGetFinished(&r, status);
      });
}

void SlotBattle::onGetFinished(const engine::HttpResponse* response, int sentStatus) {
  protocol::onBattleReply(response, sentStatus, BattleInfo, liveRanking);
}

// ---- Drawing --------------------------------------------------------------------------------

void SlotBattle::drawReady(engine::Canvas& canvas) {
  totalBet = slot_.totalBet();
  MachineScene::drawReady(canvas);
}

void SlotBattle::drawOverPopups(engine::Canvas& canvas) {
  if (rankingVisible && BattleInfo.status != static_cast<int>(protocol::BattleStatus::Open)) {
    drawRankingInfo(canvas);
    // The standing slides over the end-of-battle popup's corner: its close button, the one way
    // on, stays on top.
    if (slotState() == SlotState::OutOfPlay) drawGreatJobClose(canvas);
  }
}

void SlotBattle::drawTime(engine::Canvas& canvas) {
  if (box.boxFreeSpins < 1) {
    canvas.sprite("time.png", {340, 655}, kLowerLeft);
  } else {
    canvas.bmLabel("yang.fnt", "Playing FreeSpin", {400, 675}, engine::kAnchorCenter, {0, 255, 255},
                   0.9f);
  }
  timeLeft = battle::timeLeft(endTime, now());
  if (timeLeft == 0) {
    if (slotState() != SlotState::OutOfPlay) engine::log("LastTime=%d", 0);
    slot_.goOutOfPlay();
    return;
  }
  const battle::ClockText clock = battle::clockText(timeLeft);
  canvas.bmLabel("arial.fnt", clock.minutes, {240, 650}, kLowerLeft, kYellow, 1.2f, kFigureBox);
  canvas.bmLabel("arial.fnt", clock.seconds, {293, 650}, kLowerLeft, kYellow, 1.2f, kFigureBox);
}

void SlotBattle::drawGreatJob(engine::Canvas& canvas) {
  canvas.sprite("greatjob.png", {350, 960});
  drawGreatJobClose(canvas);
}

void SlotBattle::drawGreatJobClose(engine::Canvas& canvas) {
  canvas.sprite("popup_closeup.png", {570, 1100});
}

void SlotBattle::drawRankingInfo(engine::Canvas& canvas) {
  const int place = battle::myPlace(liveRanking, BattleInfo);
  if (BattleInfo.maxPlayers == 10) engine::logTrace("MyRanking=%d", place);
  battle::standingBoxes(liveRanking, BattleInfo, panelSlide, standingBoxes_);
  for (const battle::StandingBox& b : standingBoxes_) {
    canvas.sprite("next_infobox.png", at(b.x, b.y), engine::kAnchorCenter, {.scale = {2.f, 2.f}});
    char text[16];
    std::snprintf(text, sizeof text, "%d", b.place);
    canvas.label("Arial", kStandingFontSize, text, at(b.x, b.y + 40));
    canvas.label("Arial", kStandingFontSize, b.score, at(b.x, b.y + 10), engine::kAnchorCenter,
                 kGold);
    const bool mine = b.nameStyle == battle::NameStyle::Mine;
    canvas.label("Arial", kStandingFontSize, b.name, at(b.x, b.y - 30), engine::kAnchorCenter,
                 mine ? engine::kWhite : kGold);
    if (!mine) {
      engine::logTrace(")RankingInfo.Player[%d].userName=%s", b.place - 1, b.name.c_str());
    }
  }
  battle::StandingSlide slide{panelSlide, panelTicks};
  slide.step();
  panelSlide = slide.panelSlide;
  panelTicks = slide.panelTicks;
}

// ---- Touches --------------------------------------------------------------------------------

bool SlotBattle::takesTouches() const {
  return !notEnoughPopupOpen() && !closing && !keptForNextStart;
}

void SlotBattle::confirmLeave() {
  lobbyPopupOpen = false;
  closeBattle();
}

void SlotBattle::applicationWillTerminate() {
  // Writes nothing unless the record holds something new, and takes in a purchase the store
  // credited to the file meanwhile.
  savePlayerRecord();
  if (!onScreen()) return;
  keptForNextStart = true;
  slot_.stopReelSound();
  if (battle::timeLeft(endTime, now()) == 0) {
    engine::log("battle: the game ends after the time; the close is left to the next start");
  } else {
    engine::log("battle: the game ends; the battle is kept for the next start");
  }
  writeHandOver(true, "game end");
  saveBattleRecord();
}

void SlotBattle::leaveForDouble() {
  handedOver = true;
  doubleBlink = 0;
  slot_.stopReelSound();
  handOver(app::SceneId::MiniGameBattle, [this] {
    writeHandOver(false, "hand-over");
    saveBattleRecord();
  });
}

void SlotBattle::closeBattle() {
  const bool givenBack = refunded;
  closing = true;
  // The clock may have run out while the reels moved: their sound does not follow the player out.
  slot_.stopReelSound();
  adoptIdentifier();
  if (!givenBack && records::fieldText(BattleInfo.uniqueID).empty()) {
    // Never opened on the server: no standing can ever name it, so it cannot pay a prize.
    engine::log("battle: closed without ever being opened on the server");
    refundBuyIn();
  }
  if (refunded) return leaveForLobby("btndouble.mp3");
  // The score played since the last hand-over counts too.
  records::ledger::set(BattleInfo.gold, Account::BattleScore, battleGold, Cause::Win, "close");
  BattleInfo.status = static_cast<int>(protocol::BattleStatus::Close);
  getClicked(BattleInfo.status);
  saveBattleRecord();

  if (BattleInfo.gold > 0) {
    const records::FileOperation files(dataDir());
    const records::ReadResult read = files.read(RankingInfoResult);
    if (read == records::ReadResult::Failed) {
      // Writing over a history that is there but unreadable would lose every battle in it.
      engine::logWarning(
          "SlotBattle: the battle history could not be read; it is not written over");
    } else {
      if (read == records::ReadResult::Missing) {
        engine::log("SlotBattle: no battle history yet, starting a new one");
      }
      battle::closeBattle(BattleInfo, RankingInfoResult);
      files.saveRankingInfoResultFile(RankingInfoResult);
    }
  }
  leaveForLobby("btndouble.mp3");
}

// ---- Helpers --------------------------------------------------------------------------------

void SlotBattle::saveBattleRecord() {
  records::FileOperation(dataDir()).saveBattleFile(BattleInfo);
}

void SlotBattle::saveKeptSetUp() {
  records::_Battletag kept = BattleInfo;
  kept.Battle = 1;  // restored by the next machine; status 1 still opens it on the server
  records::FileOperation(dataDir()).saveBattleFile(kept);
}

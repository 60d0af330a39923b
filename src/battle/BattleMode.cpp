#include "battle/BattleMode.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Globals.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "battle/logic/BattleTable.h"
#include "battle/logic/KeptBattle.h"
#include "engine/Canvas.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Sprite.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"
#include "protocol/GameReplies.h"
#include "protocol/GameRequests.h"
#include "records/Amounts.h"
#include "records/FieldText.h"
#include "records/Ledger.h"

namespace {

using engine::kAnchorBottomLeft;

constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Vec2 kLeftMiddle{0.f, 0.5f};
constexpr engine::Vec2 kRightMiddle{1.f, 0.5f};
constexpr engine::TextBox kCellAmountBox{40.f, 0.f, engine::TextAlign::Left};

constexpr engine::Size kBattleCellSize{653, 385};

constexpr lobby::LobbyForm kBattleLobbyForm{
    .name = "BattleMode",
    .screen = "battle lobby",
    .list = {.size = {653, 830}, .position = {35, 215}},
    .totalsY = 1163,
    .options = {.music = "battleLobby.mp3", .logValueAlone = true},
    .profile = {.sexChoice = false, .identifierY = 715},
    .shopRowLog = lobby::ShopRowLog::Pack,
    .savesEachOptionsChange = true,
    .stillOnceLeaving = false,
    .refusesUnreadableRecord = false,
};

// After the shop, more games, profile and options buttons of every lobby.
constexpr lobby::MenuButton<BattleMode> kOwnButtons[] = {
    {"main_lobbuy_up.png",
     "main_lobbuy_down.png",
     {-5, 93},
     &BattleMode::menuLobbyCallback,
     {2.2f, 1.7f}},
    {"rank_up.png", "rank_down.png", {488, 96}, &BattleMode::menuRankingCallback},
};

constexpr std::string_view kKeptTitle = "Battle";
constexpr std::string_view kKeptRunning =
    "You have a battle in progress. Press START to go back to it.";
constexpr std::string_view kKeptClosing =
    "Your last battle is being closed. Please try again in a moment.";
constexpr std::string_view kKeptRefunded =
    "Your last battle could not be opened on the game server. Your buy-in has been given back.";

// Closes of kept battles the game server did not answer when the player went on to a new battle:
// the history holds them already, so only the server is still to be told. Each visit to the
// battle lobby sends them again until the server takes or refuses them.
std::vector<records::_Battletag> closesLeft;

constexpr int kCellMenuZ = 2;
constexpr engine::Vec2 kCellMenuPosition{470, 80};

// The anchor decides which edge stays put as the text grows: a left anchor lets an amount grow to
// the right, a right anchor keeps a column of prizes aligned at its right edge.
std::shared_ptr<engine::Label> cellLabel(std::shared_ptr<engine::Label> label, engine::Vec2 at,
                                         engine::Vec2 anchor) {
  label->setAnchorPoint(anchor);
  label->setPosition(at);
  label->setColor(kYellow);
  return label;
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

bool BattleMode::init() {
  if (!startLobby(kBattleLobbyForm)) return false;
  // A missing file leaves the blank record: the main lobby creates the record, never this one.
  readRecord();
  engine::log("init;MyInfo.Gold=%d", MyInfo.gold);
  createChildren({}, menuOf(kOwnButtons));
  findKeptBattle();
  sendClosesLeft();
  return true;
}

// ---- the battle list --------------------------------------------------------------------------

int BattleMode::cellCount(engine::TableView&) {
  return battle::kBattleRowCount;
}

engine::Size BattleMode::cellSize(engine::TableView&, int) {
  return kBattleCellSize;
}

std::shared_ptr<engine::TableViewCell> BattleMode::cellAt(engine::TableView& view, int index) {
  // An index outside the battle table gets no cell. This check also lets fillCell read the row
  // without testing it again.
  if (!battle::battleRow(index)) return nullptr;
  auto cell = view.dequeueCell();
  if (cell) {
    // A reused cell starts empty, so its labels never pile up however often the list scrolls.
    cell->removeAllChildren();
  } else {
    cell = engine::create<engine::TableViewCell>();
  }
  fillCell(*cell, index);
  return cell;
}

void BattleMode::fillCell(engine::TableViewCell& cell, int index) {
  const battle::BattleRow row = *battle::battleRow(index);

  auto back = engine::Sprite::create("battle_gameslot.png");
  back->setAnchorPoint(kAnchorBottomLeft);
  back->setPosition(0, 0);
  cell.addChild(back, 0, battle::kCellBackTag);

  // The button asks its cell for the index when pressed: a reused cell starts the battle it
  // shows now.
  engine::TableViewCell* owner = &cell;
  auto start = engine::MenuItemImage::create(
      "battle_startup.png", "battle_startdown.png",
      [this, owner](engine::MenuItemImage&) { menuSlotBattleCallback(owner->index()); });
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  // Without a start button the cell still shows the battle's figures.
  if (start) items.push_back(std::move(start));
  if (auto menu = engine::Menu::create(std::move(items))) {
    menu->setPosition(kCellMenuPosition);
    cell.addChild(menu, kCellMenuZ);
  }

  // A symbol type without a picture leaves that part of the cell empty.
  if (const char* theme = battle::themePicture(row.symbolType)) {
    auto picture = engine::Sprite::create(theme);
    picture->setAnchorPoint(kAnchorBottomLeft);
    picture->setPosition(30, 190);
    cell.addChild(picture, 0, battle::kCellThemeTag);
  }

  // Amounts must be zero or more here, because the cast to unsigned would turn a negative one into
  // a huge number.
  cell.addChild(cellLabel(engine::Label::createBM(CommaPrint(static_cast<std::uint32_t>(row.buyIn)),
                                                  "arial.fnt", kCellAmountBox),
                          {120, 150}, kLeftMiddle));
  cell.addChild(
      cellLabel(engine::Label::createBM(CommaPrint(static_cast<std::uint32_t>(row.totalPrize)),
                                        "arial.fnt", kCellAmountBox),
                {190, 100}, kLeftMiddle));
  cell.addChild(cellLabel(engine::Label::createTTF(std::to_string(row.players), "Arial", 35),
                          {190, 55}, kLeftMiddle));

  for (int p = 0; p < row.places; ++p) {
    // Places run downwards in steps of 40: the first is at 320, the second at 280, the third at
    // 240. The row's place count must not exceed the length of the name and prize lists, which are
    // indexed directly.
    const float y = 320.f - 40.f * static_cast<float>(p);
    const auto place = static_cast<std::size_t>(p);
    cell.addChild(cellLabel(engine::Label::createTTF(battle::kPlaceNames[place], "Arial Bold", 30),
                            {450, y}, kRightMiddle),
                  0, battle::kCellPlaceTag);
    cell.addChild(
        cellLabel(engine::Label::createTTF(
                      CommaPrint(static_cast<std::uint32_t>(row.prizes[place])), "Arial", 30),
                  {600, y}, kRightMiddle),
        0, battle::kCellPrizeTag);
  }
}

void BattleMode::cellTouched(engine::TableView&, engine::TableViewCell& cell) {
  engine::log("cell touched at index: %i", cell.index());
}

void BattleMode::menuSlotBattleCallback(int index) {
  engine::log("menu click cell index : %d", index);
  const std::optional<int> number = battle::battleNumberOfRow(index);
  if (!number) return;
  // A second start in the same frame would build a second battle machine, charging again.
  if (leaving_) {
    engine::log("BattleMode: already on the way to the next scene; start ignored");
    return;
  }
  if (kept_ == battle::KeptBattle::Running) {
    kept_ = battle::keptBattle(keptRecord_, now());
    if (kept_ == battle::KeptBattle::Running) {
      // The machine entered without a pick resumes the battle the record keeps.
      engine::log("BattleMode: back into the kept battle");
      g_IndexCount = 0;
      leaveTo(app::SceneId::SlotBattle, nullptr);
      return;
    }
  }
  if (kept_ == battle::KeptBattle::TimeOver && !closingToldOnce_) {
    // A new set-up would write over the battle before it is closed: one message, and the close
    // tried again.
    if (!closePending_) closeKeptBattle();
    if (kept_ != battle::KeptBattle::None) {
      closingToldOnce_ = true;
      engine::showMessageBox(kKeptClosing, kKeptTitle);
      return;
    }
  }
  // The server still has not answered: the close is left to a later visit and the battle ends
  // here for the player (its history entry is written), so nothing keeps them from a new one.
  if (kept_ == battle::KeptBattle::TimeOver) leaveKeptCloseToLater();
  g_IndexCount = *number;
  // The battle machine charges the buy-in on the file: an exchange made here must be in it first.
  leaveTo(app::SceneId::SlotBattle, nullptr);
}

// ---- the kept battle -------------------------------------------------------------------------

void BattleMode::findKeptBattle() {
  kept_ = battle::KeptBattle::None;
  keptRecord_ = {};
  if (!operation.readBattleFile(keptRecord_)) return;
  kept_ = battle::keptBattle(keptRecord_, now());
  switch (kept_) {
    case battle::KeptBattle::None:
      break;
    case battle::KeptBattle::Running:
      engine::log("BattleMode: a battle is in progress (score %d); a start resumes it",
                  keptRecord_.gold);
      engine::showMessageBox(kKeptRunning, kKeptTitle);
      break;
    case battle::KeptBattle::TimeOver:
      engine::log("BattleMode: a battle kept at the game's end is over; closing it");
      closeKeptBattle();
      break;
  }
}

void BattleMode::closeKeptBattle() {
  if (records::fieldText(keptRecord_.uniqueID).empty()) return refundKeptBattle();

  // The entry first, so a ranking screen opened before the server answers lists it; the record
  // stays kept until the server has the final score, and a second try finds the entry there.
  if (keptRecord_.gold > 0) {
    records::_rankingResult history{};
    const records::ReadResult read = operation.read(history);
    if (read == records::ReadResult::Failed) {
      // Writing over a history that is there but unreadable would lose every battle in it.
      engine::logWarning("BattleMode: the battle history could not be read; the kept battle stays");
      return;
    }
    if (battle::addKeptBattleOnce(keptRecord_, history) &&
        !operation.saveRankingInfoResultFile(history)) {
      engine::logWarning(
          "BattleMode: the battle history could not be saved; the kept battle stays");
      return;
    }
  }

  closePending_ = true;
  sendClose(keptRecord_, [this](protocol::ReplyOutcome outcome, long code) {
    keptBattleCloseAnswered(outcome, code);
  });
}

bool BattleMode::sendClose(const records::_Battletag& battle, CloseAnswered answered) {
  if (!app::hasServices()) return false;
  const app::Services& services = app::services();
  records::_Battletag closing = battle;
  closing.status = static_cast<int>(protocol::BattleStatus::Close);
  auto url =
      protocol::battleRequestUrl(services.settings.serverUrl, closing, MyInfo, closing.status);
  if (!url) return false;
  protocol::sendGameRequest(services.http, std::move(*url), services.playerKey, shared_from_this(),
                            [answered = std::move(answered)](const engine::HttpResponse& response) {
                              protocol::openGameReply(&response);  // the usual log lines
                              answered(protocol::replyOutcome(response), response.statusCode);
                            });
  return true;
}

void BattleMode::keptBattleCloseAnswered(protocol::ReplyOutcome outcome, long code) {
  closePending_ = false;
  switch (outcome) {
    case protocol::ReplyOutcome::Unanswered:
      engine::logWarning(
          "BattleMode: the game server did not answer the close; the battle stays kept");
      return;
    case protocol::ReplyOutcome::Refused:
      // Another server, a lost database or another key: no try will ever be taken, so the
      // battle ends here, on the figures kept (its history entry is written).
      engine::logWarning(
          "BattleMode: the game server refused the close of battle %s (HTTP %ld); it ends here",
          std::string(records::fieldText(keptRecord_.uniqueID)).c_str(), code);
      break;
    case protocol::ReplyOutcome::Taken:
      break;
  }
  endKeptBattle();
}

void BattleMode::endKeptBattle() {
  // The file, not the copy: only the battle that was closed loses its kept state.
  records::_Battletag onFile{};
  if (operation.readBattleFile(onFile) && battle::sameBattle(onFile, keptRecord_) &&
      battle::keptBattle(onFile, now()) != battle::KeptBattle::None) {
    battle::markKeptBattleClosed(onFile);
    if (!operation.saveBattleFile(onFile)) {
      engine::logWarning("BattleMode: the closed battle could not be saved; it stays kept");
      return;
    }
  }
  battle::markKeptBattleClosed(keptRecord_);
  kept_ = battle::KeptBattle::None;
  engine::log("BattleMode: the kept battle is closed");
}

void BattleMode::leaveKeptCloseToLater() {
  engine::log("BattleMode: the close of the kept battle is left to a later visit");
  closesLeft.push_back(keptRecord_);
  endKeptBattle();
}

void BattleMode::sendClosesLeft() {
  for (const records::_Battletag& battle : closesLeft) {
    sendClose(battle, [battle](protocol::ReplyOutcome outcome, long) {
      if (outcome == protocol::ReplyOutcome::Unanswered) return;
      std::erase_if(closesLeft,
                    [&](const records::_Battletag& b) { return battle::sameBattle(b, battle); });
    });
  }
}

void BattleMode::refundKeptBattle() {
  // The refund must reach the player's file before the battle stops being kept.
  if (!recordSync_.mayWrite()) {
    engine::logWarning("BattleMode: the player record is not readable; the kept battle stays");
    return;
  }
  engine::log("BattleMode: the kept battle was never opened on the server; buy-in given back");
  records::ledger::change(MyInfo.gold, records::Account::Gold, keptRecord_.buyIn,
                          records::Cause::Refund, "kept battle not opened on the server");
  saveRecord();
  // The opening may have seated the player with its answer lost (the game stopped just after the
  // start): that seat, named by the end time, is closed for nothing.
  records::_Battletag seat = keptRecord_;
  seat.gold = 0;
  sendClose(seat, [](protocol::ReplyOutcome outcome, long code) {
    if (outcome == protocol::ReplyOutcome::Taken) return;
    engine::log("BattleMode: no seat of the battle given back was closed (HTTP %ld)", code);
  });
  keptRecord_.buyIn = 0;
  battle::markKeptBattleClosed(keptRecord_);
  operation.saveBattleFile(keptRecord_);
  kept_ = battle::KeptBattle::None;
  engine::showMessageBox(kKeptRefunded, kKeptTitle);
}

// ---- the frame and the menu -------------------------------------------------------------------

void BattleMode::drawScreen(engine::Canvas& canvas) {
  canvas.sprite("lobby_back.jpg", {0, 0}, kAnchorBottomLeft);
  canvas.sprite("sbattlegame.png", {50, 1050}, kAnchorBottomLeft);
  drawTotals(canvas);
}

void BattleMode::menuLobbyCallback() {
  leaveTo(app::SceneId::HelloWorld, "btnone.mp3");
}

void BattleMode::menuRankingCallback() {
  leaveTo(app::SceneId::MyRankingInfo, "btndone.mp3");
}

std::string BattleMode::CommaPrint(std::uint32_t value) {
  return records::CommaPrint(value);
}

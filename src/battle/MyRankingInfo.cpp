#include "battle/MyRankingInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/SceneFlow.h"
#include "app/Services.h"
#include "battle/BattleMode.h"
#include "battle/logic/BattleTable.h"
#include "battle/logic/GameReplies.h"
#include "battle/logic/GameRequests.h"
#include "battle/logic/RankingStanding.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"
#include "records/Amounts.h"
#include "records/Bounds.h"

namespace {

using engine::kAnchorBottomLeft;
using engine::kAnchorCenter;
namespace ranking = battle::ranking;

constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Vec2 kRightMiddle{1.f, 0.5f};
constexpr engine::TextBox kAmountBox{40.f, 0.f, engine::TextAlign::Right};
constexpr float kCellThemeScale = 0.8f;
constexpr int kMenuZ = 3;
constexpr float kRowTop = 1085, kRowStep = 80;

}  // namespace

std::shared_ptr<engine::Scene> MyRankingInfo::scene() {
  return engine::createScene<MyRankingInfo>();
}

MyRankingInfo::~MyRankingInfo() {
  if (tableView) {
    tableView->setDataSource(nullptr);
    tableView->setDelegate(nullptr);
  }
}

std::string MyRankingInfo::writableDirectory() {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

double MyRankingInfo::now() const {
  engine::Director* director = engine::Director::current();
  return director ? director->clock().now() : 0.0;
}

records::RankingInfo& MyRankingInfo::selected() {
  // selectedEntry is only ever set within 0..20; the bound keeps that a property of this line.
  return RankingInfoResult.Rank[records::boundHistoryCount(selectedEntry).value];
}

// ---- creation ---------------------------------------------------------------------------------

bool MyRankingInfo::init() {
  if (!engine::Director::current() || !app::hasServices()) {
    engine::log("MyRankingInfo: no director or no game services; the ranking cannot start");
    return false;
  }
  if (!Layer::init()) return false;
  setTouchEnabled(true);
  srand48(static_cast<long>(now()));

  MyInfo = {};
  recordSync_.readAtCreation(operation, MyInfo);
  RankingInfoResult = {};
  if (operation.read(RankingInfoResult) == records::ReadResult::Failed) {
    // Writing a blank history over a file that is there but unreadable would lose it for good.
    RankingInfoResult = {};
    historyWritable_ = false;
  }
  const records::Bounded count = records::boundHistoryCount(RankingInfoResult.count);
  if (count.changed) {
    engine::log("MyRankingInfo: history count %d is not 0..20; showing %d", RankingInfoResult.count,
                count.value);
    RankingInfoResult.count = count.value;
  }
  selectedEntry = count.value;
  engine::log("RankingInfoResult.buyin=%d", selected().buyIn);

  tableView = engine::TableView::create(this, battle::kHistoryStripSize);
  tableView->setDirection(engine::ScrollDirection::Horizontal);
  tableView->setDelegate(this);
  tableView->setPosition(battle::kHistoryStripPosition);
  addChild(tableView);
  tableView->reloadData();

  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  if (auto back =
          engine::MenuItemImage::create("main_lobbuy_up.png", "main_lobbuy_down.png",
                                        [this](engine::MenuItemImage&) { menuLobbyCallback(); })) {
    back->setAnchorPoint(kAnchorBottomLeft);
    back->setPosition(620, 1225);
    items.push_back(std::move(back));
  }
  if (auto menu = engine::Menu::create(std::move(items))) {
    menu->setPosition(0, 0);
    addChild(menu, kMenuZ);
  }
  return true;
}

// ---- the history strip ------------------------------------------------------------------------

int MyRankingInfo::cellCount(engine::TableView&) {
  engine::log("RankingInfoResult.count=%d", RankingInfoResult.count);
  return records::boundHistoryCount(RankingInfoResult.count).value;
}

engine::Size MyRankingInfo::cellSize(engine::TableView&, int) {
  return battle::kHistoryCellSize;
}

std::shared_ptr<engine::TableViewCell> MyRankingInfo::cellAt(engine::TableView& view, int index) {
  const int entry = index + 1;
  if (index < 0 || entry > records::boundHistoryCount(RankingInfoResult.count).value) {
    return nullptr;
  }
  auto cell = view.dequeueCell();
  if (!cell) cell = engine::create<engine::TableViewCell>();
  fillCell(*cell, entry);
  return cell;
}

void MyRankingInfo::fillCell(engine::TableViewCell& cell, int entry) {
  // A reused cell swaps its picture and number, so nothing piles up however the strip scrolls.
  cell.removeChildByTag(battle::kHistoryCellThemeTag);
  if (const char* theme = battle::themePicture(RankingInfoResult.Rank[entry].SymbolType)) {
    auto picture = engine::Sprite::create(theme);
    picture->setAnchorPoint(kAnchorBottomLeft);
    picture->setPosition(0, 5);
    picture->setScale(kCellThemeScale);
    cell.addChild(picture, 0, battle::kHistoryCellThemeTag);
  }
  const std::string number = std::to_string(entry);
  if (auto label = std::dynamic_pointer_cast<engine::Label>(
          cell.childByTag(battle::kHistoryCellNumberTag))) {
    label->setString(number);
  } else {
    auto created = engine::Label::createTTF(number, "Arial", 15);
    created->setColor(engine::kWhite);
    created->setAnchorPoint(kAnchorBottomLeft);
    created->setPosition(10, 25);
    cell.addChild(created, 1, battle::kHistoryCellNumberTag);
  }
}

void MyRankingInfo::cellTouched(engine::TableView&, engine::TableViewCell& cell) {
  entryTouched(cell.index());
}

void MyRankingInfo::cellHighlighted(engine::TableView&, engine::TableViewCell&) {
  engine::log("hilight");
}

void MyRankingInfo::cellUnhighlighted(engine::TableView&, engine::TableViewCell& cell) {
  engine::log("unhilightIndex=%d", cell.index());
}

void MyRankingInfo::entryTouched(int index) {
  engine::log("cell touched at index: %i", index);
  if (index < 0 || index >= records::boundHistoryCount(RankingInfoResult.count).value) return;
  selectedEntry = index + 1;
  if (selected().prizeTaken == 0) getClicked(static_cast<int>(battle::BattleStatus::Standing));
}

// ---- the frame --------------------------------------------------------------------------------

void MyRankingInfo::draw(engine::Canvas& canvas) {
  records::RankingInfo& entry = selected();

  canvas.sprite("robby_rank.png", {0, 0}, kAnchorBottomLeft);
  canvas.bmLabel("arial.fnt", records::CommaPrint(static_cast<std::uint32_t>(MyInfo.coin)),
                 {290, 1250}, kRightMiddle, kYellow, 1.f, kAmountBox);
  canvas.bmLabel("arial.fnt", records::CommaPrint(static_cast<std::uint32_t>(MyInfo.gold)),
                 {600, 1250}, kRightMiddle, kYellow, 1.f, kAmountBox);

  char text[64];
  std::snprintf(text, sizeof text, "%d / %d", entry.playerCount, entry.maxPlayers);
  canvas.label("Arial", 30, text, {130, 1165});
  std::snprintf(text, sizeof text, "%d", ranking::shownPlace(entry));
  canvas.label("Arial", 30, text, {360, 1165});
  canvas.label("Arial", 25, ranking::startText(selectedEntry, entry.userStartTime), {580, 1165});

  const ranking::Standing standing = ranking::standingOf(entry);
  if (standing.myRow >= 0) entry.myRank = standing.myRow;
  for (int r = 0; r < records::kStandingRows; ++r) {
    const ranking::StandingRow& row = standing.rows[static_cast<std::size_t>(r)];
    const float y = kRowTop - kRowStep * static_cast<float>(r);
    switch (row.kind) {
      case ranking::RowKind::Empty:
        break;
      case ranking::RowKind::Me:
        canvas.label("Arial", 40, row.place, {40, y}, kAnchorCenter, kYellow);
        canvas.label("Arial", 40, row.name, {350, y}, kAnchorCenter, kYellow);
        canvas.bmLabel("arial.fnt", row.score, {680, y}, kRightMiddle, kYellow, 1.3f, kAmountBox);
        break;
      case ranking::RowKind::MeAgain:
        canvas.label("Arial", 30, row.place, {40, y});
        canvas.label("Arial", 30, row.name, {350, y});
        // Drawn as the player's first row, only smaller and white.
        canvas.bmLabel("arial.fnt", row.score, {680, y}, kRightMiddle, engine::kWhite, 1.3f,
                       kAmountBox);
        break;
      case ranking::RowKind::Other:
        canvas.label("Arial", 30, row.place, {40, y});
        canvas.label("Arial", 30, row.name, {350, y});
        canvas.bmLabel("arial.fnt", row.score, {675, y}, kRightMiddle, engine::kWhite, 1.f,
                       kAmountBox);
        break;
    }
  }
  drawResult(canvas);
}

void MyRankingInfo::drawResult(engine::Canvas& canvas) {
  records::RankingInfo& entry = selected();
  if (!ranking::resultIsFinal(now(), entry.userStartTime)) {
    engine::DrawOptions wide;
    wide.scale = {2.2f, 2.2f};
    canvas.sprite("minigame01_badback.png", {0, 164}, kAnchorBottomLeft, wide);
    canvas.fillRect({0, 165}, {720, 300}, engine::Color4B{51, 0, 51, 255});
    canvas.label("Arial", 40, "About Current Standing", {360, 280}, kAnchorCenter, kYellow);
    canvas.label("Arial", 28,
                 "The other participants in this contest are still playing.\nYour final ranking "
                 "may be considerable difference.",
                 {360, 220});
    return;
  }
  const std::int32_t prize = ranking::prizeOf(entry);
  // An entry is paid and closed only once a standing has arrived: a battle whose standing the
  // server has not sent yet (offline, or not yet asked for) keeps its prize for a later visit
  // instead of being closed at 0.
  if (entry.prizeTaken == 0 && entry.playerCount > 0) {
    MyInfo.gold = ranking::addPrize(MyInfo.gold, prize);
    entry.prizeTaken = 1;
    engine::log("MyRankingInfo: entry %d pays %d gold", selectedEntry, prize);
  }
  char text[64];
  std::snprintf(text, sizeof text, "   %d / %d ", entry.playerCount == 0 ? 0 : entry.myRank + 1,
                entry.playerCount);
  canvas.label("Arial", 35, text, {350, 240}, kAnchorCenter, kYellow);
  std::snprintf(text, sizeof text, " %d Golds", prize);
  canvas.label("Arial", 35, text, {360, 195}, kAnchorCenter, kYellow);
}

// ---- touches and the back button --------------------------------------------------------------

void MyRankingInfo::onTouchEnded(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;
  if (!battle::kRankingLeaveArea.contains(p.x, p.y)) return;
  app::changeScene({app::SceneId::BattleMode, battle::kBattleFadeSeconds, nullptr, false, {}});
}

void MyRankingInfo::menuLobbyCallback() {
  app::changeScene({app::SceneId::BattleMode, 0.f, "btndone.mp3", MyInfo.effectOn != 0, [this] {
                      if (historyWritable_) operation.saveRankingInfoResultFile(RankingInfoResult);
                      recordSync_.save(operation, MyInfo);
                    }});
}

// ---- the game server --------------------------------------------------------------------------

void MyRankingInfo::getClicked(int status) {
  if (status != static_cast<int>(battle::BattleStatus::Standing) || !app::hasServices()) return;
  const app::Services& services = app::services();
  auto url =
      battle::rankingResultUrl(services.settings.serverUrl, RankingInfoResult, selectedEntry);
  if (!url) return;
  battle::sendGameRequest(
      services.http, std::move(*url), shared_from_this(),
      [this](const engine::HttpResponse& response) { onGetFinished(&response); });
}

void MyRankingInfo::onGetFinished(const engine::HttpResponse* response) {
  battle::onRankingReply(response, RankingInfoResult, selectedEntry);
}

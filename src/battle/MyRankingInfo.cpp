/*
 * Shows the player's stored battle history and, for one selected entry, its standing, place and
 * prize, paying that prize into the player's gold. Creation reads the player record and the
 * history and selects the newest entry; a touch on the strip moves selectedEntry, which the
 * drawing and the requests work from. Payment is driven by the frame: drawResult asks the server
 * through getClicked, onGetFinished marks the entry's standing as final, and a later frame calls
 * pay. The per-entry flag arrays carry that progress between frames, so repeated drawing neither
 * pays twice nor repeats a request already sent. The two ways out differ: the back button saves
 * both files, the touch area writes nothing.
 */
#include "battle/MyRankingInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/SceneFlow.h"
#include "app/Services.h"
#include "battle/logic/BattleTable.h"
#include "battle/logic/RankingStanding.h"
#include "engine/Canvas.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Log.h"
#include "lobby/logic/HitAreas.h"
#include "protocol/GameReplies.h"
#include "protocol/GameRequests.h"
#include "records/Amounts.h"
#include "records/Bounds.h"
#include "records/FieldText.h"
#include "records/Ledger.h"

namespace {

using engine::kAnchorBottomLeft;
using engine::kAnchorCenter;
namespace ranking = battle::ranking;

constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::Vec2 kRightMiddle{1.f, 0.5f};
constexpr engine::TextBox kAmountBox{40.f, 0.f, engine::TextAlign::Right};
constexpr float kCellThemeScale = 0.8f;
// Row r is drawn at y = 1085 - 80 * r, so the first row sits at 1085 and the fourth at 845.
constexpr float kRowTop = 1085, kRowStep = 80;

constexpr engine::Vec2 kHistoryStripPosition{40, 10};
constexpr engine::Size kHistoryStripSize{640, 150};
// The strip is 640 wide and a cell 243, so a little over two and a half cells fit at once.
constexpr engine::Size kHistoryCellSize{243, 150};
// The two tags let fillCell find the picture and the number again in a reused cell, so they must
// differ from each other.
constexpr int kHistoryCellThemeTag = 199;
constexpr int kHistoryCellNumberTag = 123;
// A touch ending strictly inside goes back to the battle lobby, writing nothing.
constexpr lobby::HitArea kRankingLeaveArea{535, 635, 1145, 1212};

// How a standing row is drawn: the player's first row large and yellow, a further row of the
// player's as the first only smaller and white, anyone else's white with the score a little
// further left and unscaled.
struct RowStyle {
  float textSize;
  engine::Color3B colour;
  // The x of the score's right edge, since scores are drawn with the right-middle anchor: longer
  // scores grow to the left.
  float scoreRight;
  float scoreScale;
};
constexpr RowStyle kMyRow{40, kYellow, 680, 1.3f};
constexpr RowStyle kMyFurtherRow{30, engine::kWhite, 680, 1.3f};
constexpr RowStyle kOthersRow{30, engine::kWhite, 675, 1.f};

// Empty shares the style of other players just so that each kind has an answer; draw skips empty
// rows before it asks for a style.
const RowStyle& rowStyle(ranking::RowKind kind) {
  switch (kind) {
    case ranking::RowKind::Me:
      return kMyRow;
    case ranking::RowKind::MeAgain:
      return kMyFurtherRow;
    case ranking::RowKind::Empty:
    case ranking::RowKind::Other:
      break;
  }
  return kOthersRow;
}

constexpr lobby::MenuButton<MyRankingInfo> kBackButton[] = {
    {"main_lobbuy_up.png", "main_lobbuy_down.png", {620, 1225}, &MyRankingInfo::menuLobbyCallback},
};

}  // namespace

std::shared_ptr<engine::Scene> MyRankingInfo::scene() {
  return engine::createScene<MyRankingInfo>();
}

// Returns a reference into the history itself, so what a caller changes, such as myRank or
// prizeTaken, is what the next save writes. With an empty history this is entry 0, which the strip
// does not list and drawResult does not pay.
records::RankingInfo& MyRankingInfo::selected() {
  // selectedEntry is only ever set within 0..20; the bound keeps that a property of this line.
  return RankingInfoResult.Rank[records::boundHistoryCount(selectedEntry).value];
}

// ---- creation ---------------------------------------------------------------------------------

bool MyRankingInfo::init() {
  if (!startScene("ranking")) return false;
  srand48(static_cast<long>(now()));

  readRecord();
  RankingInfoResult = {};
  // Only Failed blocks later writes. With no history file yet, the blank history stays writable,
  // and the screen opens on entry 0.
  if (operation.read(RankingInfoResult) == records::ReadResult::Failed) {
    // Writing a blank history over a file that is there but unreadable would lose it for good.
    RankingInfoResult = {};
    historyWritable_ = false;
  }
  // The count is bounded before anything uses it, because it becomes selectedEntry and the
  // starting point of listEntries. A stored 25, for example, must not reach the 21-element flag
  // arrays as an index.
  const records::Bounded count = records::boundHistoryCount(RankingInfoResult.count);
  if (count.changed) {
    engine::logWarning("MyRankingInfo: history count %d is not 0..20; showing %d",
                       RankingInfoResult.count, count.value);
    RankingInfoResult.count = count.value;
  }
  selectedEntry = count.value;
  engine::log("RankingInfoResult.buyin=%d", selected().buyIn);
  // Fills listed_, from which the strip's cell callbacks answer, so it comes before the list is
  // created.
  listEntries();

  createList(kHistoryStripSize, kHistoryStripPosition, engine::ScrollDirection::Horizontal);

  addMenu(menuOf(kBackButton));
  return true;
}

// ---- the history strip ------------------------------------------------------------------------

void MyRankingInfo::listEntries() {
  // Before the ring first wraps, entries 1..count, oldest first. Once an entry past count holds a
  // battle the ring has wrapped: every entry that holds one, newest first (count down to 1, then
  // 20 down to count + 1), so no cell is empty and the strip reads in date order.
  const int count = records::boundHistoryCount(RankingInfoResult.count).value;
  // One sign is enough: a start time, a player identifier or a battle identifier. An entry missing
  // some of these is still listed.
  const auto holdsBattle = [this](int k) {
    const records::RankingInfo& e = RankingInfoResult.Rank[k];
    return e.userStartTime != 0 || !records::fieldText(e.userID).empty() ||
           !records::fieldText(e.uniqueID).empty();
  };
  bool wrapped = false;
  // With count 20 there is nothing past it to look at, so the ring is treated as not wrapped and
  // entries 1 to 20 are listed in ascending order.
  for (int k = count + 1; k <= records::kHistoryNewestMax; ++k) wrapped = wrapped || holdsBattle(k);
  listed_.clear();
  if (!wrapped) {
    for (int k = 1; k <= count; ++k) listed_.push_back(k);
    return;
  }
  for (int step = 0; step < records::kHistoryNewestMax; ++step) {
    // Walks the ring backwards from count. Adding twice the ring size keeps the left side of %
    // positive, since in C++ a negative operand would give a negative remainder. With count 3,
    // step 0 gives 42 % 20 + 1 = 3, step 2 gives 1, step 3 gives 39 % 20 + 1 = 20, and the last
    // step, 19, gives 4.
    const int k =
        (count - 1 - step + 2 * records::kHistoryNewestMax) % records::kHistoryNewestMax + 1;
    if (holdsBattle(k)) listed_.push_back(k);
  }
}

// Entries start at 1, which leaves 0 free to mean that the cell shows nothing; cellAt and
// entryTouched both stop on it.
int MyRankingInfo::entryOfCell(int index) const {
  if (index < 0 || index >= static_cast<int>(listed_.size())) return 0;
  return listed_[static_cast<std::size_t>(index)];
}

int MyRankingInfo::cellCount(engine::TableView&) {
  engine::log("RankingInfoResult.count=%d", RankingInfoResult.count);
  return static_cast<int>(listed_.size());
}

engine::Size MyRankingInfo::cellSize(engine::TableView&, int) {
  return kHistoryCellSize;
}

std::shared_ptr<engine::TableViewCell> MyRankingInfo::cellAt(engine::TableView& view, int index) {
  const int entry = entryOfCell(index);
  if (entry == 0) return nullptr;
  auto cell = view.dequeueCell();
  if (!cell) cell = engine::create<engine::TableViewCell>();
  fillCell(*cell, entry);
  return cell;
}

void MyRankingInfo::fillCell(engine::TableViewCell& cell, int entry) {
  // A reused cell swaps its picture and number, so nothing piles up however the strip scrolls.
  cell.removeChildByTag(kHistoryCellThemeTag);
  // The old picture is already removed at this point, so an entry whose symbol type has no picture
  // shows its number alone rather than the previous entry's theme.
  if (const char* theme = battle::themePicture(RankingInfoResult.Rank[entry].SymbolType)) {
    auto picture = engine::Sprite::create(theme);
    picture->setAnchorPoint(kAnchorBottomLeft);
    picture->setPosition(0, 5);
    picture->setScale(kCellThemeScale);
    cell.addChild(picture, 0, kHistoryCellThemeTag);
  }
  const std::string number = std::to_string(entry);
  // The label is kept and just given new text; it is created the first time a cell is filled. The
  // cast also yields null when the cell has no such child, so both cases take the creating branch.
  if (auto label =
          std::dynamic_pointer_cast<engine::Label>(cell.childByTag(kHistoryCellNumberTag))) {
    label->setString(number);
  } else {
    auto created = engine::Label::createTTF(number, "Arial", 15);
    created->setColor(engine::kWhite);
    created->setAnchorPoint(kAnchorBottomLeft);
    created->setPosition(10, 25);
    cell.addChild(created, 1, kHistoryCellNumberTag);
  }
}

void MyRankingInfo::cellTouched(engine::TableView&, engine::TableViewCell& cell) {
  entryTouched(cell.index());
}

void MyRankingInfo::cellHighlighted(engine::TableView&, engine::TableViewCell&) {
  engine::logTrace("hilight");
}

void MyRankingInfo::cellUnhighlighted(engine::TableView&, engine::TableViewCell& cell) {
  engine::logTrace("unhilightIndex=%d", cell.index());
}

void MyRankingInfo::entryTouched(int index) {
  engine::log("cell touched at index: %i", index);
  const int entry = entryOfCell(index);
  if (entry == 0) return;
  selectedEntry = entry;
  // A paid entry is shown from what is stored. For an unpaid one, each touch asks again, even if
  // drawResult has already asked, which is how a request that got no usable answer can be
  // repeated.
  if (selected().prizeTaken == 0) getClicked(static_cast<int>(protocol::BattleStatus::Standing));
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
  // myRow is a zero-based row, negative when the player is not listed; in that case the stored
  // rank is left as it was.
  if (standing.myRow >= 0) entry.myRank = standing.myRow;
  for (int r = 0; r < records::kStandingRows; ++r) {
    const ranking::StandingRow& row = standing.rows[static_cast<std::size_t>(r)];
    const float y = kRowTop - kRowStep * static_cast<float>(r);
    if (row.kind == ranking::RowKind::Empty) continue;
    const RowStyle& style = rowStyle(row.kind);
    canvas.label("Arial", style.textSize, row.place, {40, y}, kAnchorCenter, style.colour);
    canvas.label("Arial", style.textSize, row.name, {350, y}, kAnchorCenter, style.colour);
    canvas.bmLabel("arial.fnt", row.score, {style.scoreRight, y}, kRightMiddle, style.colour,
                   style.scoreScale, kAmountBox);
  }
  drawResult(canvas);
}

void MyRankingInfo::drawResult(engine::Canvas& canvas) {
  records::RankingInfo& entry = selected();
  // Returning here keeps an entry whose battle may still run in other players' hands away from the
  // payment steps below.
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
  const int k = records::boundHistoryCount(selectedEntry).value;
  const ranking::Standing standing = ranking::standingOf(entry);
  // Both conditions are needed before a place or prize is shown; otherwise the place reads 0 and
  // the prize 0. A listed player in row 2 of 10 is shown as "3 / 10".
  const bool listsMe = entry.playerCount > 0 && standing.myRow >= 0;
  // Set before prizeOf, which is given the entry alone and not the row just found.
  if (listsMe) entry.myRank = standing.myRow;
  const std::int32_t prize = listsMe ? ranking::prizeOf(entry) : 0;
  // The steps below run on each frame until prizeTaken is set. Entry 0 is excluded because it
  // stands for no selection.
  if (entry.prizeTaken == 0 && k >= 1) {
    // The order matters: first a final standing, then the player's presence in it, then files that
    // can be written, and payment last. Failing any of these leaves prizeTaken at 0, so the entry
    // can still be paid later.
    if (!finalStanding_[static_cast<std::size_t>(k)]) {
      // Whatever standing the entry holds was not received as final on this visit: ask.
      if (!asked_[static_cast<std::size_t>(k)]) {
        getClicked(static_cast<int>(protocol::BattleStatus::Standing));
      }
    } else if (!listsMe) {
      // The frame returns here while the refusal lasts, so the flag limits the warning to one per
      // entry. The same flag serves both refusals: after one has been logged, the other stays
      // silent for that entry.
      if (!refusalLogged_[static_cast<std::size_t>(k)]) {
        engine::logWarning(
            "MyRankingInfo: the standing of entry %d does not list the player; not paid", k);
      }
      refusalLogged_[static_cast<std::size_t>(k)] = true;
    } else if (!historyWritable_ || !recordSync_.mayWrite()) {
      if (!refusalLogged_[static_cast<std::size_t>(k)]) {
        engine::logWarning(
            "MyRankingInfo: entry %d cannot be marked paid in its files; not paid now", k);
      }
      refusalLogged_[static_cast<std::size_t>(k)] = true;
    } else {
      // Sets prizeTaken, so the next frame no longer enters this block. The prize was worked out
      // before, and is worked out again on later frames, so the amount stays on screen after
      // payment.
      pay(k, prize, standing.myRow);
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "   %d / %d ", listsMe ? entry.myRank + 1 : 0,
                entry.playerCount);
  canvas.label("Arial", 35, text, {350, 240}, kAnchorCenter, kYellow);
  std::snprintf(text, sizeof text, " %d Golds", prize);
  canvas.label("Arial", 35, text, {360, 195}, kAnchorCenter, kYellow);
}

// ---- touches and the back button --------------------------------------------------------------

void MyRankingInfo::pay(int k, std::int32_t prize, int place) {
  records::RankingInfo& entry = RankingInfoResult.Rank[k];
  // Copied into a std::string so that the %s below gets terminated text.
  const std::string battle(records::fieldText(entry.uniqueID));
  char detail[64];
  std::snprintf(detail, sizeof detail, "battle %s place %d", battle.c_str(), place + 1);
  records::ledger::change(MyInfo.gold, records::Account::Gold, std::max<std::int32_t>(prize, 0),
                          records::Cause::Prize, detail);
  entry.prizeTaken = 1;
  engine::log("MyRankingInfo: entry %d pays %d gold", k, prize);
  // Written at once, the gold first: a prize paid is in the files whichever way the player
  // leaves, and an entry marked paid in the file was paid.
  saveRecord();
  operation.saveRankingInfoResultFile(RankingInfoResult);
}

void MyRankingInfo::onTouchEnded(const engine::Touch& touch) {
  const engine::Vec2 p = touch.location;
  if (!kRankingLeaveArea.contains(p.x, p.y)) return;
  // No save is passed along: payments are already in the files, and an unpaid standing is asked
  // for again on the next visit, since the flag arrays start out false with each new scene.
  leave({app::SceneId::BattleMode, lobby::kLobbyFadeSeconds, nullptr, false, {}});
}

void MyRankingInfo::menuLobbyCallback() {
  leave({app::SceneId::BattleMode, 0.f, "btndone.mp3", MyInfo.effectOn != 0,
         [this] { saveRecords(); }});
}

void MyRankingInfo::applicationWillTerminate() {
  if (!leaving_) saveRecords();
}

void MyRankingInfo::saveRecords() {
  // A history that could not be read is left alone on disk, while the player record is still
  // handed to its own save.
  if (historyWritable_) operation.saveRankingInfoResultFile(RankingInfoResult);
  saveRecord();
}

// ---- the game server --------------------------------------------------------------------------

void MyRankingInfo::getClicked(int status) {
  // Statuses other than Standing are ignored, and so is a call made before the services exist.
  if (status != static_cast<int>(protocol::BattleStatus::Standing) || !app::hasServices()) return;
  const app::Services& services = app::services();
  auto url =
      protocol::rankingResultUrl(services.settings.serverUrl, RankingInfoResult, selectedEntry);
  if (!url) return;
  const protocol::StandingRequest request =
      protocol::standingRequestFor(RankingInfoResult, selectedEntry);
  // Asked once the result is final: showing the entry does not ask again by itself.
  if (ranking::resultIsFinal(now(), selected().userStartTime)) {
    asked_[static_cast<std::size_t>(request.entry)] = true;
  }
  // The request is captured by value, so the reply is matched with the entry that was asked for
  // even if selectedEntry has changed by then.
  protocol::sendGameRequest(
      services.http, std::move(*url), services.playerKey, shared_from_this(),
      [this, request](const engine::HttpResponse& response) { onGetFinished(&response, request); });
}

void MyRankingInfo::onGetFinished(const engine::HttpResponse* response,
                                  const protocol::StandingRequest& request) {
  // A reply that is not accepted leaves finalStanding_ as it was, so it cannot by itself make an
  // entry payable.
  if (!protocol::onRankingReply(response, RankingInfoResult, request)) return;
  const records::RankingInfo& entry = RankingInfoResult.Rank[request.entry];
  // Only a standing sent once every player's battle is over can pay.
  const bool final = ranking::resultIsFinal(now(), entry.userStartTime);
  finalStanding_[static_cast<std::size_t>(request.entry)] = final;
  if (!final) engine::log("MyRankingInfo: the standing of entry %d is provisional", request.entry);
}

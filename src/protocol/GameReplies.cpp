/*
 * Turns HTTP responses from the game server into changes of the battle and ranking records.
 * openGameReply first filters and parses the response; a handler then checks that the document is
 * an object and writes the fields it finds. The battle and ranking handlers share readPlayerList,
 * which writes over whatever the rows hold, so both clear the rows before calling it. A ranking
 * reply is matched against a StandingRequest, which has to be taken when the request goes out,
 * before the history can change. Nothing is kept between calls: the state lives in the caller's
 * records.
 */
#include "protocol/GameReplies.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/io/Log.h"
#include "protocol/GameRequests.h"
#include "records/Bounds.h"
#include "records/FieldText.h"

namespace protocol {
namespace {

// A list of N keys: "a0" itself and then one triple (userID, userName, score) per player.
constexpr int kColumns = 3;
// Key 0 is the count, so row r occupies keys 3r + 1 to 3r + 3 and the last key equals three times
// the row count.
constexpr int kLastListedKey = kColumns * records::kStandingRows;  // "a30": row 9's score

bool isSuccessStatus(long statusCode) {
  return statusCode >= 200 && statusCode <= 299;
}

// Clamps rather than truncates: with a 32-bit int, a count of 5000000000 becomes 2147483647 and
// still meets the upper limits applied later, where a plain cast would wrap to an unrelated
// number.
int toInt(std::int64_t value) {
  using Limits = std::numeric_limits<int>;
  return static_cast<int>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

// True means the caller must stop. The handlers ask before their first write, so a reply that
// parsed as an array or a bare value leaves their records as they were.
bool refuseNonObject(const engine::JsonDocument& reply, const char* who) {
  if (reply.isObject()) return false;
  engine::logWarning("%s: reply is not a JSON object; nothing changed", who);
  return true;
}

// How a reader logs each stored text: the battle machine names the column and row, the ranking
// screen only the text.
enum class ListLog { Detailed, Brief };

// Fills `standing` from a player list, over what it holds. Returns without touching the rows when
// "a0" is missing or not a number.
void readPlayerList(const engine::JsonDocument& reply, records::RankingInfo& standing,
                    ListLog style, const char* who) {
  const std::optional<std::int64_t> a0 = reply.integer("a0");
  if (!a0) {
    engine::logWarning("%s: player list without a number \"a0\"; no rows read", who);
    return;
  }
  const int keys = toInt(*a0);
  engine::logTrace("nowPlayer : %d", keys);
  // A valid list counts at least "a0" itself, so anything lower is taken as empty: the count
  // becomes 0 and the rows stay as the caller left them.
  if (keys < 1) {
    engine::logWarning("%s: player list of %d keys; no rows read", who, keys);
    standing.playerCount = 0;
    return;
  }
  // Integer division counts complete triples only: 7 keys give (7 - 1) / 3 = 2 players, and 8 or 9
  // keys still give 2.
  const int listed = (keys - 1) / kColumns;
  if (listed > records::kStandingRows) {
    engine::logWarning("%s: player list of %d rows; rows after %d ignored", who, listed,
                       records::kStandingRows);
  }
  standing.playerCount = std::min(listed, records::kStandingRows);

  int cuts = 0;
  // The cap keeps the row index below at (30 - 1) / 3 = 9 or less, whatever count the server sent.
  const int lastKey = std::min(keys - 1, kLastListedKey);
  for (int j = 1; j <= lastKey; ++j) {
    const std::optional<std::string> value = reply.text("a" + std::to_string(j));
    // A missing text leaves its field alone and does not shift the others, because row and column
    // come from the key number and not from how many texts were found.
    if (!value) continue;
    // For "a5", (5 - 1) / 3 = 1 and (5 - 1) % 3 = 1: the second player's userName.
    const int r = (j - 1) / kColumns;
    records::RankingPlayer& row = standing.Player[r];
    bool whole = true;
    const char* column = "";
    switch ((j - 1) % kColumns) {
      case 0:
        whole = records::setFieldText(row.userID, *value);
        column = "userID";
        break;
      case 1:
        whole = records::setFieldText(row.userName, *value);
        column = "userName";
        break;
      default:
        whole = records::setFieldText(row.score, *value);
        column = "score";
        break;
    }
    if (!whole) ++cuts;
    engine::logTrace("Json:result : %s", value->c_str());
    if (style == ListLog::Detailed) {
      engine::logTrace("Json:%s : %s order=%d", column, value->c_str(), r);
    }
  }
  if (cuts > 0)
    engine::logWarning("%s: %d text(s) of the player list cut to fit their fields", who, cuts);
}

}  // namespace

std::optional<engine::JsonDocument> openGameReply(const engine::HttpResponse* response) {
  if (response == nullptr) return std::nullopt;
  engine::log("response code: %d", static_cast<int>(response->statusCode));
  // Both tests are needed: a completed transfer can carry an error status such as 404, and a 2xx
  // status does not prove that the transfer completed.
  if (!response->succeeded || !isSuccessStatus(response->statusCode)) {
    // The transfer's own message comes first; the status number fills in when that is empty, so
    // the warning always says something.
    const std::string error = !response->error.empty()
                                  ? response->error
                                  : "HTTP status " + std::to_string(response->statusCode);
    engine::log("response failed");
    engine::logWarning("error buffer: %s", error.c_str());
    return std::nullopt;
  }
  // The whole body, its NUL bytes too, as one line; escaped only when someone follows trace.
  if (engine::logWanted(engine::LogLevel::Trace)) {
    const std::string shown = engine::escapeForLog(std::string_view(
        reinterpret_cast<const char*>(response->body.data()), response->body.size()));
    engine::logTrace("Http Test, dump data: %s", shown.c_str());
  }
  return engine::JsonDocument::parse(response->body);
}

// A 4xx code decides even when the transfer is marked as failed. A 200 from a failed transfer, a
// 3xx and a 500 all fall through to Unanswered.
ReplyOutcome replyOutcome(const engine::HttpResponse& response) {
  const long code = response.statusCode;
  if (response.succeeded && isSuccessStatus(code)) return ReplyOutcome::Taken;
  if (code >= 400 && code <= 499 && code != 408 && code != 429) return ReplyOutcome::Refused;
  return ReplyOutcome::Unanswered;
}

// replyOutcome reports the same response as Refused, so a caller that treats this case differently
// has to ask here as well.
bool userIdTaken(const engine::HttpResponse& response) {
  return response.statusCode == 403;
}

void logUserInfoReply(const engine::JsonDocument& reply) {
  if (refuseNonObject(reply, "userInfo")) return;
  // The "%d" format needs an int, so the 64-bit value goes through toInt first.
  if (const auto a0 = reply.integer("a0")) engine::logTrace("a0 : %d", toInt(*a0));
  if (const auto a1 = reply.text("a1")) engine::logTrace("a1 : %s", a1->c_str());
  if (const auto a2 = reply.text("a2")) engine::logTrace("a2 : %s", a2->c_str());
}

void applyBattleReply(const engine::JsonDocument& reply, int sentStatus,
                      records::_Battletag& battleInfo, records::RankingInfo& liveRanking) {
  if (refuseNonObject(reply, "battle")) return;
  switch (sentStatus) {
    case static_cast<int>(BattleStatus::Open): {
      const std::optional<std::string> result = reply.text("Result");
      // Without a "Result" the identifier already in the record stays.
      if (!result) return;
      if (!records::setFieldText(battleInfo.uniqueID, *result)) {
        engine::logWarning("battle: identifier of %zu bytes cut to fit its field", result->size());
      }
      engine::log("result : %s", result->c_str());
      return;
    }
    case static_cast<int>(BattleStatus::Score):
      // The whole record is reset before the list is read, so a reply without a usable "a0" leaves
      // an empty live ranking, not the previous one.
      liveRanking = records::RankingInfo{};
      readPlayerList(reply, liveRanking, ListLog::Detailed, "battle");
      return;
    case static_cast<int>(BattleStatus::Close):
      engine::log("status=3");
      if (const auto a0 = reply.text("a0")) engine::logTrace("a0 : %s", a0->c_str());
      return;
    default:
      return;
  }
}

std::optional<std::string> openedBattleId(const engine::HttpResponse* response) {
  const std::optional<engine::JsonDocument> reply = openGameReply(response);
  if (!reply) return std::nullopt;
  if (refuseNonObject(*reply, "battle")) return std::nullopt;
  std::optional<std::string> result = reply->text("Result");
  if (!result || result->empty()) {
    engine::logWarning("battle: the open-battle reply names no battle");
    return std::nullopt;
  }
  // A scratch record gives the text the same cut that storing it would. The returned identifier
  // therefore equals what uniqueID would hold and can be compared with it later.
  records::_Battletag fitted{};
  if (!records::setFieldText(fitted.uniqueID, *result)) {
    engine::logWarning("battle: identifier of %zu bytes cut to fit its field", result->size());
  }
  engine::log("result : %s", result->c_str());
  return std::string(records::fieldText(fitted.uniqueID));
}

StandingRequest standingRequestFor(const records::_rankingResult& history, int entry) {
  StandingRequest request;
  request.entry = entry;
  // An invalid entry keeps its number but gets no identity; applyRankingReply repeats the range
  // check and drops the reply, naming that number in the log.
  if (entry < 1 || entry > records::kHistoryNewestMax) return request;
  request.uniqueID = std::string(records::fieldText(history.Rank[entry].uniqueID));
  request.userStartTime = history.Rank[entry].userStartTime;
  return request;
}

// Each refusal comes before the first write, so false means that the history is unchanged.
bool applyRankingReply(const engine::JsonDocument& reply, records::_rankingResult& history,
                       const StandingRequest& request) {
  if (request.entry < 1 || request.entry > records::kHistoryNewestMax) {
    engine::logWarning("ranking: selection %d names no battle; reply dropped", request.entry);
    return false;
  }
  records::RankingInfo& entry = history.Rank[request.entry];
  // The history may change while the request is under way, so the position alone does not identify
  // the battle. Requiring the start time too tells apart battles whose identifiers are both empty.
  if (records::fieldText(entry.uniqueID) != request.uniqueID ||
      entry.userStartTime != request.userStartTime) {
    engine::logWarning("ranking: entry %d no longer holds battle \"%s\"; its standing is dropped",
                       request.entry, request.uniqueID.c_str());
    return false;
  }
  // Tested after the identity, so the flag read here belongs to the battle that was asked for.
  if (entry.prizeTaken != 0) {
    engine::logWarning("ranking: entry %d is paid already; its standing is dropped", request.entry);
    return false;
  }
  if (refuseNonObject(reply, "ranking")) return false;
  // readPlayerList makes this test too, but only after the old rows would be gone. A number below
  // 1 passes: the standing then lands empty and the result is true.
  if (!reply.integer("a0")) {
    engine::logWarning("ranking: player list without a number \"a0\"; no rows read");
    return false;
  }
  // Only the rows and the count are reset, unlike liveRanking: uniqueID, userStartTime and
  // prizeTaken live in the same entry and must survive.
  for (records::RankingPlayer& row : entry.Player) row = records::RankingPlayer{};
  entry.playerCount = 0;
  readPlayerList(reply, entry, ListLog::Brief, "ranking");
  return true;
}

void onUserInfoReply(const engine::HttpResponse* response) {
  if (const auto reply = openGameReply(response)) logUserInfoReply(*reply);
}

void onBattleReply(const engine::HttpResponse* response, int sentStatus,
                   records::_Battletag& battleInfo, records::RankingInfo& liveRanking) {
  if (const auto reply = openGameReply(response)) {
    applyBattleReply(*reply, sentStatus, battleInfo, liveRanking);
  }
}

bool onRankingReply(const engine::HttpResponse* response, records::_rankingResult& history,
                    const StandingRequest& request) {
  const auto reply = openGameReply(response);
  // An unusable response and a refused standing both give false; only the log tells them apart.
  return reply && applyRankingReply(*reply, history, request);
}

void onBattleReply(const engine::HttpResponse* response, records::_Battletag& battleInfo,
                   records::RankingInfo& liveRanking) {
  onBattleReply(response, battleInfo.status, battleInfo, liveRanking);
}

bool onRankingReply(const engine::HttpResponse* response, records::_rankingResult& history,
                    int entry) {
  // The identity is taken from the entry as it is now, so the battle comparison always matches
  // here; the range, prize and list checks still apply.
  return onRankingReply(response, history, standingRequestFor(history, entry));
}

}  // namespace protocol

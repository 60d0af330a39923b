#pragma once
// What the game reads from the game server's replies.
//
// Every scene's onGetFinished runs the same first steps (openGameReply) and then its own handler
// over the records it holds. A reply never changes a record unless it arrived whole with a 2xx
// status and its body is a JSON object; a missing, failed or malformed reply is only logged.
//
// Texts are stored cut to their fields (at a UTF-8 character boundary, always NUL-terminated).
// A player list fills at most the record's 10 rows and its playerCount never claims more rows
// than the record can hold: a list of N keys ("a0" = N) holds (N - 1) / 3 players, capped at 10;
// keys past the tenth row are ignored. Each cut or refusal is logged once per reply.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/io/HttpClient.h"
#include "engine/io/Json.h"
#include "records/Records.h"

namespace protocol {

// The common steps: no response, nothing (not even a log line); otherwise logs
// "response code: %d". A failed transfer or a status outside 2xx logs "response failed" and
// "error buffer: %s" and gives nothing to read. Otherwise the body goes to standard output after
// "Http Test, dump data: " and comes back parsed (possibly not an object: the handlers below
// refuse that).
std::optional<engine::JsonDocument> openGameReply(const engine::HttpResponse* response);

// How the server took a request whose answer decides what the game does next (a close).
enum class ReplyOutcome {
  Taken,       // a 2xx answer
  Refused,     // a 4xx answer other than 408 and 429: the same request will never be taken
  Unanswered,  // no answer, a failed transfer or a server fault (5xx, 408, 429): it may be later
};
ReplyOutcome replyOutcome(const engine::HttpResponse& response);

// The server answered that the request's user ID belongs to another player's key (403).
bool userIdTaken(const engine::HttpResponse& response);

// Lobby and battle lobby: "a0" (number), "a1" and "a2" (strings) to the log. No record changes.
void logUserInfoReply(const engine::JsonDocument& reply);

// Battle machine, read by the status the request was sent with (`sentStatus`), never by what
// battleInfo.status has become meanwhile: an open-battle reply that arrives after a hand-over
// still carries the battle's identifier, not a player list.
// 1 the battle's server identifier ("Result") into battleInfo.uniqueID; 2 liveRanking cleared and
// filled from the player list; 3 logged only; any other status, nothing.
void applyBattleReply(const engine::JsonDocument& reply, int sentStatus,
                      records::_Battletag& battleInfo, records::RankingInfo& liveRanking);

// The identifier an open-battle reply carries: "Result" as a text that is not empty, cut to the
// record's field. Nothing for a failed transfer, another body, or an empty identifier: the battle
// is then not open on the server.
std::optional<std::string> openedBattleId(const engine::HttpResponse* response);

// Which battle a standing was asked for: the history entry and what named its battle then.
struct StandingRequest {
  int entry = 0;  // 1..20
  std::string uniqueID;
  std::uint32_t userStartTime = 0;
};
StandingRequest standingRequestFor(const records::_rankingResult& history, int entry);

// Ranking screen: the player list into the entry it was asked for, whichever entry is selected
// when it arrives. Its rows are cleared first, so no row of an older standing survives in it.
// Dropped (logged) when the entry no longer holds that battle, when its prize has been taken, or
// when the reply holds no player list. True when the standing landed.
bool applyRankingReply(const engine::JsonDocument& reply, records::_rankingResult& history,
                       const StandingRequest& request);

// Whole reply handlers: openGameReply, then the handler above.
void onUserInfoReply(const engine::HttpResponse* response);
void onBattleReply(const engine::HttpResponse* response, int sentStatus,
                   records::_Battletag& battleInfo, records::RankingInfo& liveRanking);
bool onRankingReply(const engine::HttpResponse* response, records::_rankingResult& history,
                    const StandingRequest& request);
// For a request sent just now: by the battle record's status, and for history entry `entry` as
// it stands.
void onBattleReply(const engine::HttpResponse* response, records::_Battletag& battleInfo,
                   records::RankingInfo& liveRanking);
bool onRankingReply(const engine::HttpResponse* response, records::_rankingResult& history,
                    int entry);

}  // namespace protocol

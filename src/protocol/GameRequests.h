#pragma once
// Every request the game sends to its game server, built from the records a scene holds.
//
// The base URL is the game server's scheme and host (and port) from the settings; trailing
// slashes are dropped so the path always reads ".../Tindarels/...". Keys, their order and
// their spelling are what the server expects, capitals included.
//
// Texts go into the query percent-encoded: the server decodes them to exactly the bytes that
// were stored, and a stored text can never add, change or cut a key (a name such as
// "abcde&gold=99999" arrives as one value). A text is read from its record field only up to its
// NUL and never past the field. Numbers print in decimal, signed or unsigned as the field is.
//
// Sending goes through sendGameRequest, so every scene's request carries the same tag and the
// player's key, and keeps its scene alive until the reply has been handled.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/HttpClient.h"
#include "records/Records.h"

namespace protocol {

// The tag every game-server request carries.
inline constexpr std::string_view kGameRequestTag = "db response";

// The status codes the server reads as the operation.
enum class UserInfoStatus : int { Account = 1, Profile = 2, AccountAgain = 3 };
enum class BattleStatus : int { Open = 1, Score = 2, Close = 3, Standing = 4 };

// RFC 3986 unreserved characters (letters, digits, "-._~") stay; every other byte becomes %XX
// with upper-case hex digits.
std::string percentEncode(std::string_view text);

// userInfo.php, account form: the player's totals and the amount bought. The first-run report is
// accountReportUrl(base, MyInfo, 0). `status` is 1 for every caller; 3 builds the same form.
std::string accountReportUrl(std::string_view baseUrl, const records::_filetag& myInfo,
                             int buyMoney, UserInfoStatus status = UserInfoStatus::Account);

// userInfo.php, profile form: name, the sex byte as a number, the birth year as stored.
std::string profileReportUrl(std::string_view baseUrl, const records::_filetag& myInfo);

// The lobby's getClicked(status, value): 1 and 3 the account form with BuyMoney = value,
// 2 the profile form (value ignored). Any other status builds nothing and is logged.
std::optional<std::string> userInfoUrl(std::string_view baseUrl, const records::_filetag& myInfo,
                                       int status, int value);

// InsertScore.php: opens the battle on the server.
std::string insertScoreUrl(std::string_view baseUrl, const records::_Battletag& battleInfo);

// updateScore.php: the score so far; the name comes from the player record.
std::string updateScoreUrl(std::string_view baseUrl, const records::_Battletag& battleInfo,
                           const records::_filetag& myInfo);

// endGame.php: closes the battle with its score. A battle without an identifier (its opening
// answer never came) names its seat by the end time instead: "&userStartTime=%u" follows.
std::string endGameUrl(std::string_view baseUrl, const records::_Battletag& battleInfo);

// The battle machine's getClicked(status): 1 InsertScore, 2 updateScore, 3 endGame. Any other
// status builds nothing and is logged.
std::optional<std::string> battleRequestUrl(std::string_view baseUrl,
                                            const records::_Battletag& battleInfo,
                                            const records::_filetag& myInfo, int status);

// rankingResult.php for one standing of the history.
std::string rankingResultUrl(std::string_view baseUrl, const records::RankingInfo& entry);

// The ranking screen's getClicked(4): the standing of history entry `selectedEntry`. A selection
// outside 1..20 names no battle: nothing is built and it is logged.
std::optional<std::string> rankingResultUrl(std::string_view baseUrl,
                                            const records::_rankingResult& history,
                                            int selectedEntry);

using GameReplyHandler = std::function<void(const engine::HttpResponse&)>;

// `url` with the player's key as its last query value, "key"; unchanged when `playerKey` is empty
// (a player without a key speaks the plain protocol).
std::string withPlayerKey(std::string url, std::string_view playerKey);

// True for a plain "http://" address whose host is not this machine's loopback: what goes there,
// the player's key included, can be read (and the key used) by anyone on the network between.
bool isPlainHttpOffThisMachine(std::string_view url);

// Sends a GET tagged "db response", with the player's key (withPlayerKey). `handler` is the
// sending scene's onGetFinished; `keepAlive` is the scene itself, held by the client until the
// handler has run, so a reply that arrives after the scene left the screen still reaches a live
// object. The first key sent over plain HTTP off this machine logs a warning (once a process),
// naming the host, never the key.
void sendGameRequest(engine::HttpClient& client, std::string url, std::string_view playerKey,
                     std::shared_ptr<void> keepAlive, GameReplyHandler handler);

}  // namespace protocol

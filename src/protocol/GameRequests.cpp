/*
 * Builds the addresses of the game server's requests from the player and battle records and hands
 * them to the HTTP client. The address builders go through Query, which places the separators and
 * percent-encodes text values. Two dispatchers choose a builder from a status number and return
 * nothing for one they do not know. sendGameRequest takes a finished address, appends the player
 * key and starts the transfer, so the builders never handle the key. The only lasting state is a
 * process-wide flag that limits the plain HTTP warning to one.
 */
#include "protocol/GameRequests.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <utility>

#include "engine/io/Log.h"
#include "records/Bounds.h"
#include "records/FieldText.h"

namespace protocol {
namespace {

// Explicit ASCII ranges keep the answer independent of the C locale, which isalnum would follow;
// bytes above 127 are never unreserved.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// One request address: the base, a path under /Tindarels/, then key=value pairs in the order
// added.
class Query {
 public:
  // Trailing slashes are dropped so that a base with or without them gives the same address.
  // `script` is appended unescaped and must already be fit for a URL.
  Query(std::string_view baseUrl, std::string_view script) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.remove_suffix(1);
    url_.reserve(160);
    url_.append(baseUrl).append("/Tindarels/").append(script);
  }

  // Only the value is encoded; the key goes in as it stands, so it must consist of characters that
  // need no escaping.
  Query& text(std::string_view key, std::string_view value) {
    startPair(key);
    url_ += percentEncode(value);
    return *this;
  }
  Query& number(std::string_view key, std::int32_t value) {
    startPair(key);
    url_ += std::to_string(value);
    return *this;
  }
  // Separate from number() because a start time above 2147483647 would turn negative there:
  // 3000000000 would be sent as -1294967296.
  Query& unsignedNumber(std::string_view key, std::uint32_t value) {
    startPair(key);
    url_ += std::to_string(value);
    return *this;
  }

  // Moves the address out, so this has to be the last call on a Query.
  std::string done() { return std::move(url_); }

 private:
  void startPair(std::string_view key) {
    url_ += first_ ? '?' : '&';
    first_ = false;
    url_.append(key).append("=");
  }

  std::string url_;
  bool first_ = true;
};

// Being constexpr, it can supply the case labels in battleRequestUrl.
constexpr int code(BattleStatus s) {
  return static_cast<int>(s);
}

}  // namespace

// Works byte by byte, so a two-byte UTF-8 character becomes two escapes: C3 A9 gives "%C3%A9". A
// space becomes "%20", not a plus sign. A percent sign is escaped too, so a text must pass through
// here only once.
std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, a byte above 127 would be negative and the shift below would index
    // before the start of kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string accountReportUrl(std::string_view baseUrl, const records::_filetag& myInfo,
                             int buyMoney, UserInfoStatus status) {
  return Query(baseUrl, "userInfo.php")
      .text("userID", records::fieldText(myInfo.userID))
      .number("Coin", myInfo.coin)
      .number("Gold", myInfo.gold)
      .number("BuyMoney", buyMoney)
      .number("status", static_cast<int>(status))
      .done();
}

std::string profileReportUrl(std::string_view baseUrl, const records::_filetag& myInfo) {
  return Query(baseUrl, "userInfo.php")
      .text("userID", records::fieldText(myInfo.userID))
      .text("userName", records::fieldText(myInfo.userName))
      .number("userSex", myInfo.userSex)
      .text("birthYear", records::fieldText(myInfo.birthYear))
      .number("status", static_cast<int>(UserInfoStatus::Profile))
      .done();
}

// `value` is sent as BuyMoney for the two account statuses and ignored for the profile.
std::optional<std::string> userInfoUrl(std::string_view baseUrl, const records::_filetag& myInfo,
                                       int status, int value) {
  switch (status) {
    case static_cast<int>(UserInfoStatus::Account):
      return accountReportUrl(baseUrl, myInfo, value, UserInfoStatus::Account);
    case static_cast<int>(UserInfoStatus::AccountAgain):
      return accountReportUrl(baseUrl, myInfo, value, UserInfoStatus::AccountAgain);
    case static_cast<int>(UserInfoStatus::Profile):
      return profileReportUrl(baseUrl, myInfo);
    default:
      engine::logWarning("userInfo: no request for status %d", status);
      return std::nullopt;
  }
}

std::string insertScoreUrl(std::string_view baseUrl, const records::_Battletag& battleInfo) {
  return Query(baseUrl, "InsertScore.php")
      .text("userID", records::fieldText(battleInfo.userID))
      .number("symbolType", battleInfo.SymbolType)
      .number("maxPlayers", battleInfo.maxPlayers)
      .unsignedNumber("userStartTime", battleInfo.userStartTime)
      .number("status", code(BattleStatus::Open))
      .done();
}

// The name comes from the player's record; the user ID, identifier, gold and start time come from
// the battle's.
std::string updateScoreUrl(std::string_view baseUrl, const records::_Battletag& battleInfo,
                           const records::_filetag& myInfo) {
  return Query(baseUrl, "updateScore.php")
      .text("userID", records::fieldText(battleInfo.userID))
      .text("uniqueID", records::fieldText(battleInfo.uniqueID))
      .number("gold", battleInfo.gold)
      .unsignedNumber("userStartTime", battleInfo.userStartTime)
      .text("userName", records::fieldText(myInfo.userName))
      .number("status", code(BattleStatus::Score))
      .done();
}

std::string endGameUrl(std::string_view baseUrl, const records::_Battletag& battleInfo) {
  Query query(baseUrl, "endGame.php");
  query.text("userID", records::fieldText(battleInfo.userID))
      .text("uniqueID", records::fieldText(battleInfo.uniqueID))
      .number("gold", battleInfo.gold)
      .number("status", code(BattleStatus::Close));
  // With no server identifier, the start time sent when the battle was opened is added to tell it
  // from the user's other battles.
  if (records::fieldText(battleInfo.uniqueID).empty()) {
    query.unsignedNumber("userStartTime", battleInfo.userStartTime);
  }
  return query.done();
}

// Goes by `status`, not by battleInfo.status. BattleStatus::Standing has no case here because
// rankingResultUrl builds that request from a history entry.
std::optional<std::string> battleRequestUrl(std::string_view baseUrl,
                                            const records::_Battletag& battleInfo,
                                            const records::_filetag& myInfo, int status) {
  switch (status) {
    case code(BattleStatus::Open):
      return insertScoreUrl(baseUrl, battleInfo);
    case code(BattleStatus::Score):
      return updateScoreUrl(baseUrl, battleInfo, myInfo);
    case code(BattleStatus::Close):
      return endGameUrl(baseUrl, battleInfo);
    default:
      engine::logWarning("battle: no request for status %d", status);
      return std::nullopt;
  }
}

std::string rankingResultUrl(std::string_view baseUrl, const records::RankingInfo& entry) {
  return Query(baseUrl, "rankingResult.php")
      .text("userID", records::fieldText(entry.userID))
      .text("uniqueID", records::fieldText(entry.uniqueID))
      .number("status", code(BattleStatus::Standing))
      .done();
}

std::optional<std::string> rankingResultUrl(std::string_view baseUrl,
                                            const records::_rankingResult& history,
                                            int selectedEntry) {
  // Has to precede the lookup below, which uses the selection directly as an array index.
  if (selectedEntry < 1 || selectedEntry > records::kHistoryNewestMax) {
    engine::logWarning("ranking: selection %d names no battle; no request sent", selectedEntry);
    return std::nullopt;
  }
  return rankingResultUrl(baseUrl, history.Rank[selectedEntry]);
}

// Joins with '&' when the address already has a query and with '?' otherwise. Encoding keeps a '&'
// or '=' inside the key from being read as another parameter.
std::string withPlayerKey(std::string url, std::string_view playerKey) {
  if (playerKey.empty()) return url;
  url += url.find('?') == std::string::npos ? '?' : '&';
  url.append("key=").append(percentEncode(playerKey));
  return url;
}

namespace {

// The host of an absolute address, without user, port or brackets; empty when there is none.
std::string_view hostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view authority = url.substr(scheme + 3);
  // The path and query are cut off first, so that an '@' or ':' in them is not mistaken for part
  // of the authority.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The last '@' ends the user part, even if that part contains another one.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // An IPv6 host has colons of its own, so it ends at the bracket: in "[::1]:8080" the bracket is
  // at index 4, and 4 - 1 = 3 characters from index 1 give "::1".
  if (authority.starts_with('[')) return authority.substr(1, authority.find(']') - 1);
  return authority.substr(0, authority.find(':'));
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isPlainHttpOffThisMachine(std::string_view url) {
  if (!startsWithNoCase(url, "http://")) return false;
  const std::string_view host = hostOf(url);
  // "localhost" has 9 characters, so the length test turns the prefix match into an exact one and
  // a longer name starting the same way does not count.
  const bool loopback = startsWithNoCase(host, "localhost") && host.size() == 9;
  return !(loopback || host.starts_with("127.") || host == "::1");
}

void sendGameRequest(engine::HttpClient& client, std::string url, std::string_view playerKey,
                     std::shared_ptr<void> keepAlive, GameReplyHandler handler) {
  static std::atomic<bool> warned{false};
  // The exchange comes last, so the flag is set only when a warning is due. It returns the old
  // value, so of several threads arriving together just one logs.
  if (!playerKey.empty() && isPlainHttpOffThisMachine(url) && !warned.exchange(true)) {
    // Copied because a view is not NUL-terminated, as "%s" requires, and done before `url` is
    // moved away below.
    const std::string host(hostOf(url));
    engine::logWarning(
        "game: the player key goes to %s over plain HTTP: anyone on the network between can read "
        "it and play as this player; an https:// server address keeps it private",
        host.c_str());
  }
  engine::HttpRequest request;
  request.url = withPlayerKey(std::move(url), playerKey);
  request.tag = std::string(kGameRequestTag);
  request.onResponse = std::move(handler);
  request.keepAlive = std::move(keepAlive);
  client.send(std::move(request));
}

}  // namespace protocol

// Any query of a game-server request ("key=value&key=value", each piece as the HTTP layer hands
// it over, already decoded) into the server's query reader, asked the way the endpoints ask.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "FuzzSupport.h"
#include "QueryReader.h"

namespace {

using gameserver::QueryReader;

// Splits the query at each '&' and each piece at its first '='. For example "a=1&b&c=x=y" offers a
// with "1", b with an empty value and c with "x=y". Two '&' in a row offer an empty key, while a
// single '&' at the very end adds nothing.
QueryReader::Params paramsOf(std::string_view query) {
  QueryReader::Params params;
  while (!query.empty()) {
    // find gives npos when no '&' is left; the minimum turns that into the length, so the last
    // piece runs to the end.
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view piece = query.substr(0, end);
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      params.emplace(std::string(piece), "");
    } else {
      params.emplace(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
    }
    // Without the check, the last piece would ask for substr(size + 1), which throws
    // std::out_of_range.
    query = end < query.size() ? query.substr(end + 1) : std::string_view{};
  }
  return params;
}

// A text that was not given passes. The limit counts bytes, not characters, and emptyOk must match
// the Empty choice passed to the reader.
void requireText(const std::optional<std::string>& text, std::size_t maxBytes, bool emptyOk) {
  if (!text) return;
  fuzzing::require(text->size() <= maxBytes, "a text fits its field");
  fuzzing::require(emptyOk || !text->empty(), "a refused empty text is not given");
  fuzzing::require(gameserver::isCleanText(*text), "a text given is clean");
}

void requireNumber(const std::optional<std::int64_t>& n, std::int64_t min, std::int64_t max) {
  fuzzing::require(!n || (*n >= min && *n <= max), "a number given is in its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using gameserver::Empty;
  // The limits are 32-bit but held in 64 bits, so that 4294967295 keeps its value beside the
  // negative minimum.
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kUMax = std::numeric_limits<std::uint32_t>::max();
  const QueryReader::Params params = paramsOf(fuzzing::asText(data, size));
  QueryReader query(params);

  const auto status = query.choice("status", {1, 2, 3});
  fuzzing::require(!status || *status == 1 || *status == 2 || *status == 3, "a choice is allowed");
  requireText(query.text("userID", gameserver::kUserIdBytes, Empty::Refused),
              gameserver::kUserIdBytes, false);
  requireText(query.text("uniqueID", gameserver::kUniqueIdBytes, Empty::Allowed),
              gameserver::kUniqueIdBytes, true);
  requireText(query.text("userName", gameserver::kUserNameBytes, Empty::Allowed),
              gameserver::kUserNameBytes, true);
  requireText(query.text("birthYear", gameserver::kBirthYearBytes, Empty::Allowed),
              gameserver::kBirthYearBytes, true);
  requireNumber(query.number("gold", kMin, kMax), kMin, kMax);
  requireNumber(query.number("userStartTime", 0, kUMax), 0, kUMax);
  requireNumber(query.number("userSex", 0, 255), 0, 255);
  const auto players = query.choice("maxPlayers", {2, 5, 10});
  fuzzing::require(!players || *players == 2 || *players == 5 || *players == 10,
                   "a choice is allowed");
  // Asked after all the lookups, so a refusal that ok() reports from an earlier one must have left
  // a message too.
  fuzzing::require(query.ok() || !query.error().empty(), "a refusal says why");
  (void)gameserver::isCleanText(fuzzing::asText(data, size));
  return 0;
}

#pragma once
// Reads and checks the values of a request's query, before anything is stored.
//
//   QueryReader query(request.params);
//   auto userId = query.text("userID", kUserIdBytes, Empty::Refused);
//   auto gold = query.number("gold", INT32_MIN, INT32_MAX);
//   if (!query.ok()) -> 400 with query.error()
//
// Each reader gives its value, or nothing and records why (the first reason is kept): a key
// that is missing or given twice; a text longer than its limit, not UTF-8, or holding control
// characters; a number that is not plain decimal ("-" and digits) or lies outside its range or
// its set of choices.
// Keys the reader is not asked about are ignored.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

// The limits of the fields the game keeps the texts in (the field size less its NUL).
inline constexpr std::size_t kUserIdBytes = 19;
inline constexpr std::size_t kUniqueIdBytes = 19;
inline constexpr std::size_t kUserNameBytes = 35;
inline constexpr std::size_t kBirthYearBytes = 4;

enum class Empty { Allowed, Refused };

// Valid UTF-8 (no overlong forms, surrogates or code points above U+10FFFF) without C0 control
// characters or DEL.
bool isCleanText(std::string_view text);

class QueryReader {
 public:
  using Params = std::multimap<std::string, std::string>;
  explicit QueryReader(const Params& params) : params_(params) {}

  std::optional<std::string> text(const std::string& key, std::size_t maxBytes, Empty empty);
  std::optional<std::int64_t> number(const std::string& key, std::int64_t min, std::int64_t max);
  // A number that must be one of `allowed`.
  std::optional<std::int64_t> choice(const std::string& key,
                                     std::initializer_list<std::int64_t> allowed);

  // A text the request may leave out: nothing when `key` is missing, else as text().
  std::optional<std::string> optionalText(const std::string& key, std::size_t maxBytes);
  // Records a reason of the caller's own (the first reason is kept).
  void fail(std::string reason);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  const std::string* single(const std::string& key);

  const Params& params_;
  std::string error_;
};

}  // namespace gameserver

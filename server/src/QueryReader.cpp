/*
 * Turns query parameters into checked texts, numbers and choices, and remembers why the first bad
 * one was turned away. text() and number() both fetch through single(), which insists on exactly
 * one value for the key; optionalText() builds on text() and choice() on number(). A failed read
 * returns nothing and leaves its reason in error_, so a caller can read several values in a row
 * and test ok() once at the end.
 */
#include "QueryReader.h"

#include <charconv>
#include <iterator>
#include <limits>

namespace gameserver {

bool isCleanText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) return false;
      ++i;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    // The lead byte gives the length of the sequence and the top bits of the code point. C0 and C1
    // are left out because they could only begin overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return false;  // a continuation byte, or a lead of an overlong or too large form
    }
    if (i + extra >= text.size()) return false;  // cut short
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    // These forms pass the lead byte test and show only in the decoded value: E0 80 AF comes out
    // as 0x2F, which belongs in one byte.
    const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// The returned pointer leads into the caller's map, which must outlive the reader.
const std::string* QueryReader::single(const std::string& key) {
  const auto [first, last] = params_.equal_range(key);
  if (first == last) {
    fail("missing " + key);
    return nullptr;
  }
  if (std::next(first) != last) {
    fail(key + " is given more than once");
    return nullptr;
  }
  return &first->second;
}

void QueryReader::fail(std::string reason) {
  if (error_.empty()) error_ = std::move(reason);
}

std::optional<std::string> QueryReader::text(const std::string& key, std::size_t maxBytes,
                                             Empty empty) {
  const std::string* value = single(key);
  if (value == nullptr) return std::nullopt;
  if (value->empty() && empty == Empty::Refused) {
    fail(key + " is empty");
    return std::nullopt;
  }
  if (value->size() > maxBytes) {
    fail(key + " is longer than " + std::to_string(maxBytes) + " bytes");
    return std::nullopt;
  }
  if (!isCleanText(*value)) {
    fail(key + " is not clean UTF-8 text");
    return std::nullopt;
  }
  return *value;
}

std::optional<std::string> QueryReader::optionalText(const std::string& key, std::size_t maxBytes) {
  // Looked up first because single() would record a missing key as a failure. A key given with an
  // empty value still fails.
  if (params_.find(key) == params_.end()) return std::nullopt;
  return text(key, maxBytes, Empty::Refused);
}

std::optional<std::int64_t> QueryReader::number(const std::string& key, std::int64_t min,
                                                std::int64_t max) {
  const std::string* value = single(key);
  if (value == nullptr) return std::nullopt;
  const std::string& v = *value;
  // Plain decimal only: from_chars alone would also take what follows the digits.
  const std::size_t digitsFrom = !v.empty() && v[0] == '-' ? 1 : 0;
  // Nineteen digits are enough for any int64. A lone "-" has no digit and fails here, "+5" fails
  // in the loop, and 9999999999999999999 passes both but is refused by from_chars as out of range.
  bool plain = v.size() > digitsFrom && v.size() <= digitsFrom + 19;
  for (std::size_t i = digitsFrom; plain && i < v.size(); ++i) plain = v[i] >= '0' && v[i] <= '9';
  std::int64_t n = 0;
  if (plain) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    plain = ec == std::errc() && end == v.data() + v.size();
  }
  if (!plain) {
    fail(key + " is not a decimal number");
    return std::nullopt;
  }
  if (n < min || n > max) {
    fail(key + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
    return std::nullopt;
  }
  return n;
}

std::optional<std::int64_t> QueryReader::choice(const std::string& key,
                                                std::initializer_list<std::int64_t> allowed) {
  // The full range leaves number() only the format to refuse, so a wrong choice gets the message
  // that lists the set.
  const std::optional<std::int64_t> n = number(key, std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max());
  if (!n) return std::nullopt;
  for (const std::int64_t a : allowed) {
    if (*n == a) return n;
  }
  std::string list;
  for (const std::int64_t a : allowed) list += (list.empty() ? "" : ", ") + std::to_string(a);
  fail(key + " must be one of " + list);
  return std::nullopt;
}

}  // namespace gameserver

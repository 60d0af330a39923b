#pragma once
// Texts in fixed-size record fields.
//
// A field holds a NUL-terminated text, but a damaged or foreign file may hold none: reading stops
// at the first NUL or at the end of the array, whichever comes first. Writing cuts the text to
// fit with room for the terminator, at a UTF-8 character boundary, so a cut name never ends in
// half a character, and clears the rest of the field so no older text lingers behind the new one.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace records {

// The longest prefix of `text` of at most `maxBytes` bytes that does not split a UTF-8 character.
// Text that is not UTF-8 is cut at `maxBytes` (after stepping back over at most three
// continuation bytes).
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// The text of a field, up to its NUL, never past the array.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
  const char* end = std::find(field, field + N, '\0');
  return std::string_view(field, static_cast<std::size_t>(end - field));
}

// Stores `text` in a field: cut to fit (see utf8Prefix), always NUL-terminated, rest zeroed.
// Returns false when the text had to be cut, so the caller can log it.
template <std::size_t N>
bool setFieldText(char (&field)[N], std::string_view text) {
  static_assert(N >= 1, "a text field needs room for its terminator");
  const std::string_view kept = utf8Prefix(text.substr(0, text.find('\0')), N - 1);
  std::fill(std::copy(kept.begin(), kept.end(), field), field + N, '\0');
  return kept.size() == text.size();
}

}  // namespace records

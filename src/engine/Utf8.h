#pragma once
// UTF-8 text as the player types it: lengths in characters (code points),
// cuts that never split a character, and cleaning of bytes that are not
// UTF-8, so a typed or injected text can never leave a half character behind.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Characters in text. A byte that does not start a well-formed sequence
// counts as one character (as sanitize() would turn it into U+FFFD).
std::size_t length(std::string_view text);

// The first `characters` characters of text (all of it when shorter).
std::string_view prefix(std::string_view text, std::size_t characters);

// Removes the last character of text (all its bytes); false when text is empty.
bool popBack(std::string& text);

// Well-formed UTF-8: every ill-formed sequence (stray continuation bytes,
// overlong forms, surrogates, values past U+10FFFF, a sequence cut short)
// becomes U+FFFD; well-formed text comes back unchanged.
std::string sanitize(std::string_view text);

}  // namespace engine::utf8

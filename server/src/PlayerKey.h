#pragma once
// Player keys: the secret a game sends with its requests so only it can act for its user ID.
//
// A key is 128 random bits written as 32 lowercase hex digits. The server keeps only the
// SHA-256 digest of the key's text: a key has full entropy, so the digest cannot be turned back
// into it, and a stolen database lets nobody act for a player. Digests are compared in constant
// time so the answer's timing tells nothing about how much of a guessed key was right.

#include <string>
#include <string_view>

namespace gameserver {

inline constexpr std::size_t kPlayerKeyDigits = 32;

// 32 characters, each 0-9 or a-f.
bool isPlayerKey(std::string_view key);

// The SHA-256 digest of `key` as 64 lowercase hex digits; empty if the digest failed.
std::string keyDigest(std::string_view key);

// Constant-time equality of two digests (false when the lengths differ or either is empty).
bool sameDigest(std::string_view a, std::string_view b);

}  // namespace gameserver

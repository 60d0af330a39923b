#pragma once
// The player's key: 128 random bits, made at the first start and kept in "player.key" in the
// data folder, sent with every game-server request so that the server lets only this player use
// the player's ID.
//
// The file holds the key as 32 lowercase hex digits and a line feed, mode 0600, written
// crash-safely (temporary file, synced, renamed into place, folder synced). The key comes from
// the system's entropy source only; without one no key is made.
//
// A file that is there but unreadable or not a key is logged and left as it is, and no key is
// sent: making a new key over it would lock the player out of the ID the server has bound to the
// old one. The key itself never goes into the log.

#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view kPlayerKeyFileName = "player.key";

// 32 lowercase hex digits.
bool isPlayerKey(std::string_view text);

// The key from `dataDir` (ending with '/'), made and saved first when there is no key file. None
// when the file is damaged or unreadable, or a new key cannot be made or saved.
std::optional<std::string> loadOrCreatePlayerKey(const std::string& dataDir);

}  // namespace app

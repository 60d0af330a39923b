#pragma once
// Registering the player's profile: the name typed in the profile popup, the sex value chosen
// and the registered mark, applied to the player record in memory (the scene saves it).
//
// A name has 5 bytes or more and at most 10 characters, and it must fit the record's name field
// whole (19 bytes and the terminator), so the name the player sees in the box is the name that
// is stored and sent. Only the length counts, not the kind of characters: five digits, or a
// name with "&" or "=" in it, are names like any other (the request code encodes them).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/Records.h"

namespace lobby {

inline constexpr std::size_t kNameMinBytes = 5;
inline constexpr std::size_t kNameMaxCharacters = 10;
inline constexpr std::size_t kNameMaxBytes = sizeof(records::_filetag{}.userName) - 1;

enum class NameCheck { Fits, TooShort, TooLong };

// Bytes for the lower bound, characters and the field's bytes for the upper one.
NameCheck checkName(std::string_view typed);

// What the name entry may hold of `text`: its longest beginning of whole characters within
// both limits (10 characters, 19 bytes).
std::string_view nameThatFits(std::string_view text);

enum class Registration {
  Refused,   // the typed name is too short or too long: the record is unchanged
  KeptName,  // nothing typed over a stored name: the stored name stays
  NewName,   // the typed name is the player's name now
};

// The confirmation of the profile popup. Nothing typed keeps a stored name; otherwise the typed
// name must pass checkName. Unless refused, `sex` becomes userSex and registered is set to 1.
// Refusals are logged with their reason.
Registration registerProfile(records::_filetag& info, std::string_view typedName, std::uint8_t sex);

}  // namespace lobby

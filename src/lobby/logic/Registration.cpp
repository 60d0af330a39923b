/*
 * Checks a typed player name against the length limits and, when it passes, writes it into the
 * record together with the sex value and the registered mark. registerProfile takes its verdict
 * from checkName; nameThatFits cuts text to the same upper limits, so what it returns can fail
 * checkName only by being too short. Nothing is kept between calls.
 */
#include "lobby/logic/Registration.h"

#include "engine/io/Log.h"
#include "records/FieldText.h"

namespace lobby {
namespace {

bool startsCharacter(char byte) {
  // In UTF-8 a continuation byte has the form 10xxxxxx, so the pair 0xC3 0xA9 counts once, at
  // 0xC3.
  return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u;
}

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) count += startsCharacter(byte) ? 1 : 0;
  return count;
}

}  // namespace

NameCheck checkName(std::string_view typed) {
  if (typed.size() < kNameMinBytes) return NameCheck::TooShort;
  if (typed.size() > kNameMaxBytes || characters(typed) > kNameMaxCharacters)
    return NameCheck::TooLong;
  return NameCheck::Fits;
}

std::string_view nameThatFits(std::string_view text) {
  text = records::utf8Prefix(text, kNameMaxBytes);
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cut falls just before the eleventh starting byte, so the tenth character keeps its
    // continuation bytes.
    if (startsCharacter(text[i]) && ++count > kNameMaxCharacters) return text.substr(0, i);
  }
  return text;
}

Registration registerProfile(records::_filetag& info, std::string_view typedName,
                             std::uint8_t sex) {
  Registration result = Registration::NewName;
  if (typedName.empty() && !records::fieldText(info.userName).empty()) {
    result = Registration::KeptName;
  } else {
    switch (checkName(typedName)) {
      case NameCheck::Fits:
        records::setFieldText(info.userName, typedName);
        break;
      case NameCheck::TooShort:
        engine::log("profile: a name of %zu bytes is too short (%zu at least)", typedName.size(),
                    kNameMinBytes);
        return Registration::Refused;
      case NameCheck::TooLong:
        engine::log("profile: a name of %zu bytes is too long (%zu characters, %zu bytes at most)",
                    typedName.size(), kNameMaxCharacters, kNameMaxBytes);
        return Registration::Refused;
    }
  }
  info.userSex = sex;
  info.registered = 1;
  return result;
}

}  // namespace lobby

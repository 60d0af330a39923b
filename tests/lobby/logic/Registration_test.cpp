/*
 * Checks which typed names a player's record accepts and what registering changes in it. A
 * parameterised test runs registerProfile over a table of stored and typed names, and a second
 * test covers nameThatFits, which cuts a text down before it is judged. Both depend on the
 * difference between bytes and characters, so the tables mix letters with characters of two, three
 * and four bytes.
 */
#include "lobby/logic/Registration.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "records/FieldText.h"

namespace {

using lobby::Registration;

// Builds the multi-byte names, so that a row states its character count and the byte count
// follows: nine of kAccent make 18 bytes.
std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kAccent = "\xC3\xA9";        // two bytes
const std::string kHangul = "\xED\x95\x9C";    // three bytes
const std::string kClef = "\xF0\x9D\x84\x9E";  // four bytes

struct Case {
  const char* what;
  std::string stored;  // the record's name before
  std::string typed;
  Registration result;
  std::string nameAfter;
};

class RegisterProfile : public ::testing::TestWithParam<Case> {};

// The record starts with sex 1 and the call passes 0, so a stored sex is visible. An accepted call
// stores sex and mark even when nothing was typed and the old name stays; the gold of 777 must
// survive either way.
TEST_P(RegisterProfile, StoresTheNameSexAndMarkOrChangesNothing) {
  const Case& c = GetParam();
  records::_filetag info{};
  records::setFieldText(info.userName, c.stored);
  info.userSex = 1;
  info.gold = 777;
  const records::_filetag before = info;

  EXPECT_EQ(lobby::registerProfile(info, c.typed, 0), c.result);
  EXPECT_EQ(records::fieldText(info.userName), c.nameAfter);
  if (c.result == Registration::Refused) {
    // Compares the whole record, so a refusal that had already stored the sex or the mark would
    // show here.
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << "the record is unchanged";
  } else {
    EXPECT_EQ(info.userSex, 0);
    EXPECT_EQ(info.registered, 1);
    EXPECT_EQ(info.gold, 777);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RegisterProfile,
    ::testing::Values(
        Case{"first confirmation, nothing typed", "", "", Registration::Refused, ""},
        Case{"nothing typed over a stored name", "Shelly", "", Registration::KeptName, "Shelly"},
        Case{"four letters", "", "Anna", Registration::Refused, ""},
        Case{"four letters over a stored name", "Shelly", "Anna", Registration::Refused, "Shelly"},
        Case{"five letters", "", "Annie", Registration::NewName, "Annie"},
        Case{"five digits", "", "12345", Registration::NewName, "12345"},
        Case{"a new name replaces the stored one", "Shelly", "Bobby", Registration::NewName,
             "Bobby"},
        Case{"ten letters", "", "abcdefghij", Registration::NewName, "abcdefghij"},
        Case{"eleven letters", "", "abcdefghijk", Registration::Refused, ""},
        Case{"query characters are letters like any other", "", "a&b=c %+#", Registration::NewName,
             "a&b=c %+#"},
        // The lower bound counts bytes, the upper one characters and the field's 19 bytes.
        Case{"two characters of six bytes", "", repeated(kHangul, 2), Registration::NewName,
             repeated(kHangul, 2)},
        Case{"nine two-byte characters", "", repeated(kAccent, 9), Registration::NewName,
             repeated(kAccent, 9)},
        Case{"ten two-byte characters overflow the field", "", repeated(kAccent, 10),
             Registration::Refused, ""},
        Case{"seven three-byte characters overflow the field", "", repeated(kHangul, 7),
             Registration::Refused, ""},
        Case{"four four-byte characters", "", repeated(kClef, 4), Registration::NewName,
             repeated(kClef, 4)}),
    [](const auto& param) {
      // Test names may not hold spaces or punctuation, so the description loses both: "four
      // letters" becomes fourletters. Two rows must therefore differ in their letters or digits.
      std::string name;
      for (const char* p = param.param.what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// What the entry may hold: whole characters within ten characters and nineteen bytes.
TEST(NameThatFits, KeepsWholeCharactersWithinBothLimits) {
  // The cut falls before the first character that would break a limit. Six three-byte characters
  // take 18 bytes and a seventh would need 21; four four-byte ones take 16 and a fifth would need
  // 20.
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"", ""},
      {"abcdefghij", "abcdefghij"},
      {"abcdefghijk", "abcdefghij"},
      {repeated(kAccent, 10), repeated(kAccent, 9)},
      {repeated(kHangul, 10), repeated(kHangul, 6)},
      {repeated(kClef, 10), repeated(kClef, 4)},
      {"abcdefghi" + kClef, "abcdefghi" + kClef},  // ten characters in 13 bytes
      {"abcdefghijklmnop" + kClef, "abcdefghij"},
  };
  for (const auto& c : cases) {
    const std::string_view kept = lobby::nameThatFits(c.text);
    EXPECT_EQ(kept, c.kept) << c.text;
    // Only TooLong is ruled out: a kept text may still be too short to register, as the empty one
    // is.
    EXPECT_NE(lobby::checkName(kept), lobby::NameCheck::TooLong) << c.text;
  }
}

}  // namespace

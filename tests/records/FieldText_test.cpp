#include "records/FieldText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace records {
namespace {

TEST(FieldText, ReadingStopsAtTheTerminatorOrTheEndOfTheField) {
  char full[12];
  std::memset(full, '9', sizeof full);  // a damaged field without terminator
  EXPECT_EQ(fieldText(full), std::string(12, '9'));

  char name[36] = "Ann\0stale tail";
  EXPECT_EQ(fieldText(name), "Ann");
}

// A field of 6 bytes keeps at most 5 bytes of text. "é" is 2 bytes, "€" 3, "😀" 4.
TEST(FieldText, WritingCutsAtACharacterBoundary) {
  const struct {
    std::string_view text;
    std::string_view kept;
  } cases[] = {
      {"abcde", "abcde"},                          // exactly fits
      {"abcdef", "abcde"},                         // plain cut
      {"abcd\xC3\xA9", "abcd"},                    // é would be split: dropped whole
      {"ab\xE2\x82\xAC", "ab\xE2\x82\xAC"},        // € fits exactly
      {"abc\xE2\x82\xAC", "abc"},                  // € would be split after 2 of its 3 bytes
      {"abcd\xE2\x82\xAC", "abcd"},                // ... after 1 of its 3 bytes
      {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},  // 😀 fits exactly
      {"ab\xF0\x9F\x98\x80", "ab"},                // 😀 would be split
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\x80\x80\x80\x80\x80\x80\x80", "\x80\x80\x80\x80\x80"},  // not UTF-8: byte cut
      {"", ""},
  };
  for (const auto& c : cases) {
    char field[6];
    std::memset(field, 'X', sizeof field);
    const bool whole = setFieldText(field, c.text);
    EXPECT_EQ(fieldText(field), c.kept) << c.text;
    EXPECT_EQ(whole, c.kept.size() == c.text.size()) << c.text;
    for (std::size_t i = c.kept.size(); i < sizeof field; ++i) {
      EXPECT_EQ(field[i], '\0') << "byte " << i << " after " << c.text;
    }
  }
}

TEST(FieldText, ShorterTextLeavesNothingOfTheOldOneBehind) {
  char userName[36] = {};
  setFieldText(userName, "Bartholomew the Magnificent");
  setFieldText(userName, "Bo");
  EXPECT_EQ(std::string(userName, sizeof userName), std::string("Bo") + std::string(34, '\0'));
}

}  // namespace
}  // namespace records

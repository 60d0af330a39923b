// Which texts the server takes: whole UTF-8 without control characters.

#include "QueryReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IsCleanText, TakesWholeUtf8WithoutControlCharacters) {
  struct Case {
    std::string text;
    bool clean;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"Ann O'Neil \"x\" ; -- %", true},
      {"\xC3\xA9", true},               // U+00E9
      {"\xE2\x82\xAC", true},           // U+20AC
      {"\xF0\x9F\x8E\xB0", true},       // U+1F3B0
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF, the last code point
      {std::string("a\0b", 3), false},  // NUL
      {"a\tb", false},                  // a control character
      {"a\x7F", false},                 // DEL
      {"\x80", false},                  // a lone continuation byte
      {"\xC0\xAF", false},              // overlong '/'
      {"\xE0\x80\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xE2\x82", false},              // cut short
      {"\xE2\x28\xA1", false},          // a continuation that is not one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(gameserver::isCleanText(c.text), c.clean);
  }
}

}  // namespace

/*
 * Checks the text that amounts are shown as: decimal digits with a comma before each group of
 * three, counted from the right. CommaPrint takes unsigned values, CommaPrintSigned shows negative
 * ones as "0", and add_comma groups text that is already written out.
 */
#include "records/Amounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace records {
namespace {

TEST(Amounts, UnsignedValuesAreGroupedInThrees) {
  const struct {
    std::uint32_t value;
    std::string_view text;
  } cases[] = {
      {0, "0"},
      {5, "5"},
      {999, "999"},
      {1000, "1,000"},
      {10000, "10,000"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {1000001, "1,000,001"},
      {4294967295u, "4,294,967,295"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommaPrint(c.value), c.text) << c.value;
}

TEST(Amounts, NegativeAmountsShowAsUnsignedOrAsZeroBySigned) {
  // The cast wraps -1 modulo 2^32 to 4294967295, so a negative amount handed to the unsigned
  // function comes out huge instead of as zero.
  EXPECT_EQ(CommaPrint(static_cast<std::uint32_t>(-1)), "4,294,967,295");
  const struct {
    std::int32_t value;
    std::string_view text;
  } cases[] = {
      {-5, "0"}, {0, "0"},          {INT32_MIN, "0"},
      {1, "1"},  {12345, "12,345"}, {INT32_MAX, "2,147,483,647"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommaPrintSigned(c.value), c.text) << c.value;
}

TEST(Amounts, AddCommaGroupsAnyTextFromTheRight) {
  const struct {
    std::string_view digits;
    std::string_view text;
  } cases[] = {
      {"1234567", "1,234,567"}, {"123", "123"},        {"", ""},
      {"1234", "1,234"},        {"123456", "123,456"}, {"0", "0"},
      {"-1234", "-1,234"},
  };
  for (const auto& c : cases) EXPECT_EQ(add_comma(c.digits), c.text) << c.digits;
}

}  // namespace
}  // namespace records

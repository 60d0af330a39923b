/*
 * Writes a 32-bit value as decimal digits into a local buffer and passes them to one grouping
 * loop, which also serves callers that already hold digits as text.
 */
#include "records/Amounts.h"

#include <charconv>

namespace records {

std::string add_comma(std::string_view digits) {
  std::string out;
  if (digits.empty()) return out;
  out.reserve(digits.size() + digits.size() / 3);
  const std::size_t last = digits.size() - 1;
  for (std::size_t p = 0; p <= last; ++p) {
    out += digits[p];
    // The digits still to come decide the comma: for "1234567" last is 6, so commas follow p = 0
    // and p = 3.
    if (p < last && (last - p) % 3 == 0) out += ',';
  }
  return out;
}

std::string CommaPrint(std::uint32_t value) {
  char digits[10];  // 4294967295 has ten digits
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // cannot fail: the buffer holds every uint32
  return add_comma(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

std::string CommaPrintSigned(std::int32_t value) {
  return value > 0 ? CommaPrint(static_cast<std::uint32_t>(value)) : std::string("0");
}

}  // namespace records

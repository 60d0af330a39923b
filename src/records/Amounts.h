#pragma once
// Amounts as the player reads them: digits in groups of three with "," between the groups.
//
// One formatter behind two entry points. Most screens print a value as unsigned 32 bits, so a
// negative amount shows as a large number (-1 prints 4,294,967,295) rather than being hidden;
// the card double-up screens print their signed stake and show "0" for anything not above 0.
// Each returns its own string, so two amounts formatted in one expression never overwrite
// each other.

#include <cstdint>
#include <string>
#include <string_view>

namespace records {

// 0 -> "0", 1234567 -> "1,234,567", 4294967295 -> "4,294,967,295".
std::string CommaPrint(std::uint32_t value);

// As CommaPrint for values above 0; every value not above 0 prints "0".
std::string CommaPrintSigned(std::int32_t value);

// Inserts "," into a text of digits so they form groups of three counted from the right:
// "1234567" -> "1,234,567", "123" -> "123", "" -> "". Characters are copied as they are, so a
// score text received from the server is shown as sent, only grouped.
std::string add_comma(std::string_view digits);

}  // namespace records

#include "records/FieldText.h"

namespace records {
namespace {

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

}  // namespace

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[cut] is the first byte left out. While it continues a character, that character would be
  // split: leave it out whole. A UTF-8 character has at most three continuation bytes.
  std::size_t cut = maxBytes;
  for (int step = 0; step < 3 && cut > 0 && isContinuationByte(text[cut]); ++step) --cut;
  if (isContinuationByte(text[cut])) cut = maxBytes;  // not UTF-8: a plain byte cut
  return text.substr(0, cut);
}

}  // namespace records

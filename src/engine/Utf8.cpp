#include "engine/Utf8.h"

#include <cstdint>

namespace engine::utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bytes of the well-formed sequence at text[i], or 0 when there is none.
std::size_t sequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t size = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, code = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, code = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < size) return 0;
  for (std::size_t k = 1; k < size; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return size;
}

// Bytes taken by the character at text[i]: a bad byte stands alone.
std::size_t stepAt(std::string_view text, std::size_t i) {
  const std::size_t n = sequenceAt(text, i);
  return n == 0 ? 1 : n;
}

}  // namespace

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += stepAt(text, i)) ++count;
  return count;
}

std::string_view prefix(std::string_view text, std::size_t characters) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < characters && i < text.size(); ++n) i += stepAt(text, i);
  return text.substr(0, i);
}

bool popBack(std::string& text) {
  if (text.empty()) return false;
  // The last character starts at the last boundary a forward walk finds, so
  // a stray byte at the end goes alone and a whole character goes whole.
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += stepAt(text, i)) last = i;
  text.erase(last);
  return true;
}

std::string sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequenceAt(text, i);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      out += text.substr(i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace engine::utf8

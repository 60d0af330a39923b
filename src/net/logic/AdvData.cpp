#include "net/logic/AdvData.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/io/Log.h"

std::string m_strIOS;
std::string m_strAOS;
std::string m_strText;

namespace net {
namespace {

// Hands out the tokens of a text one by one.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : rest_(text.substr(0, text.find('\0'))) {}

  std::optional<std::string_view> next() {
    const std::size_t start = rest_.find_first_not_of(kSeparators);
    if (start == std::string_view::npos) {
      rest_ = {};
      return std::nullopt;
    }
    rest_.remove_prefix(start);
    const std::size_t end = std::min(rest_.find_first_of(kSeparators), rest_.size());
    const std::string_view token = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return token;
  }

 private:
  static constexpr std::string_view kSeparators = "\t\n\r";
  std::string_view rest_;
};

// One trace line: "iOS: ... ", "AOS: ... " or "Text: ... ".
void print(const char* label, std::string_view token) {
  if (!engine::logWanted(engine::LogLevel::Trace)) return;
  engine::logTrace("%s: %s ", label, engine::escapeForLog(token).c_str());
}

constexpr int kTextLines = 3;

// Stores the record that begins with `first`. False when the text ended inside it; what was
// stored so far stays.
bool readRecord(std::string_view first, Tokens& tokens) {
  m_strIOS.assign(first);
  print("iOS", first);

  const std::optional<std::string_view> aos = tokens.next();
  if (!aos) return false;
  m_strAOS.assign(*aos);
  print("AOS", *aos);

  for (int line = 0; line < kTextLines; ++line) {
    const std::optional<std::string_view> text = tokens.next();
    if (!text) return false;
    if (line == 0) m_strText.clear();
    m_strText.append(*text).append("\n");
    print("Text", *text);
  }
  return true;
}

}  // namespace

void OnDownloadAdvData(std::string_view text) {
  engine::logTrace("#start ");
  Tokens tokens(text);
  std::optional<std::string_view> token = tokens.next();
  while (token && readRecord(*token, tokens)) {
    token = tokens.next();
    if (token && *token == "#") {
      engine::logTrace("#end ");
      break;
    }
  }
}

}  // namespace net

/*
 * Turns script text into ScriptEvents, one for each line that is neither blank nor a '#' comment,
 * and stops at the first mistake. loadScript reads the whole file and hands it to parseScript,
 * which takes each line apart from the left: frame number, verb, then the arguments kVerbs
 * prescribes for that verb. The helpers work on views into the text and shorten them as words are
 * taken. Callers must look at the error, since a failed parse and an empty script both leave no
 * events.
 */
#include "app/Script.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace app {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // '\r' is dropped at the end only, so files with "\r\n" line ends parse like the others.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits off the next space-separated word.
std::string_view nextWord(std::string_view& rest) {
  // Trimming first lets the remainder keep its leading space between calls. At the end of a line
  // the word is empty, which parseNumber refuses, so a missing argument needs no check of its own.
  rest = trim(rest);
  const size_t end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  return word;
}

template <class T>
bool parseNumber(std::string_view word, T& out) {
  if (word.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    // strtod, not from_chars: the browser build's C++ library has no floating-point from_chars.
    // The first character is checked as from_chars would: no sign but '-', no space.
    if (!(std::isdigit(static_cast<unsigned char>(word.front())) || word.front() == '-' ||
          word.front() == '.'))
      return false;
    const std::string text(word);
    char* end = nullptr;
    errno = 0;
    out = static_cast<T>(std::strtod(text.c_str(), &end));
    // The whole word must be used up, so "12x" is refused. isfinite looks at the value after the
    // cast to T, and also turns down "-inf", which passes the first-character check.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
  } else {
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc{} && ptr == word.data() + word.size();
  }
}

struct Verb {
  std::string_view name;
  ScriptAction action;
  // What follows the verb: nothing, X and Y, the remaining text with its inner spaces, or one
  // number.
  enum Args { None, Point, Rest, Number } args;
};

constexpr Verb kVerbs[] = {
    {"tap", ScriptAction::Tap, Verb::Point},
    {"down", ScriptAction::Down, Verb::Point},
    {"move", ScriptAction::Move, Verb::Point},
    {"up", ScriptAction::Up, Verb::Point},
    {"back", ScriptAction::Back, Verb::None},
    {"text", ScriptAction::Text, Verb::Rest},
    {"shot", ScriptAction::Shot, Verb::Rest},
    {"advance", ScriptAction::Advance, Verb::Number},
    {"purchase", ScriptAction::Purchase, Verb::Number},
    {"settle", ScriptAction::Settle, Verb::None},
    {"quit", ScriptAction::Quit, Verb::None},
};

}  // namespace

ScriptParse parseScript(std::string_view text, std::string_view fileName) {
  ScriptParse result;
  int lineNo = 0;
  long lastFrame = 0;
  // Clears the events already parsed, so a script with a mistake is never played in part.
  auto fail = [&](const std::string& why) {
    std::ostringstream msg;
    msg << fileName << ':' << lineNo << ": " << why;
    result.error = msg.str();
    result.events.clear();
  };
  while (!text.empty()) {
    ++lineNo;
    const size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == '#') continue;

    ScriptEvent ev;
    ev.line = lineNo;
    std::string_view rest = line;
    if (!parseNumber(nextWord(rest), ev.frame) || ev.frame < 0) {
      fail("expected a frame number first");
      return result;
    }
    // Equal frames are allowed, so several events can share one, kept in file order. Going back is
    // an error: 30 followed by 20 fails.
    if (ev.frame < lastFrame) {
      fail("frame " + std::to_string(ev.frame) + " comes before frame " +
           std::to_string(lastFrame));
      return result;
    }
    lastFrame = ev.frame;
    const std::string_view verbWord = nextWord(rest);
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs) {
      if (v.name == verbWord) verb = &v;
    }
    if (!verb) {
      fail("unknown event '" + std::string(verbWord) + "'");
      return result;
    }
    ev.action = verb->action;
    switch (verb->args) {
      case Verb::None:
        break;
      case Verb::Point:
        if (!parseNumber(nextWord(rest), ev.x) || !parseNumber(nextWord(rest), ev.y)) {
          fail(std::string(verbWord) + " needs X and Y");
          return result;
        }
        break;
      case Verb::Number:
        if (!parseNumber(nextWord(rest), ev.number)) {
          fail(std::string(verbWord) + " needs a number");
          return result;
        }
        // Refuses 6, since kPacks ends at row 5, and a fraction such as 2.5, which names no row.
        if (ev.action == ScriptAction::Purchase &&
            (ev.number != std::floor(ev.number) || ev.number < 0 || ev.number > 5)) {
          fail("purchase needs a pack index 0..5");
          return result;
        }
        if (ev.action == ScriptAction::Advance && ev.number < 0) {
          fail("advance needs a number of seconds not below 0");
          return result;
        }
        break;
      case Verb::Rest:
        ev.text = std::string(trim(rest));
        // The text took everything, so the check for leftover words below must find nothing. An
        // empty text is accepted for "text" but not for "shot".
        rest = {};
        if (ev.text.empty() && ev.action == ScriptAction::Shot) {
          fail("shot needs a file name");
          return result;
        }
        break;
    }
    // Catches surplus words: "30 tap 100 200 5" takes 30 as the frame and 100, 200 as the point,
    // then fails on '5'.
    if (!trim(rest).empty()) {
      fail("unexpected '" + std::string(trim(rest)) + "' after " + std::string(verbWord));
      return result;
    }
    result.events.push_back(std::move(ev));
  }
  return result;
}

ScriptParse loadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ScriptParse r;
    r.error = path + ": cannot open the script";
    return r;
  }
  std::ostringstream body;
  body << in.rdbuf();
  return parseScript(body.str(), path);
}

}  // namespace app

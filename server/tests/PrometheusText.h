/*
 * Turns the text of a metrics page into maps that a test can look values up in. The parser goes
 * through the text once, taking types from comment lines and samples from the others, and a bad
 * line is noted in the errors without stopping it. A caller should therefore check the errors as
 * well as the values: a malformed line leaves no sample, but a repeated or untyped one is still
 * kept.
 */
#pragma once
// A page in Prometheus' text exposition format read back, strictly: every sample line must be
// well formed and belong to a family whose TYPE came before it. Samples are kept by name and
// labels, the labels sorted: `name{a="1",b="2"}`.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace servertest {

struct PrometheusPage {
  std::map<std::string, double> samples;
  std::map<std::string, std::string> types;  // family name -> counter, gauge, histogram...
  std::vector<std::string> errors;           // lines that broke the format

  bool has(const std::string& key) const { return samples.count(key) != 0; }
  // The sample's value; NaN when the page lacks it.
  double operator[](const std::string& key) const {
    // NaN equals nothing, not even itself, so an equality check on a missing sample fails.
    const auto at = samples.find(key);
    return at == samples.end() ? std::nan("") : at->second;
  }
};

inline PrometheusPage parsePrometheus(const std::string& text) {
  PrometheusPage page;
  std::istringstream lines(text);
  std::string line;
  const auto isNameChar = [](char c, bool first) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
           (!first && std::isdigit(static_cast<unsigned char>(c)));
  };
  // Maps a histogram's series to its family: x_bucket belongs to x if x was declared a histogram.
  // Otherwise the name stands for itself, so a counter called jobs_count needs its own TYPE.
  const auto familyOf = [&](const std::string& name) {
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
      const std::string s = suffix;
      if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
        const std::string base = name.substr(0, name.size() - s.size());
        if (page.types.count(base) && page.types.at(base) == "histogram") return base;
      }
    }
    return name;
  };
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      std::istringstream words(line.substr(1));
      std::string keyword, name, type;
      words >> keyword >> name >> type;
      if (keyword == "TYPE") {
        if (page.types.count(name)) page.errors.push_back("second TYPE: " + line);
        page.types[name] = type;
      }
      continue;
    }
    std::size_t at = 0;
    while (at < line.size() && isNameChar(line[at], at == 0)) ++at;
    const std::string name = line.substr(0, at);
    std::vector<std::string> labels;
    bool ok = !name.empty();
    if (ok && at < line.size() && line[at] == '{') {
      ++at;
      while (ok && at < line.size() && line[at] != '}') {
        const std::size_t from = at;
        while (at < line.size() && isNameChar(line[at], at == from)) ++at;
        std::string label = line.substr(from, at - from);
        ok = !label.empty() && line.compare(at, 2, "=\"") == 0;
        // This can step past the end of a broken line, so every later read tests ok and the bound
        // first.
        at += 2;
        std::string value;
        while (ok && at < line.size() && line[at] != '"') {
          // Skips the backslash so that an escaped quote does not end the value.
          if (line[at] == '\\' && at + 1 < line.size()) ++at;
          value += line[at++];
        }
        ok = ok && at < line.size();
        ++at;
        labels.push_back(label + "=\"" + value + "\"");
        if (ok && at < line.size() && line[at] == ',') ++at;
      }
      ok = ok && at < line.size() && line[at] == '}';
      ++at;
    }
    ok = ok && at < line.size() && line[at] == ' ';
    double value = 0;
    if (ok) {
      // Ends at the next space, or at the line's end if there is none: "x 5 1700" gives 5.
      const std::string number = line.substr(at + 1, line.find(' ', at + 1) - at - 1);
      char* end = nullptr;
      value = number == "+Inf" ? INFINITY : std::strtod(number.c_str(), &end);
      // The whole text must be consumed; an empty one would pass that test, so it is ruled out
      // separately.
      ok = number == "+Inf" || (end != nullptr && *end == '\0' && !number.empty());
    }
    if (!ok) {
      page.errors.push_back("malformed: " + line);
      continue;
    }
    if (!page.types.count(familyOf(name))) page.errors.push_back("no TYPE before: " + line);
    // Makes the key independent of the order on the page: x{b="2",a="1"} is stored as
    // x{a="1",b="2"}.
    std::sort(labels.begin(), labels.end());
    std::string key = name;
    if (!labels.empty()) {
      key += "{";
      for (std::size_t i = 0; i < labels.size(); ++i) key += (i ? "," : "") + labels[i];
      key += "}";
    }
    if (page.samples.count(key)) page.errors.push_back("repeated: " + line);
    page.samples[key] = value;
  }
  return page;
}

}  // namespace servertest

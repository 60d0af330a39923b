/*
 * Checks lookups by key in the top-level object of a JSON text. parse() yields a document, valid()
 * tells whether the text was JSON, isObject() whether there are keys to find, and the typed
 * lookups return an empty optional when an item is missing or of another type. The tests go from a
 * well-formed object through other roots and broken text to a moved-from document, with LogCapture
 * telling silent outcomes from logged ones.
 */
#include "engine/io/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Log.h"

namespace {

using I64 = std::numeric_limits<std::int64_t>;

constexpr std::string_view kReply = R"({
  "a0": 7, "a1": "id1", "a2": "", "neg": -3, "f": 2.9, "nf": -2.9,
  "big": 18446744073709551615, "huge": 1e300, "tiny": -1e300,
  "b": true, "n": null, "arr": [1, "x"], "obj": {"inner": "deep"}
})";

TEST(JsonDocument, TopLevelItemsAreReadOnlyWithTheirOwnType) {
  struct Case {
    const char* key;
    bool present;
    // An empty optional means that the lookup gives nothing. "a2" is different: its empty string
    // is a value.
    std::optional<std::string> text;
    std::optional<double> number;
    // Fractions are cut toward zero, 2.9 to 2 and -2.9 to -2. Numbers beyond the 64-bit range stop
    // at its ends, so 1e300 gives the largest value.
    std::optional<std::int64_t> integer;
  };
  const std::vector<Case> cases = {
      {"a0", true, {}, 7.0, 7},
      {"a1", true, "id1", {}, {}},
      {"a2", true, "", {}, {}},
      {"neg", true, {}, -3.0, -3},
      {"f", true, {}, 2.9, 2},
      {"nf", true, {}, -2.9, -2},
      {"big", true, {}, 18446744073709551615.0, I64::max()},
      {"huge", true, {}, 1e300, I64::max()},
      {"tiny", true, {}, -1e300, I64::min()},
      {"b", true, {}, {}, {}},
      {"n", true, {}, {}, {}},
      {"arr", true, {}, {}, {}},
      {"obj", true, {}, {}, {}},
      {"inner", false, {}, {}, {}},  // only the top level is searched
      {"A0", false, {}, {}, {}},
      {"", false, {}, {}, {}},
  };
  const std::vector<std::uint8_t> bytes(kReply.begin(), kReply.end());
  // The text and byte overloads of parse() must lead to the same answers.
  const engine::JsonDocument docs[] = {engine::JsonDocument::parse(kReply),
                                       engine::JsonDocument::parse(bytes)};
  for (const engine::JsonDocument& doc : docs) {
    ASSERT_TRUE(doc.valid());
    ASSERT_TRUE(doc.isObject());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      EXPECT_EQ(doc.contains(c.key), c.present);
      EXPECT_EQ(doc.text(c.key), c.text);
      EXPECT_EQ(doc.number(c.key), c.number);
      EXPECT_EQ(doc.integer(c.key), c.integer);
    }
  }
}

TEST(JsonDocument, NonObjectRootsAnswerEveryLookupWithNothing) {
  // Valid JSON, but 100000 levels deep: a parser that recursed once per level could exhaust the
  // call stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  for (const std::string& text : {std::string("[1, 2]"), std::string("42"), std::string(R"("a0")"),
                                  std::string("null"), deep}) {
    SCOPED_TRACE(text.substr(0, 20));
    engine::LogCapture log;
    const auto doc = engine::JsonDocument::parse(text);
    EXPECT_TRUE(doc.valid());
    EXPECT_FALSE(doc.isObject());
    EXPECT_FALSE(doc.contains("a0"));
    EXPECT_FALSE(doc.text("a0"));
    EXPECT_FALSE(doc.number("a0"));
    EXPECT_FALSE(doc.integer("a0"));
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(JsonDocument, TextThatIsNotJsonGivesNoTreeAndALogLine) {
  const std::vector<std::string> garbage = {
      "",
      "   ",
      "{",
      R"({"a0":})",
      R"({"a0": 1,})",
      R"({"a0": 1} trailing)",
      "<html><body>500 Internal Server Error</body></html>",
      "\xff\xfe{",
      "{\"a1\": \"\xc3\x28\"}",  // not UTF-8
      R"({"a0": 1e400})",        // out of range
      "NaN",
      std::string(200000, '['),  // deep and unterminated
  };
  for (const std::string& text : garbage) {
    SCOPED_TRACE(text.substr(0, 20));
    engine::LogCapture log;
    const auto doc = engine::JsonDocument::parse(text);
    EXPECT_FALSE(doc.valid());
    EXPECT_FALSE(doc.isObject());
    EXPECT_FALSE(doc.text("a0"));
    EXPECT_FALSE(doc.integer("a0"));
    // Counted after the lookups, so parse() logs once and questions to a document without a tree
    // add nothing.
    EXPECT_EQ(log.count("not JSON"), 1);
  }
}

TEST(JsonDocument, MovedFromDocumentIsSafelyEmpty) {
  auto doc = engine::JsonDocument::parse(R"({"Result": "b-17"})");
  engine::JsonDocument taken = std::move(doc);
  EXPECT_EQ(taken.text("Result"), "b-17");
  // The tree went to `taken`, so the source now answers like a document whose parse failed.
  EXPECT_FALSE(doc.valid());  // NOLINT(bugprone-use-after-move): the point of the test
  EXPECT_FALSE(doc.text("Result"));
}

}  // namespace

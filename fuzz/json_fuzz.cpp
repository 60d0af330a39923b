// Any text into the JSON reader, and every kind of lookup on what it gives.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "engine/io/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet();
  const engine::JsonDocument doc = engine::JsonDocument::parse(std::span(data, size));
  if (!doc.valid()) {
    // The parse failed, so the five lookups must all come back empty; a single answer here would
    // be one drawn from a rejected text.
    fuzzing::require(!doc.isObject() && !doc.contains("a0") && !doc.text("a0") &&
                         !doc.number("a0") && !doc.integer("a0"),
                     "an invalid document answers no lookup");
    return 0;
  }
  for (int k = 0; k < 32; ++k) {
    const std::string key = "a" + std::to_string(k);
    const bool present = doc.contains(key);
    const bool asText = doc.text(key).has_value();
    const bool asNumber = doc.number(key).has_value();
    // Equality works both ways: a value such as 1.5 that number() gives must also get an answer
    // from integer().
    fuzzing::require(asNumber == doc.integer(key).has_value(), "integer follows number");
    fuzzing::require(!(asText && asNumber), "a value has one type");
    // A present key may yield neither, so only an answer for an absent key fails.
    fuzzing::require(present || (!asText && !asNumber), "a missing key yields nothing");
  }
  (void)doc.text("Result");
  (void)doc.text("error");
  (void)doc.integer("");
  return 0;
}

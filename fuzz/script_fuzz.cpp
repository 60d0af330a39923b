// Any text as a script of timed input events.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const app::ScriptParse parse = app::parseScript(fuzzing::asText(data, size), "fuzz.txt");
  if (parse.error) {
    fuzzing::require(parse.events.empty(), "a malformed script gives no events");
    return 0;
  }
  // Starting at 0 also rules out a negative first frame; two events on the same frame are allowed.
  long last = 0;
  for (const app::ScriptEvent& ev : parse.events) {
    fuzzing::require(ev.frame >= last, "frames never decrease");
    last = ev.frame;
    if (ev.action == app::ScriptAction::Purchase) {
      // Comparing with the floor rejects fractions such as 2.5, and a NaN fails every one of these
      // comparisons.
      fuzzing::require(ev.number >= 0 && ev.number <= 5 && ev.number == std::floor(ev.number),
                       "a purchase names a pack 0..5");
    }
    if (ev.action == app::ScriptAction::Advance) {
      // Infinity would pass the first test, so finiteness is asked separately.
      fuzzing::require(ev.number >= 0 && std::isfinite(ev.number), "advance is finite, >= 0");
    }
  }
  return 0;
}

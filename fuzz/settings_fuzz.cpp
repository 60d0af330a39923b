// Any settings file, and any further command-line arguments after it: the input up to its first
// NUL byte is the file, each later NUL-separated piece one argument.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzzing::asText(data, size);
  // Without a NUL the whole input is the file and no argument follows. The input "a=1", NUL, "--x"
  // writes three bytes and adds one argument.
  const std::size_t fileEnd = std::min(input.find('\0'), input.size());
  const std::string config = fuzzing::scratchDirectory() + "settings.ini";
  fuzzing::writeFile(config, data, fileEnd);

  std::vector<std::string> args = {"tindarels", "--config", config};
  std::string_view rest = fileEnd < input.size() ? input.substr(fileEnd + 1) : std::string_view{};
  // The limit of 16 counts the three fixed arguments, so at most 13 come from the input. Two NULs
  // in a row make an empty argument.
  while (!rest.empty() && args.size() < 16) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    args.emplace_back(rest.substr(0, end));
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view{};
  }
  // These pointers lead into the strings of args, so they are gathered only once args has stopped
  // growing; a later reallocation could leave them dangling.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  const app::SettingsResult result = app::parseSettings(static_cast<int>(argv.size()), argv.data());
  if (!result.exitCode) {
    const app::Settings& s = result.settings;
    fuzzing::require(!s.dataDir.empty() && s.dataDir.back() == '/', "the data folder ends in '/'");
    fuzzing::require(!s.logFile.empty(), "there is a log file");
    fuzzing::require(s.windowScale >= 0.1 && s.windowScale <= 4.0, "the window scale is checked");
  } else {
    fuzzing::require(*result.exitCode == 0 || *result.exitCode == 2, "exit 0 or 2 only");
  }
  return 0;
}

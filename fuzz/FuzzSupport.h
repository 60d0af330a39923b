#pragma once
// What every fuzz target shares: a scratch folder of its own, quiet logs, and a check that stops
// the run with a crash report when an invariant of the code under test does not hold.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/io/Log.h"

namespace fuzzing {

// A folder made once per process under the temporary directory, with a trailing '/'; removed
// when the run ends (a crashed run leaves it, beside its crash input).
inline const std::string& scratchDirectory() {
  struct Scratch {
    Scratch() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "tindarels-fuzz-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern + "/";
    }
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string path;
  };
  static const Scratch scratch;
  return scratch.path;
}

// The game's log lines and what it prints to standard output are dropped: at thousands of runs a
// second they would only slow the fuzzer. libFuzzer reports on standard error.
inline void quiet() {
  static const bool once = [] {
    engine::setLogToStderr(false);
    return std::freopen("/dev/null", "w", stdout) != nullptr;
  }();
  (void)once;
}

inline void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Crashes, so that libFuzzer keeps the input, when `holds` is false.
inline void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A fixed text field holds its NUL: nothing reading it as a C string runs past it.
template <std::size_t N>
bool terminated(const char (&field)[N]) {
  for (char c : field) {
    if (c == '\0') return true;
  }
  return false;
}

}  // namespace fuzzing

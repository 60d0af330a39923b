#pragma once
// The advertising files the more-games screen fetches: the text (records of five tab- or
// line-separated tokens: the other store's identifier, the package suffix, three text lines;
// "#" after a record ends the data) and the picture.
//
// With a folder, its "adv_96.txt" and "adv_96.png" are read afresh on every request, so they can
// be edited while the server runs. A file the folder lacks, that cannot be read or that is larger
// than kMaxFileBytes is replaced by the built-in one (and logged).

#include <cstddef>
#include <string>
#include <string_view>

namespace gameserver {

inline constexpr std::string_view kAdvertisingTextFile = "adv_96.txt";
inline constexpr std::string_view kAdvertisingPictureFile = "adv_96.png";
inline constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

// The built-in advertisement: one record and the end mark. Its lines are short enough to stand
// beside the picture on the more-games screen.
inline constexpr std::string_view kBuiltInAdvertisingText =
    "tindarels-classic\ttindarels.classic\n"
    "Tindarels Classic\n"
    "Three reels, one lever\n"
    "Touch to get it free!\n"
    "#\n";

class Advertising {
 public:
  // An empty folder serves only the built-in files.
  explicit Advertising(std::string folder);

  std::string text() const;
  std::string picture() const;

 private:
  std::string fromFolder(std::string_view name, const std::string& builtIn) const;

  std::string folder_;
  std::string builtInText_;
  std::string builtInPicture_;
};

}  // namespace gameserver

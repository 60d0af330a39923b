#pragma once
// The advertising server's addresses, built from its base URL (a setting: scheme and host, and
// port, without a path). Build them once at start and hand them to whoever sends or downloads.

#include <string>
#include <string_view>

namespace net {

struct AdvAddresses {
  std::string advertisingBase;  // "<server>/xe/ad/tindarels/"
  std::string gameServerBase;   // "<server>/gameserver/vantorix/"
  std::string textUrl;          // the advertising text: advertisingBase + "adv_96.txt"
  std::string pictureUrl;       // the advertising picture: advertisingBase + "adv_96.png"
};

// Trailing slashes of the setting are dropped, so each path follows the host exactly once.
AdvAddresses makeAdvAddresses(std::string_view adServerUrl);

// The downloaded advertising picture, in the writable directory.
inline constexpr std::string_view kAdvPictureFile = "adv_1522.png";

// `writableDirectory` + "adv_1522.png" (a '/' is put between them when the directory lacks one).
std::string advPicturePath(std::string_view writableDirectory);

}  // namespace net

/*
 * Joins fixed suffixes to the server setting and to the writable directory.
 */
#include "net/logic/AdvAddresses.h"

namespace net {

AdvAddresses makeAdvAddresses(std::string_view adServerUrl) {
  while (!adServerUrl.empty() && adServerUrl.back() == '/') adServerUrl.remove_suffix(1);
  AdvAddresses a;
  a.advertisingBase = std::string(adServerUrl) + "/xe/ad/tindarels/";
  a.gameServerBase = std::string(adServerUrl) + "/gameserver/vantorix/";
  a.textUrl = a.advertisingBase + "adv_96.txt";
  a.pictureUrl = a.advertisingBase + "adv_96.png";
  return a;
}

std::string advPicturePath(std::string_view writableDirectory) {
  std::string path(writableDirectory);
  // An empty directory gets no slash, so the path stays relative instead of starting at the root.
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(kAdvPictureFile);
}

}  // namespace net

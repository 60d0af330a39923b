// The advertising text and the picture signature check as a hostile advertising server may send
// them, and the advertising addresses built from any base URL setting.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "net/logic/AdvAddresses.h"
#include "net/logic/AdvData.h"
#include "net/logic/UrlDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet();
  const std::string_view text = fuzzing::asText(data, size);
  net::OnDownloadAdvData(text);
  (void)net::looksLikePicture(std::span(data, size));
  const net::AdvAddresses addresses = net::makeAdvAddresses(text);
  fuzzing::require(
      addresses.textUrl.ends_with("adv_96.txt") && addresses.pictureUrl.ends_with("adv_96.png"),
      "the advertising files keep their names");
  (void)net::advPicturePath(text);
  return 0;
}

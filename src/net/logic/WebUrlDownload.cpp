// The web page's picture download: a page cannot block on the network, so the download does not
// happen and the picture on file (if any) stays; the more-games screen shows without a new one.
#include "engine/io/Log.h"
#include "net/logic/UrlDownload.h"

namespace net {

bool downloadToFile(const std::string& url, const std::string&, const DownloadOptions&) {
  engine::logWarning(
      "download %s: a web page cannot wait for a download; the picture on file stays", url.c_str());
  return false;
}

}  // namespace net

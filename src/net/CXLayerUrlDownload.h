#pragma once
// A sprite showing a picture fetched from the network, for the more-games screen.
//
// create() blocks while it downloads (with short timeouts), into "adv_1522.png" in the writable
// directory. The file is replaced only by a whole picture, so after a failed download the sprite
// shows the picture of an earlier visit when there is one. Null when there is no picture to show.

#include <memory>
#include <string>

#include "engine/Sprite.h"
#include "net/logic/UrlDownload.h"

class CXLayerUrlDownload : public engine::Sprite {
 public:
  static std::shared_ptr<CXLayerUrlDownload> create(const std::string& url,
                                                    const net::DownloadOptions& options = {});

  bool init() override { return Initialize(); }
  bool Initialize() { return true; }
};

#include "net/CXLayerUrlDownload.h"

#include <filesystem>
#include <system_error>

#include "engine/Director.h"
#include "engine/io/Log.h"
#include "net/logic/AdvAddresses.h"

std::shared_ptr<CXLayerUrlDownload> CXLayerUrlDownload::create(
    const std::string& url, const net::DownloadOptions& options) {
  engine::Director* director = engine::Director::current();
  if (director == nullptr) {
    engine::logWarning("CXLayerUrlDownload: no director; nothing downloaded");
    return nullptr;
  }
  const std::string path = net::advPicturePath(director->writablePath());
  net::downloadToFile(url, path, options);

  // The cache would hand back the texture of an earlier visit: read the file afresh.
  engine::TextureCache& cache = director->textureCache();
  cache.removeTexture(path);
  engine::TexturePtr texture = cache.addImage(path);
  if (texture->isPlaceholder()) {
    // A file refused for what is in it would be refused again at every visit: it goes.
    if (cache.refused(path)) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      engine::logWarning("CXLayerUrlDownload: %s refused and deleted", path.c_str());
    }
    cache.removeTexture(path);
    engine::logWarning("CXLayerUrlDownload: no picture in %s", path.c_str());
    return nullptr;
  }
  auto sprite = engine::create<CXLayerUrlDownload>();
  if (!sprite) return nullptr;
  const engine::Rect whole{0.f, 0.f, static_cast<float>(texture->width()),
                           static_cast<float>(texture->height())};
  sprite->setTexture(std::move(texture), whole);
  return sprite;
}

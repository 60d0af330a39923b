// A downloaded picture as the texture cache loads it: the header check and the decode. Only
// files with a PNG or JPEG signature are kept by the download (UrlDownload.h), so only those are
// tried here. Inputs run up to the size of a real picture. A picture may never make the decoder
// allocate beyond the run's memory limit (fuzz/README.md gives it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FuzzSupport.h"
#include "engine/Director.h"
#include "engine/TextureCache.h"
#include "engine/backend/HeadlessBackend.h"
#include "net/logic/UrlDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet();
  static engine::Director director(engine::HeadlessBackend::create(), [] {
    engine::DirectorSettings settings;
    settings.assetsDir = fuzzing::scratchDirectory();
    settings.writableDir = fuzzing::scratchDirectory();
    return settings;
  }());
  if (!net::looksLikePicture(std::span(data, size))) return -1;  // not kept in the corpus
  const std::string name = "fuzz_picture.png";
  fuzzing::writeFile(fuzzing::scratchDirectory() + name, data, size);
  engine::TextureCache& cache = director.textureCache();
  (void)cache.addImage(name);
  cache.removeTexture(name);
  return 0;
}

// Any file as a picture the texture cache loads (the downloaded advertising picture is one): the
// header check and the decode. Inputs run up to the size of a real picture. A picture may never
// make the decoder allocate beyond the run's memory limit (fuzz/README.md gives it).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "engine/Director.h"
#include "engine/TextureCache.h"
#include "engine/backend/HeadlessBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet();
  static engine::Director director(engine::HeadlessBackend::create(), [] {
    engine::DirectorSettings settings;
    settings.assetsDir = fuzzing::scratchDirectory();
    settings.writableDir = fuzzing::scratchDirectory();
    return settings;
  }());
  const std::string name = "fuzz_picture.png";
  fuzzing::writeFile(fuzzing::scratchDirectory() + name, data, size);
  engine::TextureCache& cache = director.textureCache();
  (void)cache.addImage(name);
  cache.removeTexture(name);
  return 0;
}

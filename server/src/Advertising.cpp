/*
 * Serves the advertising text and picture from a configured folder, falling back to built-in
 * copies. Each request reads its file afresh, so a replaced file is served without a restart. An
 * empty folder name means built-in content only, with nothing logged; any other fallback leaves a
 * line in the log.
 */
#include "Advertising.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Png.h"
#include "ServerLog.h"

namespace gameserver {

Advertising::Advertising(std::string folder)
    : folder_(std::move(folder)),
      builtInText_(kBuiltInAdvertisingText),
      builtInPicture_(generatedAdvertisingPicture()) {}

std::string Advertising::text() const {
  return fromFolder(kAdvertisingTextFile, builtInText_);
}

std::string Advertising::picture() const {
  return fromFolder(kAdvertisingPictureFile, builtInPicture_);
}

std::string Advertising::fromFolder(std::string_view name, const std::string& builtIn) const {
  if (folder_.empty()) return builtIn;
  const std::filesystem::path path = std::filesystem::path(folder_) / name;
  // With an error code, a missing file becomes a logged fallback instead of an exception.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    logFault("advertising: %s: %s; serving the built-in file", path.c_str(), ec.message().c_str());
    return builtIn;
  }
  // Checked before reading, so an oversized file is not loaded; one of exactly the limit is still
  // served.
  if (size > kMaxFileBytes) {
    logFault("advertising: %s is larger than %zu bytes; serving the built-in file", path.c_str(),
             kMaxFileBytes);
    return builtIn;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in.is_open()) bytes.assign(std::istreambuf_iterator<char>(in), {});
  // An empty file that opens is no failure: it is served as empty.
  if (!in.is_open() || in.bad()) {
    logFault("advertising: cannot read %s; serving the built-in file", path.c_str());
    return builtIn;
  }
  return bytes;
}

}  // namespace gameserver

/*
 * Holds an ordered list of folders, each stored with a trailing '/', and joins names to them so
 * that the first folder containing a regular file of that name wins.
 */
#include "engine/io/AssetPaths.h"

#include <sys/stat.h>

namespace engine {

AssetPaths::AssetPaths(std::vector<std::string> folders) {
  for (std::string& f : folders) {
    if (f.empty()) continue;
    if (f.back() != '/') f += '/';
    folders_.push_back(std::move(f));
  }
}

AssetPaths AssetPaths::fromList(std::string_view list) {
  std::vector<std::string> folders;
  while (!list.empty()) {
    const size_t colon = list.find(':');
    // Without a colon, substr takes the whole rest. In "a::b" the empty middle piece is dropped by
    // the constructor.
    folders.emplace_back(list.substr(0, colon));
    list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
  }
  return AssetPaths(std::move(folders));
}

std::string AssetPaths::locate(std::string_view name) const {
  if (!name.empty() && name.front() == '/') return std::string(name);
  if (folders_.empty()) return std::string(name);
  // The last folder is not tested, since its path is the answer either way.
  for (std::size_t i = 0; i + 1 < folders_.size(); ++i) {
    std::string path = folders_[i];
    path += name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  std::string path = folders_.back();
  path += name;
  return path;
}

std::string AssetPaths::list() const {
  std::string out;
  for (const std::string& f : folders_) {
    if (!out.empty()) out += ':';
    out += f;
  }
  return out;
}

}  // namespace engine

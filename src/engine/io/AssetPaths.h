#pragma once
// Where asset files (pictures, fonts, sounds) are found: an ordered list of
// folders, searched front to back, so a folder of real art placed before the
// generated placeholders replaces them file by file.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetPaths {
 public:
  AssetPaths() = default;
  // Folders may be given with or without a trailing '/'; empty ones are skipped.
  explicit AssetPaths(std::vector<std::string> folders);
  // One folder, or several separated by ':' (the first wins).
  static AssetPaths fromList(std::string_view list);

  // The path of `name` in the first folder that has it; an absolute name as
  // it is; otherwise the path in the last folder (which does not exist, so the
  // caller's load fails and logs as usual).
  std::string locate(std::string_view name) const;

  const std::vector<std::string>& folders() const { return folders_; }
  // The folders joined with ':'.
  std::string list() const;

 private:
  std::vector<std::string> folders_;
};

}  // namespace engine

#pragma once
// Small pictures and fonts made on the spot, for tests that cannot count on
// the generated assets.

#include <functional>
#include <string>

#include "engine/Types.h"

namespace engine::testkit {

// A fresh directory under /tmp, removed with its contents at the end of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Ends with '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes a PNG of w x h whose pixel (x, y) (origin top left) is colour(x, y).
bool writePicture(const std::string& path, int width, int height,
                  const std::function<Color4B(int x, int y)>& colour);
// A picture of one colour.
bool writeSolidPicture(const std::string& path, int width, int height, Color4B colour);
// A BMFont text file "<name>.fnt" and its page "<name>.png" in dir: the digits,
// ',', 'x' and space, each glyph a filled box of glyphWidth x lineHeight
// advancing by glyphWidth + 2.
bool writeBitmapFont(const std::string& dir, const std::string& name, int glyphWidth = 10,
                     int lineHeight = 20);

}  // namespace engine::testkit

// Anti-aliased text on canvases, rendered with SDL_ttf from the installed
// DejaVu fonts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "Canvas.h"

typedef struct _TTF_Font TTF_Font;

namespace assetgen {

inline constexpr const char* kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// A narrow face for messages that must fit between fixed places (Debian's fonts-liberation).
inline constexpr const char* kNarrowBoldFile =
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf";

// Open fonts by weight, pixel size and outline width. Owns every font it opens.
class Fonts {
 public:
  Fonts() = default;
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  ~Fonts();

  // Null (and a log line) when the font file cannot be opened.
  TTF_Font* get(bool bold, int size, int outline = 0);
  TTF_Font* get(const std::string& file, int size, int outline = 0);

 private:
  std::map<std::tuple<std::string, int, int>, TTF_Font*> open_;
};

// How a piece of text looks.
struct Type {
  int size = 24;
  bool bold = true;
  Rgba fill = kWhite;
  Rgba edge = kInk;  // outline colour
  int outline = 2;   // outline width in picture units; 0 for none
};

enum class Align { Left, Centre, Right };

// Draws `text` (lines split at '\n'), x naming the left edge, centre or right
// edge by `align` and y the vertical centre of the block. The size shrinks
// until the widest line fits `maxWidth` and the block fits `maxHeight`, so a
// label never spills out of its picture. Positions and sizes are in picture
// units: on a denser canvas the text is set that many times larger.
void letter(Canvas& canvas, Fonts& fonts, std::string_view text, float x, float y, Type type,
            Align align = Align::Centre, float maxWidth = 1e9f, float maxHeight = 1e9f);

// Width in pixels of one line at the given weight and size.
int textWidth(Fonts& fonts, std::string_view line, bool bold, int size);

}  // namespace assetgen

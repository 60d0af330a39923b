#pragma once
// Fonts and rendered text.
//
// TTF fonts are named by a font file in the assets directory ("foo.ttf") or
// by a system font name ("Arial", "Arial Bold", "Helvetica", "Marker Felt"
// ...), which maps to a font of the same widths from fonts-liberation when it
// is installed, else to a DejaVu font of fonts-dejavu-core. An unknown name,
// a missing file or one the font engine cannot read falls back to DejaVu Sans
// (logged once per name).
//
// Rendered text is cached by font, size, wrap width, alignment and string;
// text is rendered white and tinted when drawn, so the colour is not part of
// the key. Lookups do not allocate. The cache is bounded: when it is full, the
// entry used longest ago is dropped, so changing numbers do not grow it
// forever (a label that shows an entry keeps its texture alive regardless).
// A text the font engine cannot render is cached as nothing to draw, so it
// is not tried again every frame.
//
// Limits, so that no text (a long server reply, say) can take the memory:
// sizes are 1..kMaxFontSize points, wrap widths at most kMaxTextExtent, at
// most kMaxTextCharacters characters are rendered, and a rendered text is
// cut to kMaxTextExtent pixels each way (a line keeps its start, wrapped
// lines their top). A cut is logged.

#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/BitmapFont.h"
#include "engine/StringMap.h"
#include "engine/Texture.h"
#include "engine/Types.h"
#include "engine/io/AssetPaths.h"

namespace engine {

class RenderDevice;
class TextureCache;

inline constexpr int kMaxFontSize = 512;
inline constexpr int kMaxTextExtent = 4096;
inline constexpr std::size_t kMaxTextCharacters = 2048;

// The DejaVu file for a system font name, or empty for a name not in the table.
std::string_view systemFontFile(std::string_view name);

struct TextStats {
  std::uint64_t rasterised = 0;  // strings rendered by the font engine
  std::uint64_t hits = 0;
  std::uint64_t evictions = 0;
  std::size_t entries = 0;
};

class TextSystem {
 public:
  TextSystem(RenderDevice& device, TextureCache& textures, std::string_view assetsDir,
             std::string systemFontDir, std::size_t capacity);
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  struct Rendered {
    // White text; null for an empty string, a text the font cannot render,
    // or when no font could be opened. It points into the cache: valid until
    // the next render() (which may evict it); copy the TexturePtr to keep it.
    const TexturePtr* texture = nullptr;
    bool missingFont = false;
  };
  // wrapWidth > 0 wraps lines at that width, aligned by align.
  Rendered render(std::string_view font, float size, std::string_view text, float wrapWidth,
                  TextAlign align);

  // Null when the .fnt (or its page picture) cannot be loaded; logged once.
  const BitmapFont* bitmapFont(std::string_view fnt);

  TextStats stats() const;
  void setCapacity(std::size_t capacity) { capacity_ = capacity; }

 private:
  struct Key {
    std::string text;
    int wrap;
    TextAlign align;
  };
  struct KeyView {
    std::string_view text;
    int wrap;
    TextAlign align;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const noexcept;
    std::size_t operator()(const Key& k) const noexcept {
      return (*this)(KeyView{k.text, k.wrap, k.align});
    }
  };
  struct KeyEq {
    using is_transparent = void;
    static KeyView view(const Key& k) { return {k.text, k.wrap, k.align}; }
    static KeyView view(const KeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const KeyView x = view(a), y = view(b);
      return x.wrap == y.wrap && x.align == y.align && x.text == y.text;
    }
  };
  struct Entry {
    TexturePtr texture;
    std::uint64_t lastUse = 0;
  };
  struct Face {
    std::string request;
    int size = 0;
    TTF_Font* font = nullptr;
    std::unordered_map<Key, Entry, KeyHash, KeyEq> cache;
  };

  Face& face(std::string_view font, int size);
  std::string resolveFont(std::string_view font);
  void evictOne();

  RenderDevice& device_;
  TextureCache& textures_;
  AssetPaths assets_;
  std::string systemFontDir_;
  std::size_t capacity_;
  bool ttfReady_ = false;
  std::vector<std::unique_ptr<Face>> faces_;
  std::size_t entries_ = 0;
  std::uint64_t tick_ = 0;
  TextStats stats_;
  StringMap<std::unique_ptr<BitmapFont>> bitmapFonts_;  // null value: known missing
  StringMap<bool> loggedFonts_;
};

}  // namespace engine

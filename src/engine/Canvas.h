#pragma once
// Immediate drawing: a call draws a picture, a text or a primitive at once,
// in call order, on the current target, without building a node.
//
//   void CasinoSlot::draw(engine::Canvas& canvas) {
//     canvas.sprite("main_back.png", {0, 0}, engine::kAnchorBottomLeft);
//     canvas.label("Arial", 30, "25", {518, 100}, engine::kAnchorCenter, engine::kBlack);
//     canvas.bmLabel("arial.fnt", gold, {640, 672}, {1, 0.5f}, {255, 255, 0}, 1.2f);
//   }
//
// Coordinates are those of the node whose draw step is running (for a layer
// at the origin: design pixels), or of the render texture between its begin
// and end. Pictures come from the texture cache and texts from the text
// cache, so a steady frame loads no file, renders no text and allocates
// nothing. A missing picture draws the placeholder; a missing font draws
// DejaVu Sans (both logged once).

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/Types.h"

struct SDL_Rect;

namespace engine {

class BitmapFont;
class Node;
class Recorder;
class RenderDevice;
class TextSystem;
class TextureCache;
struct QuadStyle;
enum class DrawKind;

struct DrawOptions {
  Vec2 scale{1.f, 1.f};
  float rotation = 0.f;  // degrees, clockwise
  std::uint8_t opacity = 255;
  Color3B color = kWhite;  // tint; for texts it multiplies the text colour
  bool flipX = false;
  bool flipY = false;
  BlendMode blend = BlendMode::Normal;
};

// A text box: width > 0 wraps the text at that width and aligns its lines;
// a box (width and height > 0) makes the label exactly that size, the text
// aligned horizontally inside it and set at its top.
struct TextBox {
  float width = 0.f;
  float height = 0.f;
  TextAlign align = TextAlign::Left;
};

// The font used when a bitmap font is missing, and its size.
inline constexpr std::string_view kBitmapFallbackFont = "Arial";
inline constexpr float kBitmapFallbackSize = 32.f;

class Canvas {
 public:
  Canvas(RenderDevice& device, TextureCache& textures, TextSystem& text);

  // --- pictures
  void sprite(std::string_view picture, Vec2 pos, Vec2 anchor = kAnchorCenter,
              const DrawOptions& options = {});
  // A rectangle of a texture (texture pixels, origin top left), e.g. cut from
  // a render texture's texture.
  void spriteRect(const Texture& texture, const Rect& source, Vec2 pos, Vec2 anchor = kAnchorCenter,
                  const DrawOptions& options = {});

  // --- texts
  void label(std::string_view font, float size, std::string_view text, Vec2 pos,
             Vec2 anchor = kAnchorCenter, Color3B color = kWhite, const DrawOptions& options = {},
             const TextBox& box = {});
  // A bitmap-font text; box.width wraps (words are not cut) and box.align
  // aligns the lines. A missing .fnt draws a TTF text of kBitmapFallbackSize.
  void bmLabel(std::string_view fnt, std::string_view text, Vec2 pos, Vec2 anchor = kAnchorCenter,
               Color3B color = kWhite, float scale = 1.f, const TextBox& box = {});

  // --- nodes: draws the node and its children now, as a child of the
  // drawing node (its position is in the current coordinates).
  void render(Node& node);

  // --- primitives, in the current line width and draw colour
  void setLineWidth(float width) { lineWidth_ = width > 0.f ? width : 1.f; }
  void setDrawColor(Color4B color) { drawColor_ = color; }
  float lineWidth() const { return lineWidth_; }
  Color4B drawColor() const { return drawColor_; }
  void line(Vec2 from, Vec2 to);
  void polyline(std::span<const Vec2> points);
  void rect(Vec2 origin, Vec2 corner);
  void fillRect(Vec2 origin, Vec2 corner);
  void fillRect(Vec2 origin, Vec2 corner, Color4B color);

  // --- for nodes and the engine
  const Affine& model() const { return model_; }
  void setModel(const Affine& m) { model_ = m; }
  void setRecorder(Recorder* recorder) { recorder_ = recorder; }
  Recorder* recorder() const { return recorder_; }
  RenderDevice& device() { return device_; }
  TextureCache& textures() { return textures_; }
  TextSystem& text() { return text_; }
  // Resets line width, draw colour and coordinates for a new frame.
  void beginFrame();

  // Draws a texture rectangle onto the content box [0, size] mapped by m
  // (content -> current coordinates), and records it.
  struct Note {
    DrawKind kind;
    std::string_view name;
    std::string_view text;
    Vec2 anchor;
    bool placeholder;
  };
  void quad(const Texture& texture, const Rect& source, const Affine& m, Size size,
            const QuadStyle& style, const Note& note);

  // TTF text laid out in a content box. Null texture: nothing to draw.
  struct TextBlock {
    const TexturePtr* texture = nullptr;
    Size content{};
    bool missingFont = false;
  };
  TextBlock layoutText(std::string_view font, float size, std::string_view text,
                       const TextBox& box);
  void drawText(const Texture* texture, Size content, const TextBox& box, bool missingFont,
                float fontSize, std::string_view text, const Affine& m, const QuadStyle& style,
                const Note& note);
  void drawBitmapText(const BitmapFont& font, std::string_view text, const TextBox& box,
                      const Affine& m, const QuadStyle& style, const Note& note);

 private:
  void record(const Note& note, const Affine& m, Size size, Color3B color, std::uint8_t opacity,
              const Rect* source);
  void recordPrimitive(std::string_view name, Vec2 first);
  void segment(Vec2 from, Vec2 to, float extendStart, float extendEnd);

  RenderDevice& device_;
  TextureCache& textures_;
  TextSystem& text_;
  Recorder* recorder_ = nullptr;
  Affine model_{};
  float lineWidth_ = 1.f;
  Color4B drawColor_{255, 255, 255, 255};
};

}  // namespace engine

/*
 * Turns drawing calls into textured or filled quads on the render device, and mirrors them into a
 * recorder when one is set. Pictures and texts follow one path: find the texture and its size,
 * build a matrix from the current model and the placement, draw, then record. Primitives map their
 * points through the model first and build their quads from the results. The model, line width and
 * draw colour are shared state that lasts from call to call until changed, so beginFrame has to
 * run before a frame's first drawing.
 */
#include "engine/Canvas.h"

#include <cmath>

#include "engine/BitmapFont.h"
#include "engine/Node.h"
#include "engine/Recorder.h"
#include "engine/Text.h"
#include "engine/TextureCache.h"
#include "engine/backend/RenderDevice.h"

namespace engine {
namespace {

// Multiplies the base colour by the tint, channel by channel, while opacity is passed on
// unchanged. Adding 127 before dividing rounds to the nearest value: 255 leaves the other factor
// as it is, and 128 with 128 gives 64.
QuadStyle styleOf(const DrawOptions& o, Color3B base = kWhite) {
  auto mul = [](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
  };
  return QuadStyle{
      {mul(base.r, o.color.r), mul(base.g, o.color.g), mul(base.b, o.color.b), o.opacity},
      o.flipX,
      o.flipY,
      o.blend};
}

SDL_Rect toSdl(const Rect& r) {
  return SDL_Rect{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                  static_cast<int>(std::lround(r.w)), static_cast<int>(std::lround(r.h))};
}

// Counts characters rather than bytes, so the estimated width of a text with a missing font does
// not grow with multi-byte letters.
std::size_t codePoints(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    nextCodePoint(text, i);
    ++n;
  }
  return n;
}

}  // namespace

Canvas::Canvas(RenderDevice& device, TextureCache& textures, TextSystem& text)
    : device_(device), textures_(textures), text_(text) {}

// The recorder is left as set, so recording goes on across frames.
void Canvas::beginFrame() {
  model_ = Affine::identity();
  lineWidth_ = 1.f;
  drawColor_ = {255, 255, 255, 255};
}

// Callers check recorder_ first, as it is used here without a test. The strings are copied because
// the note holds views that may end with the drawing call.
void Canvas::record(const Note& note, const Affine& m, Size size, Color3B color,
                    std::uint8_t opacity, const Rect* source) {
  DrawRecord r;
  r.kind = note.kind;
  r.name = std::string(note.name);
  r.text = std::string(note.text);
  r.anchor = note.anchor;
  // The recorded position is where the anchor point lands after the whole transform, not the
  // lower-left corner of the content.
  r.position = m.apply({note.anchor.x * size.width, note.anchor.y * size.height});
  // These are lengths, so a mirrored matrix still records a positive scale.
  r.scale = {std::hypot(m.a, m.b), std::hypot(m.c, m.d)};
  // Clockwise degrees, as in DrawOptions: m.a = 0 with m.b = -1 gives 90.
  r.rotation = std::atan2(-m.b, m.a) * 180.f / 3.14159265358979f;
  r.color = color;
  r.opacity = opacity;
  if (source) r.source = *source;
  r.offscreen = device_.drawingOffscreen();
  r.placeholder = note.placeholder;
  recorder_->add(std::move(r));
}

void Canvas::quad(const Texture& texture, const Rect& source, const Affine& m, Size size,
                  const QuadStyle& style, const Note& note) {
  const SDL_Rect src = toSdl(source);
  device_.drawQuad(texture, src, m, size, style);
  if (recorder_) {
    // A source rectangle is recorded just for cut-outs. The exact float comparison works for whole
    // textures because sprite() builds its rectangle from the same integer sizes.
    const bool whole = source.x == 0.f && source.y == 0.f &&
                       source.w == static_cast<float>(texture.width()) &&
                       source.h == static_cast<float>(texture.height());
    record(note, m, size, {style.modulate.r, style.modulate.g, style.modulate.b}, style.modulate.a,
           whole ? nullptr : &source);
  }
}

void Canvas::sprite(std::string_view picture, Vec2 pos, Vec2 anchor, const DrawOptions& o) {
  const Texture& tex = textures_.image(picture);
  const Size size{static_cast<float>(tex.width()), static_cast<float>(tex.height())};
  const Affine m = model_ * placement(pos, anchor, size, o.rotation, o.scale.x, o.scale.y);
  quad(tex, {0.f, 0.f, size.width, size.height}, m, size, styleOf(o),
       {DrawKind::Picture, picture, {}, anchor, tex.isPlaceholder()});
}

void Canvas::spriteRect(const Texture& texture, const Rect& source, Vec2 pos, Vec2 anchor,
                        const DrawOptions& o) {
  const Size size{source.w, source.h};
  const Affine m = model_ * placement(pos, anchor, size, o.rotation, o.scale.x, o.scale.y);
  quad(texture, source, m, size, styleOf(o),
       {DrawKind::Picture, texture.name(), {}, anchor, texture.isPlaceholder()});
}

// Finds the texture and the content size without drawing, so a caller can place the text by its
// anchor before calling drawText.
Canvas::TextBlock Canvas::layoutText(std::string_view font, float size, std::string_view text,
                                     const TextBox& box) {
  const TextSystem::Rendered r = text_.render(font, size, text, box.width, box.align);
  TextBlock block;
  block.texture = r.texture;
  block.missingFont = r.missingFont;
  Size natural{0.f, size};
  if (r.missingFont) {
    // With no font to measure, a character is taken as 0.6 of the font size wide: "abcd" at size
    // 20 becomes 48 by 20.
    natural = {0.6f * size * static_cast<float>(codePoints(text)), size};
  } else if (r.texture) {
    natural = {static_cast<float>((*r.texture)->width()),
               static_cast<float>((*r.texture)->height())};
  }
  // Each side of the box overrides the natural size on its own: a 120 by 40 text in a box of width
  // 200 and height 0 gets 200 by 40.
  block.content = {box.width > 0.f ? box.width : natural.width,
                   box.height > 0.f ? box.height : natural.height};
  return block;
}

void Canvas::drawText(const Texture* texture, Size content, const TextBox& box, bool missingFont,
                      float fontSize, std::string_view text, const Affine& m,
                      const QuadStyle& style, const Note& note) {
  if (missingFont) {
    const Texture& ph = *textures_.placeholder();
    // The placeholder is stretched to the estimated text size but kept within the content, so a
    // large box is not filled by it.
    const Size phSize{
        std::min(content.width, 0.6f * fontSize * static_cast<float>(codePoints(text))),
        std::min(content.height, fontSize)};
    device_.drawQuad(ph, SDL_Rect{0, 0, ph.width(), ph.height()}, m, phSize, style);
  } else if (texture) {
    const float tw = static_cast<float>(texture->width());
    const float th = static_cast<float>(texture->height());
    const float x = box.align == TextAlign::Left     ? 0.f
                    : box.align == TextAlign::Center ? (content.width - tw) * 0.5f
                                                     : content.width - tw;
    // y runs up from the lower left, so the height difference moves the text to the top. A 120 by
    // 40 texture centred in 200 by 100 lands at (40, 60).
    const Affine inner = m * Affine::translation({x, content.height - th});
    device_.drawQuad(*texture, SDL_Rect{0, 0, texture->width(), texture->height()}, inner, {tw, th},
                     style);
  }
  // Recorded even if there was no texture to draw, so empty texts show up as well. The placeholder
  // flag is set from missingFont here, whatever the caller's note says.
  if (recorder_) {
    Note n = note;
    n.placeholder = missingFont;
    record(n, m, content, {style.modulate.r, style.modulate.g, style.modulate.b}, style.modulate.a,
           nullptr);
  }
}

void Canvas::label(std::string_view font, float size, std::string_view text, Vec2 pos, Vec2 anchor,
                   Color3B color, const DrawOptions& o, const TextBox& box) {
  const TextBlock block = layoutText(font, size, text, box);
  const Affine m = model_ * placement(pos, anchor, block.content, o.rotation, o.scale.x, o.scale.y);
  drawText(block.texture ? block.texture->get() : nullptr, block.content, box, block.missingFont,
           size, text, m, styleOf(o, color), {DrawKind::Text, font, text, anchor, false});
}

void Canvas::drawBitmapText(const BitmapFont& font, std::string_view text, const TextBox& box,
                            const Affine& m, const QuadStyle& style, const Note& note) {
  // Each glyph is its own quad; its corner is in label space, so m is applied after the shift. The
  // box height plays no part for bitmap text.
  font.layout(text, box.width, box.align, [&](const Texture& page, const Rect& src, Vec2 corner) {
    device_.drawQuad(page, toSdl(src), m * Affine::translation(corner), {src.w, src.h}, style);
  });
  // One record covers the whole text, not one per glyph, and the text is measured again only when
  // recording.
  if (recorder_) {
    record(note, m, font.measure(text, box.width),
           {style.modulate.r, style.modulate.g, style.modulate.b}, style.modulate.a, nullptr);
  }
}

void Canvas::bmLabel(std::string_view fnt, std::string_view text, Vec2 pos, Vec2 anchor,
                     Color3B color, float scale, const TextBox& box) {
  const BitmapFont* font = text_.bitmapFont(fnt);
  if (!font) {
    // The scale goes in through the options, and the record then names the fallback font instead
    // of fnt.
    label(kBitmapFallbackFont, kBitmapFallbackSize, text, pos, anchor, color,
          {.scale = {scale, scale}}, box);
    return;
  }
  const Size size = font->measure(text, box.width);
  const Affine m = model_ * placement(pos, anchor, size, 0.f, scale, scale);
  drawBitmapText(*font, text, box, m, styleOf({}, color),
                 {DrawKind::Text, fnt, text, anchor, false});
}

void Canvas::render(Node& node) {
  node.visit(*this, model_);
}

// Keeps only the first point and the current draw colour, so the colour must still be the one
// drawn with when this is called.
void Canvas::recordPrimitive(std::string_view name, Vec2 first) {
  if (!recorder_) return;
  DrawRecord r;
  r.kind = DrawKind::Primitive;
  r.name = std::string(name);
  r.position = model_.apply(first);
  r.color = {drawColor_.r, drawColor_.g, drawColor_.b};
  r.opacity = drawColor_.a;
  r.offscreen = device_.drawingOffscreen();
  recorder_->add(std::move(r));
}

// Builds the quad after mapping both ends, so line width and extensions are in target units and do
// not grow with the model's scale. From (0, 0) to (10, 0) with width 2 and no transform, the
// corners are (0, 1), (10, 1), (10, -1) and (0, -1).
void Canvas::segment(Vec2 from, Vec2 to, float extendStart, float extendEnd) {
  const Vec2 a = model_.apply(from);
  const Vec2 b = model_.apply(to);
  const Vec2 d = b - a;
  const float length = std::hypot(d.x, d.y);
  // Guards the division below: a segment whose ends coincide has no direction and draws nothing.
  if (length < 1e-6f) return;
  const Vec2 u = d * (1.f / length);
  const Vec2 n = Vec2{-u.y, u.x} * (lineWidth_ * 0.5f);
  const Vec2 s = a - u * extendStart;
  const Vec2 e = b + u * extendEnd;
  const Vec2 corners[4] = {s + n, e + n, e - n, s - n};
  device_.fillQuad(corners, drawColor_);
}

void Canvas::line(Vec2 from, Vec2 to) {
  segment(from, to, 0.f, 0.f);
  recordPrimitive("line", from);
}

void Canvas::polyline(std::span<const Vec2> points) {
  if (points.size() < 2) return;
  const float half = lineWidth_ * 0.5f;
  // Interior joints are covered by extending both segments that meet there.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // With three points the first segment is extended at its end and the second at its start; the
    // two outer ends stay flush.
    segment(points[i], points[i + 1], i > 0 ? half : 0.f, i + 2 < points.size() ? half : 0.f);
  }
  recordPrimitive("polyline", points[0]);
}

void Canvas::rect(Vec2 origin, Vec2 corner) {
  const float half = lineWidth_ * 0.5f;
  const Vec2 p[4] = {origin, {corner.x, origin.y}, corner, {origin.x, corner.y}};
  // Extending each side by half a width fills the corners: a rect from (0, 0) to (10, 10) with
  // line width 2 reaches from -1 to 11.
  for (int i = 0; i < 4; ++i) segment(p[i], p[(i + 1) % 4], half, half);
  recordPrimitive("rect", origin);
}

void Canvas::fillRect(Vec2 origin, Vec2 corner) {
  fillRect(origin, corner, drawColor_);
}

void Canvas::fillRect(Vec2 origin, Vec2 corner, Color4B color) {
  // All four corners are mapped one by one, so the filled area follows a rotated or skewed model.
  const Vec2 corners[4] = {model_.apply(origin), model_.apply({corner.x, origin.y}),
                           model_.apply(corner), model_.apply({origin.x, corner.y})};
  device_.fillQuad(corners, color);
  if (recorder_) {
    // recordPrimitive reads drawColor_, so the given colour is put there for the call and the
    // caller's colour restored afterwards.
    const Color4B saved = drawColor_;
    drawColor_ = color;
    recordPrimitive("fillRect", origin);
    drawColor_ = saved;
  }
}

}  // namespace engine

#pragma once
// What each frame drew, said and played: the test's view of the screen.
//
// Attached to the director (Director::setRecorder), the recorder keeps, per
// frame, every drawing call in order (pictures, texts, primitives; also those
// drawn into render textures, marked offscreen), the log lines written during
// the frame, and the sound requests reported to it (connect the audio
// object's listener to noteSound). Without a recorder nothing is kept and
// drawing pays nothing for it.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Types.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"

namespace engine {

enum class DrawKind { Picture, Text, Primitive };

struct DrawRecord {
  DrawKind kind = DrawKind::Picture;
  // Picture: the file name asked for (also when the placeholder was drawn).
  // Text: the font (TTF name or .fnt file). Primitive: "line", "polyline",
  // "rect" or "fillRect".
  std::string name;
  std::string text;  // texts only
  Vec2 position{};   // where the anchor point landed (design pixels of the target)
  Vec2 anchor{};
  Vec2 scale{1.f, 1.f};    // total scale on the target (magnitudes)
  float rotation = 0.f;    // total clockwise rotation, degrees
  Color3B color = kWhite;  // tint (text: text colour; primitive: draw colour)
  std::uint8_t opacity = 255;
  std::optional<Rect> source;  // cut rectangles: the source, texture pixels
  bool offscreen = false;      // drawn into a render texture
  bool placeholder = false;    // the picture or font was missing
};

struct FrameRecord {
  long frame = 0;
  std::vector<DrawRecord> draws;
  std::vector<std::string> logLines;
  std::vector<SoundEvent> sounds;

  // On-screen draws only (not those into render textures), in order.
  std::vector<std::string> texts() const;
  std::vector<std::string> pictures() const;
  const DrawRecord* findPicture(std::string_view name) const;
  const DrawRecord* findText(std::string_view text) const;
  int countPicture(std::string_view name) const;
  bool logged(std::string_view line) const;
};

class Recorder {
 public:
  // Keeps the last `keep` finished frames.
  explicit Recorder(std::size_t keep = 600);

  void beginFrame(long frame);
  void endFrame();
  void add(DrawRecord record) { current_.draws.push_back(std::move(record)); }
  void noteSound(const SoundEvent& event) { current_.sounds.push_back(event); }

  // The last finished frame (an empty record before the first).
  const FrameRecord& last() const;
  // The frame being drawn (draws made before the first frame land here too).
  const FrameRecord& current() const { return current_; }
  const std::deque<FrameRecord>& history() const { return history_; }
  // From now on no log line is kept with the frames (a benchmark: keeping
  // them formats every line, trace lines too).
  void stopLogCapture() { log_.reset(); }

 private:
  std::size_t keep_;
  FrameRecord current_;
  std::deque<FrameRecord> history_;
  std::optional<LogCapture> log_{std::in_place};
};

}  // namespace engine

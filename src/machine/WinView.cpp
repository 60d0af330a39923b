/*
 * Draws the win effects of a machine screen through the canvas it is handed: pay lines, star
 * bursts, line amounts, falling coins and side lights. Most of it is immediate drawing that has to
 * be called again for each frame. What lasts between frames sits with the caller (the coin shower,
 * the neon frame counter) or in the two classes. StarBursts adds particle nodes to a parent and
 * clears out finished ones on the next add. LineAmounts is filled by show and emptied by its own
 * draw, so show must come first in each frame.
 */
#include "machine/WinView.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <tuple>

#include "engine/Canvas.h"
#include "engine/ParticleSystem.h"
#include "machine/logic/PayLineInk.h"
#include "machine/logic/SlotTables.h"

namespace machine {
namespace {

constexpr float kPayLineWidth = 6.f;
// The casing around a line's ink, and the halo around the casing (full widths).
constexpr float kCasingWidth = kPayLineWidth + 4.f;
constexpr float kHaloWidth = kCasingWidth + 3.f;
constexpr std::uint8_t kHaloAlpha = 200;
constexpr int kStarBurstZ = 10;
constexpr int kNeonFrames = 40;

// Side-light pattern 1..3 per neonFrame: 0-9 one, 10-19 two, 20-29 three, 30-39 two.
constexpr int neonPattern(int frame) {
  const int quarter = frame / 10;
  return quarter == 0 ? 1 : (quarter == 2 ? 3 : 2);
}

struct NeonPictures {
  const char* upDownLeft;   // at x 15
  const char* upDownRight;  // at x 705
  const char* midLeft;
  const char* midRight;
};

// Entry i holds pattern i + 1, which is why drawLeon subtracts 1. The "_R" pictures go on the left
// side and the "_L" pictures on the right.
constexpr std::array<NeonPictures, 3> kNeon{{
    {"main_leonupdown_R01.png", "main_leonupdown_L01.png", "main_leonmid_R01.png",
     "main_leonmid_L01.png"},
    {"main_leonupdown_R02.png", "main_leonupdown_L02.png", "main_leonmid_R02.png",
     "main_leonmid_L02.png"},
    {"main_leonupdown_R03.png", "main_leonupdown_L03.png", "main_leonmid_R03.png",
     "main_leonmid_L03.png"},
}};

// The order is the colour number that starBurstConfig takes, so moving an entry changes what
// callers get.
constexpr std::array<engine::Color4F, 4> kStarColours{{
    {1.f, 0.f, 0.f, 1.f},  // red
    {1.f, 1.f, 0.f, 1.f},  // yellow
    {1.f, 1.f, 1.f, 1.f},  // white
    {1.f, 0.f, 1.f, 1.f},  // magenta
}};

// Entry 0 of PayLines counts as no line, so valid numbers run from 1 to size - 1.
bool hasDrawing(int line) {
  return line >= 1 && line < static_cast<int>(PayLines.size());
}

}  // namespace

// Any number may be passed: one without a drawing starts from white, which passes the contrast
// test at once.
engine::Color3B payLineColour(int line) {
  const Rgb ink = payLineInk(line);
  return {ink.r, ink.g, ink.b};
}

// Paints from the widest stroke to the narrowest, because each pass covers the middle of the one
// before. Another order would bury the ink.
void drawPayLines(engine::Canvas& canvas, int line) {
  if (!hasDrawing(line)) return;
  const PayLineDrawing& d = PayLines[static_cast<std::size_t>(line)];
  // The halo and the casing, each as one polyline so that its joints are closed.
  std::array<engine::Vec2, std::tuple_size_v<decltype(d.points)>> path{};
  // A line of n segments has n + 1 points, so 4 segments give 5. The clamp keeps a bad segment
  // count inside the point array.
  const std::size_t points = static_cast<std::size_t>(
      std::clamp<int>(d.segments + 1, 0, static_cast<int>(d.points.size())));
  for (std::size_t i = 0; i < points; ++i) {
    path[i] = {static_cast<float>(d.points[i].x), static_cast<float>(d.points[i].y)};
  }
  const std::span<const engine::Vec2> polyline(path.data(), points);
  canvas.setDrawColor({kPayLineHalo.r, kPayLineHalo.g, kPayLineHalo.b, kHaloAlpha});
  canvas.setLineWidth(kHaloWidth);
  canvas.polyline(polyline);
  canvas.setDrawColor({kPayLineCasing.r, kPayLineCasing.g, kPayLineCasing.b, 255});
  canvas.setLineWidth(kCasingWidth);
  canvas.polyline(polyline);
  const engine::Color3B c = payLineColour(line);
  canvas.setDrawColor({c.r, c.g, c.b, 255});
  canvas.setLineWidth(kPayLineWidth);
  // The second condition keeps i + 1 inside the array, the same limit the clamp sets for the
  // polyline.
  for (int i = 0; i < d.segments && i + 1 < static_cast<int>(d.points.size()); ++i) {
    const LinePoint& from = d.points[static_cast<std::size_t>(i)];
    const LinePoint& to = d.points[static_cast<std::size_t>(i + 1)];
    canvas.line({static_cast<float>(from.x), static_cast<float>(from.y)},
                {static_cast<float>(to.x), static_cast<float>(to.y)});
  }
}

engine::ParticleConfig starBurstConfig(int colour) {
  engine::ParticleConfig c;
  c.texture = "ParticleStars.png";
  c.totalParticles = 100;
  c.duration = 0.5f;
  c.gravity = {0.f, 0.f};
  c.angle = 90.f;
  c.angleVar = 360.f;
  c.speed = 70.f;
  c.speedVar = 40.f;
  c.radialAccel = 0.f;
  c.radialAccelVar = 0.f;
  c.tangentialAccel = 0.f;
  c.tangentialAccelVar = 0.f;
  c.positionVar = {0.f, 0.f};
  c.life = 3.f;
  c.lifeVar = 0.f;
  c.startSpin = 0.f;
  c.startSpinVar = 0.f;
  c.endSpin = 0.f;
  c.endSpinVar = 2000.f;
  // Adding 4 after the first remainder brings negative numbers into 0..3: -1 gives -1, then 3,
  // which is magenta.
  c.startColor = kStarColours[static_cast<std::size_t>(((colour % 4) + 4) % 4)];
  c.startColorVar = {0.3f, 0.3f, 0.3f, 1.f};
  c.endColor = {1.f, 0.1f, 0.f, 0.2f};
  c.endColorVar = {0.1f, 0.1f, 0.1f, 0.2f};
  c.startSize = 30.f;
  c.startSizeVar = 0.f;
  c.endSize = engine::ParticleConfig::kSameAsStart;
  c.emissionRate = 7000.f;
  c.blend = engine::BlendMode::Normal;
  return c;
}

void StarBursts::add(engine::Node& parent, engine::Vec2 at, int colour) {
  // Clears the list before adding: entries whose burst is already gone are dropped, and finished
  // bursts are also detached from their parent. A burst must be both inactive and empty, since its
  // stars live 3 s while it emits for only 0.5 s.
  std::erase_if(bursts_, [](const std::weak_ptr<engine::ParticleSystem>& weak) {
    const auto burst = weak.lock();
    if (!burst) return true;
    if (burst->isActive() || burst->particleCount() > 0) return false;
    burst->removeFromParent();
    return true;
  });
  auto burst = engine::ParticleSystem::create(starBurstConfig(colour));
  if (!burst) return;
  burst->setPosition(at);
  parent.addChild(burst, kStarBurstZ);
  // Only a weak reference is kept, so this list never keeps a burst alive by itself.
  bursts_.push_back(burst);
}

void LineAmounts::show(std::string_view text, engine::Color3B colour,
                       std::span<const engine::Vec2> at, const engine::TextBox& box) {
  text_.assign(text);
  colour_ = colour;
  box_ = box;
  // Points beyond the array's size, one per reel, are left out.
  count_ = std::min(at.size(), at_.size());
  std::copy_n(at.begin(), count_, at_.begin());
}

void LineAmounts::draw(engine::Canvas& canvas) {
  for (std::size_t i = 0; i < count_; ++i) {
    canvas.bmLabel("arial.fnt", text_, at_[i], engine::kAnchorCenter, colour_, 1.f, box_);
  }
  // Emptying the count makes the amounts vanish in the next frame unless show is called again.
  count_ = 0;
}

void drawCoinAnimation(engine::Canvas& canvas, CoinShower& shower, int win) {
  const int count = coinShowerCount(win);
  // Stepping comes before drawing because a refilled coin can still have picture 0. The fall is
  // tied to calls, not to time, so drawing twice in a frame doubles the speed.
  stepCoinShower(shower, count);
  for (int i = 0; i < count; ++i) {
    const CoinParticle& coin = shower[static_cast<std::size_t>(i)];
    char picture[16];
    // Pads the number to three digits: 7 gives "007.png" and 12 gives "012.png".
    std::snprintf(picture, sizeof picture, coin.picture < 10 ? "00%d.png" : "0%d.png",
                  coin.picture);
    canvas.sprite(picture, {static_cast<float>(coin.x), static_cast<float>(coin.y)},
                  engine::kAnchorBottomLeft, {.scale = {0.5f, 0.5f}});
  }
}

void drawLeon(engine::Canvas& canvas, int& neonFrame) {
  // Restarts the cycle on an out-of-range counter, which would otherwise index outside kNeon.
  if (neonFrame < 0 || neonFrame >= kNeonFrames) neonFrame = 0;
  const NeonPictures& p = kNeon[static_cast<std::size_t>(neonPattern(neonFrame) - 1)];
  canvas.sprite(p.upDownLeft, {15, 92});
  canvas.sprite(p.upDownLeft, {15, 535});
  canvas.sprite(p.upDownRight, {705, 92});
  canvas.sprite(p.upDownRight, {705, 535});
  canvas.sprite(p.midLeft, {15, 320});
  canvas.sprite(p.midRight, {705, 320});
  neonFrame = neonFrame + 1 >= kNeonFrames ? 0 : neonFrame + 1;
}

void drawLeonBlue(engine::Canvas& canvas) {
  // Positions here are lower-left corners, while drawLeon passes no anchor, so coordinates should
  // not be copied from one to the other unchecked.
  constexpr engine::Vec2 kLowerLeft = engine::kAnchorBottomLeft;
  canvas.sprite("main_leonupdownBlue_R.png", {0, -15}, kLowerLeft);
  canvas.sprite("main_leonupdownBlue_L.png", {672, -15}, kLowerLeft);
  canvas.sprite("main_leonmidBlue_R.png", {0, 195}, kLowerLeft);
  canvas.sprite("main_leonmidBlue_L.png", {672, 195}, kLowerLeft);
  canvas.sprite("main_leonupdownBlue_R.png", {0, 414}, kLowerLeft);
  canvas.sprite("main_leonupdownBlue_L.png", {672, 414}, kLowerLeft);
}

}  // namespace machine

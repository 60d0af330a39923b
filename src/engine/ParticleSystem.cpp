/*
 * Simulates a cloud of short-lived particles and draws them as one batch. create loads the
 * texture, seeds the random source and schedules advance, which each frame emits new particles,
 * ages the old ones and moves the rest. Positions are relative to the node, so moving the node
 * moves the whole cloud. draw first offers the particles to the device as turned sprites through
 * drawTurned; if that is refused, it builds two triangles for each particle. Either way, record
 * then notes the cloud as a single picture.
 */
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Recorder.h"
#include "engine/backend/RenderDevice.h"

namespace engine {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;
constexpr int kMaxParticles = 10000;

float clamp01(float v) {
  return std::clamp(v, 0.f, 1.f);
}

// A colour that is not a number (a particle of almost no life) is transparent.
std::uint8_t toByte(float v) {
  // The NaN test comes first because clamp lets NaN through and lround has no defined result for
  // it. A value of 0.5 gives 127.5, rounded to 128.
  return std::isnan(v) ? 0 : static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.f));
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

std::shared_ptr<ParticleSystem> ParticleSystem::create(ParticleConfig config) {
  auto ps = std::make_shared<ParticleSystem>();
  // The clamp also keeps a negative count from turning into a huge size_t in the reserves below.
  config.totalParticles = std::clamp(config.totalParticles, 0, kMaxParticles);
  ps->config_ = std::move(config);
  if (Director* director = Director::current()) {
    ps->texture_ = director->textureCache().addImage(ps->config_.texture);
    // One number from the director's generator seeds this system, which then draws from its own.
    ps->random_ = Random(director->random().next());
  }
  const auto n = static_cast<std::size_t>(ps->config_.totalParticles);
  ps->particles_.reserve(n);
  // Each particle takes four corners and six indices, so 100 particles reserve 400 and 600.
  ps->vertices_.reserve(n * 4);
  ps->indices_.reserve(n * 6);
  ps->sprites_.reserve(n);
  // The schedule belongs to the node, so capturing the raw pointer is safe.
  ParticleSystem* self = ps.get();
  ps->schedule([self](float dt) { self->advance(dt); });
  return ps;
}

void ParticleSystem::emitOne() {
  const ParticleConfig& c = config_;
  Particle p{};
  p.life = std::max(0.f, vary(c.life, c.lifeVar));
  // The rates below divide by life, so a particle without life is dropped here. The caller still
  // counts it as emitted.
  if (p.life <= 0.f) return;
  p.pos = {vary(0.f, c.positionVar.x), vary(0.f, c.positionVar.y)};
  const float a = vary(c.angle, c.angleVar) * kDegToRad;
  const float speed = vary(c.speed, c.speedVar);
  p.dir = Vec2{std::cos(a), std::sin(a)} * speed;
  p.radialAccel = vary(c.radialAccel, c.radialAccelVar);
  p.tangentialAccel = vary(c.tangentialAccel, c.tangentialAccelVar);
  const Color4F start{clamp01(vary(c.startColor.r, c.startColorVar.r)),
                      clamp01(vary(c.startColor.g, c.startColorVar.g)),
                      clamp01(vary(c.startColor.b, c.startColorVar.b)),
                      clamp01(vary(c.startColor.a, c.startColorVar.a))};
  const Color4F end{
      clamp01(vary(c.endColor.r, c.endColorVar.r)), clamp01(vary(c.endColor.g, c.endColorVar.g)),
      clamp01(vary(c.endColor.b, c.endColorVar.b)), clamp01(vary(c.endColor.a, c.endColorVar.a))};
  p.color = start;
  // Change per second: alpha going from 1 to 0 over a life of 2 s gives -0.5.
  p.deltaColor = {(end.r - start.r) / p.life, (end.g - start.g) / p.life,
                  (end.b - start.b) / p.life, (end.a - start.a) / p.life};
  p.size = std::max(0.f, vary(c.startSize, c.startSizeVar));
  // With kSameAsStart no size change is worked out; otherwise 32 to 8 over 2 s gives -12 per
  // second.
  if (c.endSize != ParticleConfig::kSameAsStart) {
    const float endSize = std::max(0.f, vary(c.endSize, c.endSizeVar));
    p.deltaSize = (endSize - p.size) / p.life;
  }
  p.rotation = vary(c.startSpin, c.startSpinVar);
  p.deltaRotation = (vary(c.endSpin, c.endSpinVar) - p.rotation) / p.life;
  particles_.push_back(p);
}

void ParticleSystem::advance(float dt) {
  const ParticleConfig& c = config_;
  if (active_ && c.emissionRate > 0.f) {
    // Seconds between two particles. At 50 per second this is 0.02, so a frame of 0.05 s from an
    // empty counter emits two and carries 0.01 over.
    const float rate = 1.f / c.emissionRate;
    emitCounter_ += dt;
    while (particles_.size() < static_cast<std::size_t>(c.totalParticles) && emitCounter_ >= rate) {
      emitOne();
      emitCounter_ -= rate;
    }
    // A full system does not save up a burst for later.
    if (particles_.size() >= static_cast<std::size_t>(c.totalParticles)) {
      emitCounter_ = std::min(emitCounter_, rate);
    }
  }
  elapsed_ += dt;
  // A negative duration never ends the emission. Once inactive, the system emits nothing more, but
  // living particles play out.
  if (c.duration >= 0.f && elapsed_ >= c.duration) active_ = false;

  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.life -= dt;
    if (p.life <= 0.f) {
      // The last particle fills the gap, and i stays put so that it is updated too. This avoids
      // shifting the rest but does not keep their order.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    Vec2 radial{};
    const float len = std::hypot(p.pos.x, p.pos.y);
    // At the centre there is no outward direction, so radial and tangential both stay zero and
    // only gravity acts.
    if (len > 1e-6f) radial = p.pos * (1.f / len);
    const Vec2 tangential{-radial.y, radial.x};
    const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
    // Velocity changes first, and the new velocity then moves the particle.
    p.dir += accel * dt;
    p.pos += p.dir * dt;
    p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
               p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt};
    p.size = std::max(0.f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }
}

void ParticleSystem::draw(Canvas& canvas) {
  if (!texture_ || particles_.empty()) return;
  const Affine& m = canvas.model();
  if (drawTurned(canvas)) {
    record(canvas);
    return;
  }
  const float tw = static_cast<float>(texture_->width());
  const float th = static_cast<float>(texture_->height());
  // A particle's size is its width; a 64 by 32 picture gives 0.5, so its height is half of that.
  const float aspect = tw > 0.f ? th / tw : 1.f;
  vertices_.clear();
  indices_.clear();
  const float nodeAlpha = static_cast<float>(opacity()) / 255.f;
  // The largest particle on the target decides whose pixels all of them are
  // drawn from: the picture's own, or its denser copy when that one is larger.
  const float stretch = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  float widest = 0.f;
  for (const Particle& p : particles_) {
    const float hw = p.size * 0.5f;
    const float hh = hw * aspect;
    // Read from the right: turn about the particle's own centre, move to its position, then apply
    // the node's transform.
    const Affine place = m * Affine::translation(p.pos) * Affine::rotationClockwise(p.rotation);
    const SDL_Color col{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b),
                        toByte(p.color.a * nodeAlpha)};
    const int base = static_cast<int>(vertices_.size());
    const Vec2 corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    // Corners run upward in y while v runs downward in the picture, so the lower corners take v =
    // 1.
    const float uv[4][2] = {{0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}, {0.f, 0.f}};
    for (int k = 0; k < 4; ++k) {
      const Vec2 q = place.apply(corners[k]);
      vertices_.push_back(SDL_Vertex{{q.x, q.y}, col, {uv[k][0], uv[k][1]}});
    }
    // Two triangles share the diagonal: with base 4 the indices are 4, 5, 6 and 4, 6, 7.
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
    widest = std::max(widest, p.size * stretch);
  }
  // Target pixels per picture pixel: a widest particle of 128 on a picture 64 wide asks for 2.
  const Texture& pixels = texture_->pixelsFor(tw > 0.f ? widest / tw : 1.f);
  canvas.device().drawTriangles(&pixels, vertices_, indices_, config_.blend);
  record(canvas);
}

bool ParticleSystem::drawTurned(Canvas& canvas) {
  // The node's own placement must keep shapes: one scale, a turn, no mirror.
  const Affine& m = canvas.model();
  const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  const float det = m.a * m.d - m.b * m.c;
  // Rejects a collapsed or mirrored model, axis scales differing by more than 0.1%, and axes that
  // are not at right angles (their dot product is not near zero).
  if (sx < 1e-6f || det <= 0.f || std::fabs(sx - sy) > 1e-3f * sx ||
      std::fabs(m.a * m.c + m.b * m.d) > 1e-3f * sx * sy) {
    return false;
  }
  // atan2 measures counter-clockwise, hence the minus to match the particles' clockwise rotation.
  const float nodeTurn = -std::atan2(m.b, m.a) / kDegToRad;  // clockwise
  const float nodeAlpha = static_cast<float>(opacity()) / 255.f;
  sprites_.clear();
  for (const Particle& p : particles_) {
    sprites_.push_back(
        {m.apply(p.pos),
         p.size * sx,
         p.rotation + nodeTurn,
         {toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a * nodeAlpha)}});
  }
  // False here makes draw fall back to triangles.
  return canvas.device().drawTurnedSprites(*texture_, sprites_, config_.blend);
}

void ParticleSystem::record(Canvas& canvas) {
  const Affine& m = canvas.model();
  // Needs a texture, which draw has checked. The position is the node's origin, not that of any
  // particle.
  if (Recorder* recorder = canvas.recorder()) {
    DrawRecord r;
    r.kind = DrawKind::Picture;
    r.name = config_.texture;
    r.text = "particles";
    r.position = m.apply({0.f, 0.f});
    r.opacity = opacity();
    r.offscreen = canvas.device().drawingOffscreen();
    r.placeholder = texture_->isPlaceholder();
    recorder->add(std::move(r));
  }
}

}  // namespace engine

#pragma once
// A quad particle system (gravity mode). Once added to a node of the running
// scene it runs by itself: it emits for `duration` seconds (-1: forever) at
// `emissionRate` particles a second, up to `totalParticles` alive at once,
// and lets each live out its life. It stays in the tree when it has finished
// (drawing nothing); remove it when it is no longer wanted.
//
// Particles live in the system's own space: they are born at its origin (its
// position in the parent) plus the position variance, and move with it.
// Angles are degrees, counter-clockwise from the x axis (90 is up); spins are
// degrees, clockwise. Each value with a variance V is drawn uniformly from
// value - V .. value + V with the engine's own generator (not lrand48).

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/backend/RenderDevice.h"

namespace engine {

struct ParticleConfig {
  static constexpr float kSameAsStart = -1.f;

  std::string texture;  // picture name
  int totalParticles = 100;
  float duration = -1.f;
  Vec2 gravity{};
  float angle = 90.f, angleVar = 0.f;
  float speed = 0.f, speedVar = 0.f;
  float radialAccel = 0.f, radialAccelVar = 0.f;
  float tangentialAccel = 0.f, tangentialAccelVar = 0.f;
  Vec2 positionVar{};
  float life = 1.f, lifeVar = 0.f;
  float startSpin = 0.f, startSpinVar = 0.f;
  float endSpin = 0.f, endSpinVar = 0.f;
  Color4F startColor{1.f, 1.f, 1.f, 1.f}, startColorVar{};
  Color4F endColor{1.f, 1.f, 1.f, 0.f}, endColorVar{};
  float startSize = 16.f, startSizeVar = 0.f;
  float endSize = kSameAsStart, endSizeVar = 0.f;
  float emissionRate = 10.f;  // particles per second
  BlendMode blend = BlendMode::Normal;
};

class ParticleSystem : public Node {
 public:
  ParticleSystem();
  static std::shared_ptr<ParticleSystem> create(ParticleConfig config);

  const ParticleConfig& config() const { return config_; }
  // Still emitting (false once the duration is over).
  bool isActive() const { return active_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // One step of the simulation; the system's own schedule calls it per frame.
  void advance(float dt);

  void draw(Canvas& canvas) override;

 private:
  struct Particle {
    Vec2 pos, dir;
    float radialAccel, tangentialAccel;
    Color4F color, deltaColor;
    float size, deltaSize;
    float rotation, deltaRotation;
    float life;
  };
  void emitOne();
  // Draws the particles as turned copies of the picture; false when the
  // device cannot (they are then drawn as triangles).
  bool drawTurned(Canvas& canvas);
  void record(Canvas& canvas);
  float vary(float value, float variance) { return value + variance * random_.signedUnit(); }

  ParticleConfig config_;
  TexturePtr texture_;
  Random random_;
  std::vector<Particle> particles_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<RenderDevice::TurnedSprite> sprites_;
  float elapsed_ = 0.f;
  float emitCounter_ = 0.f;
  bool active_ = true;
};

}  // namespace engine

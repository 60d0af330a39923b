#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/testing/Harness.h"

namespace {

using namespace engine;

// The star burst of a winning line.
ParticleConfig burst() {
  ParticleConfig c;
  c.texture = "ParticleStars.png";
  c.totalParticles = 100;
  c.duration = 0.5f;
  c.angle = 90.f;
  c.angleVar = 360.f;
  c.speed = 70.f;
  c.speedVar = 40.f;
  c.life = 3.f;
  c.endSpinVar = 2000.f;
  c.startColor = {1, 0, 0, 1};
  c.startColorVar = {0.3f, 0.3f, 0.3f, 1.f};
  c.endColor = {1, 0.1f, 0, 0.2f};
  c.endColorVar = {0.1f, 0.1f, 0.1f, 0.2f};
  c.startSize = 30.f;
  c.endSize = ParticleConfig::kSameAsStart;
  c.emissionRate = 7000.f;
  return c;
}

TEST(ParticleSystem, BurstEmitsItsParticlesLivesThemOutAndStays) {
  testkit::Harness h;
  auto scene = std::make_shared<Scene>();
  h.run(scene);
  auto ps = ParticleSystem::create(burst());
  ps->setPosition({300, 400});
  scene->addChild(ps, 10);
  h.step();
  EXPECT_EQ(ps->particleCount(), 100) << "7000 a second fills 100 in one frame";
  const DrawRecord* drawn = h.frame().findPicture("ParticleStars.png");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->position, (Vec2{300, 400}));
  h.step(30);  // 0.5 s: emission over
  EXPECT_FALSE(ps->isActive());
  EXPECT_EQ(ps->particleCount(), 100);
  h.step(150);  // 3 s of life over
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_EQ(ps->parent(), scene.get()) << "a finished system stays in the tree";
  EXPECT_EQ(h.frame().findPicture("ParticleStars.png"), nullptr);
}

TEST(ParticleSystem, LeavesTheGamesGeneratorAlone) {
  srand48(1234);
  const long expected = lrand48();
  srand48(1234);
  {
    testkit::Harness h;
    auto scene = std::make_shared<Scene>();
    h.run(scene);
    scene->addChild(ParticleSystem::create(burst()));
    h.step(10);
  }
  EXPECT_EQ(lrand48(), expected);
}

TEST(ParticleSystem, PauseFreezesIt) {
  testkit::Harness h;
  auto scene = std::make_shared<Scene>();
  h.run(scene);
  auto config = burst();
  config.emissionRate = 60.f;  // one a frame
  auto ps = ParticleSystem::create(config);
  scene->addChild(ps);
  h.step(5);
  const int before = ps->particleCount();
  EXPECT_GE(before, 4);
  h.director().pause();
  h.step(5);
  EXPECT_EQ(ps->particleCount(), before);
  h.director().resume();
  h.step(5);
  EXPECT_GT(ps->particleCount(), before);
}

}  // namespace

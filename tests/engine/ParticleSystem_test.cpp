/*
 * Runs particle systems frame by frame and checks how many particles are alive, whether the system
 * is still emitting, and what ends up on screen. The burst configuration serves the tests of life
 * time, random numbers and pausing. The pixel tests use a single long-lived particle without
 * spread, so that its place, size and colour can be worked out exactly.
 */
#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/testing/Harness.h"
#include "engine/testing/Pictures.h"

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
  // At 60 frames a second this is about 116 particles a frame, more than the 100 allowed, so the
  // limit is reached at once.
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
  // Emission has ended, yet the count stays at 100, since particles live for 3 s and outlast it.
  h.step(30);  // 0.5 s: emission over
  EXPECT_FALSE(ps->isActive());
  EXPECT_EQ(ps->particleCount(), 100);
  // All particles were born in the first frame and no spread of life is set, so they are gone
  // together after these 181 frames, just over 3 s.
  h.step(150);  // 3 s of life over
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_EQ(ps->parent(), scene.get()) << "a finished system stays in the tree";
  EXPECT_EQ(h.frame().findPicture("ParticleStars.png"), nullptr);
}

TEST(ParticleSystem, LeavesTheGamesGeneratorAlone) {
  srand48(1234);
  // Takes the first number after the seed, then seeds again. If the particles drew from the same
  // generator, the sequence would have moved on and the last check would get a later number.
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
  // The slow rate keeps the system far below its limit of 100 and still emitting, so each frame
  // that runs adds to the count and a pause shows.
  config.emissionRate = 60.f;  // one a frame
  auto ps = ParticleSystem::create(config);
  scene->addChild(ps);
  h.step(5);
  const int before = ps->particleCount();
  // Allows for one particle fewer than five frames would give, as the rate may not divide evenly
  // into frames.
  EXPECT_GE(before, 4);
  h.director().pause();
  h.step(5);
  EXPECT_EQ(ps->particleCount(), before);
  h.director().resume();
  h.step(5);
  EXPECT_GT(ps->particleCount(), before);
}

TEST(ParticleSystem, AParticleIsDrawnTurnedTintedAndSizedWhereItIs) {
  // 32 x 32: the left half opaque white, the right half clear.
  testkit::TempDir assets;
  ASSERT_TRUE(testkit::writePicture(assets.path() + "half.png", 32, 32, [](int x, int) {
    return x < 16 ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 0};
  }));
  struct Case {
    float spin;  // clockwise
    Vec2 lit;    // offsets from the centre, design units (y up), where the white half shows
    Vec2 dark;
  };
  // At 64 wide the particle reaches 32 from its centre, so points 20 away lie inside the white or
  // the clear half. Times 1.8 they are 36 away, just beyond the edge. White tinted with red gives
  // pure red.
  const Case cases[] = {
      {0.f, {-20, 0}, {20, 0}},
      {90.f, {0, 20}, {0, -20}},  // a quarter turn clockwise takes the left half to the top
      {-90.f, {0, -20}, {0, 20}},
      {180.f, {20, 0}, {-20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spin);
    testkit::Harness h({.assetsDir = assets.path()});
    auto scene = std::make_shared<Scene>();
    h.run(scene);
    ParticleConfig one;
    one.texture = "half.png";
    one.totalParticles = 1;
    one.emissionRate = 1000.f;
    one.life = 10.f;
    // Start and end spin are equal, so the angle holds still however much of its life has passed.
    one.startSpin = c.spin;
    one.endSpin = c.spin;
    one.startSize = 64.f;  // twice the picture
    one.startColor = {1.f, 0.f, 0.f, 1.f};
    one.endColor = {1.f, 0.f, 0.f, 1.f};
    auto ps = ParticleSystem::create(one);
    ps->setPosition({300, 400});
    scene->addChild(ps);
    h.step(2);
    ASSERT_EQ(ps->particleCount(), 1);
    const Vec2 centre{300, 400};
    EXPECT_EQ(h.pixel(centre + c.lit), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(h.pixel(centre + c.dark), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(h.pixel(centre + c.lit * 1.8f), (Color4B{0, 0, 0, 255})) << "64 wide, no more";
  }
}

TEST(ParticleSystem, ParticlesOverTheScreensEdgeAreCutNotDropped) {
  testkit::TempDir assets;
  ASSERT_TRUE(testkit::writeSolidPicture(assets.path() + "dot.png", 16, 16, {255, 255, 255, 255}));
  testkit::Harness h({.assetsDir = assets.path()});
  auto scene = std::make_shared<Scene>();
  h.run(scene);
  ParticleConfig one;
  one.texture = "dot.png";
  one.totalParticles = 1;
  one.emissionRate = 1000.f;
  one.life = 10.f;
  one.startSize = 32.f;
  one.startColor = one.endColor = {0.f, 1.f, 0.f, 1.f};
  auto ps = ParticleSystem::create(one);
  // At 32 wide the particle covers x -12 to 20 and y 1260 to 1292, so parts of it lie past the
  // left and top edges. The point (18, 1262) is just inside its lower right corner, and (22, 1258)
  // just outside.
  ps->setPosition({4, 1276});  // the top left corner
  scene->addChild(ps);
  h.step(2);
  // At most the one texel the edge cuts through is lost.
  EXPECT_EQ(h.pixel({2, 1277}), (Color4B{0, 255, 0, 255}));
  EXPECT_EQ(h.pixel({18, 1262}), (Color4B{0, 255, 0, 255}));
  EXPECT_EQ(h.pixel({22, 1258}), (Color4B{0, 0, 0, 255}));
}

}  // namespace

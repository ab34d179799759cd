// The particle system without drawing: types and their defaults, making
// particles in the generator's order, the update's life, spawns, motion and
// appearance, emitters, bursts and streams.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "runner/base/random.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/graphics/drawing/colour.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/particles_install.h"

namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Particles_Reset();
    Random_SetSeed(1234);
    system = ParticleSystem_Create(-1, true);
    type = ParticleType_Create();
  }
  void TearDown() override { Particles_Reset(); }

  const CParticle& At(int32_t k) const { return *ParticleSystem_Get(system)->particles[k]; }
  int32_t Count() const { return ParticleSystem_ParticleCount(system); }
  // Updates, counting the runtime errors raised.
  int32_t UpdateCountingErrors(int32_t times) {
    int32_t errors = 0;
    for (int32_t k = 0; k < times; ++k) {
      try {
        ParticleSystem_Update(system);
      } catch (KKVSLException& e) {
        RValue_Free(&e.value);
        ++errors;
      }
    }
    return errors;
  }

  int32_t system = -1;
  int32_t type = -1;
};

TEST_F(ParticleSystemTest, TypeSlotsAreReusedAndClearKeepsTheLastColoursAndBlend) {
  const int32_t second = ParticleType_Create();
  EXPECT_EQ(second, type + 1);
  ParticleType_Destroy(type);
  EXPECT_FALSE(ParticleType_Exists(type));
  EXPECT_EQ(ParticleType_Create(), type);

  ParticleType_SetBlend(type, true);
  ParticleType_SetColourRGB(type, 1, 2, 3, 4, 5, 6);
  ParticleType_SetLife(type, 5, 7);
  ParticleType_Clear(type);
  const CParticleType* t = ParticleType_Get(type);
  EXPECT_EQ(t->additive, 1);
  EXPECT_EQ(t->colour_mode, 0);
  EXPECT_EQ(t->colour[0], 0xFFFFFF);
  EXPECT_EQ(t->colour[3], 4);
  EXPECT_EQ(t->colour[5], 6);
  EXPECT_EQ(t->life_min, 100);
  // A new type starts from zero-filled values 4 to 6 and blend.
  const CParticleType* fresh = ParticleType_Get(second);
  EXPECT_EQ(fresh->colour[3], 0);
  EXPECT_EQ(fresh->additive, 0);
  EXPECT_EQ(fresh->gravity_direction, 270.0f);
}

TEST_F(ParticleSystemTest, AlphaSettersStoreThreeValues) {
  const struct {
    void (*set)(int32_t);
    float start, middle, end;
  } rows[] = {
      {[](int32_t t) { ParticleType_SetAlpha1(t, 0.25f); }, 0.25f, 0.25f, 0.25f},
      {[](int32_t t) { ParticleType_SetAlpha2(t, 1.0f, 0.0f); }, 1.0f, 0.5f, 0.0f},
      {[](int32_t t) { ParticleType_SetAlpha3(t, 0.1f, 0.2f, 0.3f); }, 0.1f, 0.2f, 0.3f},
  };
  for (const auto& row : rows) {
    row.set(type);
    const CParticleType* t = ParticleType_Get(type);
    EXPECT_FLOAT_EQ(t->alpha_start, row.start);
    EXPECT_FLOAT_EQ(t->alpha_middle, row.middle);
    EXPECT_FLOAT_EQ(t->alpha_end, row.end);
  }
}

// The same seed makes the same particles; setup draws speed, direction,
// orientation, life, size, then the seed, in this order.
TEST_F(ParticleSystemTest, AFixedSeedGivesTheSameParticlesInTheDrawOrder) {
  ParticleType_SetSpeed(type, 1, 5, 0, 0);
  ParticleType_SetDirection(type, 0, 360, 0, 10);
  ParticleType_SetOrientation(type, 10, 20, 0, 0, false);
  ParticleType_SetLife(type, 30, 60);
  ParticleType_SetSize(type, 0.5f, 1.5f, 0, 0);
  auto run = [&] {
    Random_SetSeed(99);
    ParticleSystem_ClearParticles(system);
    ParticleSystem_CreateParticles(system, 10, 20, type, 5);
    for (int32_t k = 0; k < 3; ++k) ParticleSystem_Update(system);
    std::vector<float> values;
    for (int32_t k = 0; k < Count(); ++k) {
      values.insert(values.end(), {At(k).x, At(k).y, At(k).speed, At(k).size,
                                   float(At(k).lifetime), float(At(k).seed)});
    }
    return values;
  };
  const std::vector<float> first = run();
  EXPECT_EQ(first.size(), 30u);
  EXPECT_EQ(run(), first);

  Random_SetSeed(7);
  ParticleSystem_ClearParticles(system);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  Random_SetSeed(7);
  const double speed = 1 + Random_Real(1) * 4;
  const double direction = Random_Real(1) * 360;
  const double orientation = 10 + Random_Real(1) * 10;
  const int32_t life = int32_t(30 + Random_Real(1) * 30);
  const double size = 0.5 + Random_Real(1) * 1.0;
  const int32_t seed = int32_t(Random_Int(100000));
  EXPECT_FLOAT_EQ(At(0).speed, float(speed));
  EXPECT_FLOAT_EQ(At(0).direction, float(direction));
  EXPECT_FLOAT_EQ(At(0).orientation, float(orientation));
  EXPECT_EQ(At(0).lifetime, life);
  EXPECT_FLOAT_EQ(At(0).size, float(size));
  EXPECT_EQ(At(0).seed, seed);
}

// Speed 2 at 30 degrees, speed increase 0.5, gravity 0.25 at 270: after
// three updates the particle sits where the recombined velocities put it.
TEST_F(ParticleSystemTest, MotionWithGravityFollowsTheFormulas) {
  ParticleType_SetSpeed(type, 2, 2, 0.5f, 0);
  ParticleType_SetDirection(type, 30, 30, 0, 0);
  ParticleType_SetGravity(type, 0.25f, 270);
  ParticleSystem_CreateParticles(system, 100, 50, type, 1);
  double x = 100, y = 50, speed = 2, direction = 30;
  const double r = 3.14159265358979323846 / 180;
  for (int32_t step = 0; step < 3; ++step) {
    speed += 0.5;
    const double vx = std::cos(direction * r) * speed + std::cos(270 * r) * 0.25;
    const double vy = -std::sin(direction * r) * speed - std::sin(270 * r) * 0.25;
    const double a = std::atan2(vy, vx) / r;
    direction = a <= 0 ? -a : 360 - a;
    speed = std::sqrt(vx * vx + vy * vy);
    x += std::cos(direction * r) * speed;
    y -= std::sin(direction * r) * speed;
    ParticleSystem_Update(system);
    ASSERT_EQ(Count(), 1);
    EXPECT_NEAR(At(0).x, x, 1e-3) << step;
    EXPECT_NEAR(At(0).y, y, 1e-3) << step;
    EXPECT_NEAR(At(0).direction, direction, 1e-3) << step;
  }
  // Straight down (270) after enough gravity with no speed of its own.
  ParticleType_SetSpeed(type, 0, 0, 0, 0);
  ParticleSystem_ClearParticles(system);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleSystem_Update(system);
  EXPECT_FLOAT_EQ(At(0).direction, 270.0f);
  EXPECT_FLOAT_EQ(At(0).y, 0.25f);
}

// A particle whose direction stands still keeps the cosine and sine of its
// motion; when the type starts turning it, or gravity does, and then stops,
// each step still moves it by the direction of that step, to the bit.
TEST_F(ParticleSystemTest, AStillDirectionThatTurnsBetweenStepsMovesByItsNewDirection) {
  ParticleType_SetSpeed(type, 2, 2, 0, 0);
  ParticleType_SetDirection(type, 40, 40, 0, 0);
  ParticleSystem_CreateParticles(system, 100, 50, type, 1);
  struct Step {
    float turn;
    float gravity;
  };
  const Step steps[] = {{0, 0}, {0, 0}, {15, 0}, {0, 0}, {-15, 0}, {0, 0.3f}, {0, 0}, {0, 0}};
  const double r = 3.14159265358979323846 / 180;
  float x = 100, y = 50, speed = 2, direction = 40;
  for (const Step& step : steps) {
    ParticleType_SetDirection(type, 40, 40, step.turn, 0);
    ParticleType_SetGravity(type, step.gravity, 200);
    direction += step.turn;
    if (step.gravity != 0) {
      const double vx = std::cos(direction * r) * speed + std::cos(200 * r) * step.gravity;
      const double vy = -std::sin(direction * r) * speed - std::sin(200 * r) * step.gravity;
      const double a = std::atan2(vy, vx) / r;
      direction = float(a <= 0 ? -a : 360 - a);
      speed = float(std::sqrt(vx * vx + vy * vy));
    }
    x = float(x + std::cos(direction * r) * speed);
    y = float(y - std::sin(direction * r) * speed);
    ParticleSystem_Update(system);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0).direction, direction) << step.turn << " " << step.gravity;
    EXPECT_EQ(At(0).x, x) << step.turn << " " << step.gravity;
    EXPECT_EQ(At(0).y, y) << step.turn << " " << step.gravity;
  }
}

TEST_F(ParticleSystemTest, LifeOneIsGoneAfterOneUpdate) {
  ParticleType_SetLife(type, 1, 1);
  ParticleSystem_CreateParticles(system, 0, 0, type, 3);
  EXPECT_EQ(Count(), 3);
  ParticleSystem_Update(system);
  EXPECT_EQ(Count(), 0);
}

// Step and death numbers of -4 spawn with probability 1/4; the counts over
// many particles lie near a quarter.
TEST_F(ParticleSystemTest, NegativeSpawnNumbersSpawnWithTheirChance) {
  const int32_t child = ParticleType_Create();
  ParticleType_SetLife(child, 1000, 1000);
  const struct {
    bool death;
  } rows[] = {{false}, {true}};
  for (const auto& row : rows) {
    ParticleSystem_ClearParticles(system);
    if (row.death) {
      ParticleType_SetStep(type, 0, 0);
      ParticleType_SetDeath(type, -4, child);
      ParticleType_SetLife(type, 1, 1);
    } else {
      ParticleType_SetDeath(type, 0, 0);
      ParticleType_SetStep(type, -4, child);
      ParticleType_SetLife(type, 1000, 1000);
    }
    ParticleSystem_CreateParticles(system, 0, 0, type, 4000);
    ParticleSystem_Update(system);
    int32_t children = 0;
    for (int32_t k = 0; k < Count(); ++k) children += At(k).type == child ? 1 : 0;
    EXPECT_GT(children, 850) << row.death;
    EXPECT_LT(children, 1150) << row.death;
  }
}

TEST_F(ParticleSystemTest, SelfSpawnIsAnErrorEachStepForEachParticle) {
  ParticleType_SetStep(type, 1, type);
  ParticleSystem_CreateParticles(system, 0, 0, type, 2);
  // The error leaves the pass at the first particle; each update raises it.
  EXPECT_EQ(UpdateCountingErrors(3), 3);
  EXPECT_EQ(Count(), 2);
}

// A spawns B and B spawns A: particles spawned within the pass are visited
// in it, so without a bound the pass never ends. It ends, and the chain
// stopped once it was longer than the number of types.
TEST_F(ParticleSystemTest, ATwoTypeSpawnCycleEndsThePass) {
  const int32_t other = ParticleType_Create();
  ParticleType_SetStep(type, 1, other);
  ParticleType_SetStep(other, 1, type);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleSystem_Update(system);
  // The first particle, and a chain of at most types + 1 spawned behind it.
  EXPECT_GE(Count(), 2);
  EXPECT_LE(Count(), 1 + ParticleType_Count() + 1);
  const int32_t after_one = Count();
  ParticleSystem_Update(system);
  EXPECT_GT(Count(), after_one);
  EXPECT_LE(Count(), after_one * (ParticleType_Count() + 2));
  // Death spawns cycle the same way.
  ParticleType_SetStep(type, 0, 0);
  ParticleType_SetStep(other, 0, 0);
  ParticleType_SetLife(type, 1, 1);
  ParticleType_SetLife(other, 1, 1);
  ParticleType_SetDeath(type, 1, other);
  ParticleType_SetDeath(other, 1, type);
  ParticleSystem_ClearParticles(system);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleSystem_Update(system);
  EXPECT_LE(Count(), 1);
}

TEST_F(ParticleSystemTest, ColourModesOverTheLife) {
  // Mode 2 at exactly half the life shows c2.
  ParticleType_SetColour3(type, 0x0000FF, 0x00FF00, 0xFF0000);
  ParticleType_SetLife(type, 10, 10);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  EXPECT_EQ(At(0).colour, 0x0000FF);
  for (int32_t k = 0; k < 5; ++k) ParticleSystem_Update(system);
  EXPECT_EQ(At(0).age, 5);
  EXPECT_EQ(At(0).colour, 0x00FF00);
  // The alpha follows start, middle, end the same way.
  ParticleType_SetAlpha3(type, 1.0f, 0.5f, 0.0f);
  ParticleSystem_Update(system);
  EXPECT_FLOAT_EQ(At(0).alpha, 0.5f * 0.8f + 0.0f * 0.2f);
}

// A given colour shows until the first update, which gives modes 1 and 2
// the type's colour for the age; other modes keep the given colour.
TEST_F(ParticleSystemTest, CreateColourLastsUntilTheUpdateOnlyForModesOneAndTwo) {
  const struct {
    void (*set)(int32_t);
    bool replaced;
  } rows[] = {
      {[](int32_t t) { ParticleType_SetColour1(t, 0x112233); }, false},
      {[](int32_t t) { ParticleType_SetColour2(t, 0x000000, 0xFFFFFF); }, true},
      {[](int32_t t) { ParticleType_SetColour3(t, 0x000000, 0x808080, 0xFFFFFF); }, true},
      {[](int32_t t) { ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6); }, false},
      {[](int32_t t) { ParticleType_SetColourHSV(t, 1, 2, 3, 4, 5, 6); }, false},
      {[](int32_t t) { ParticleType_SetColourMix(t, 0x000000, 0xFFFFFF); }, false},
  };
  ParticleType_SetLife(type, 4, 4);
  for (const auto& row : rows) {
    row.set(type);
    ParticleSystem_ClearParticles(system);
    ParticleSystem_CreateParticlesColour(system, 0, 0, type, 0xABCDEF, 1);
    EXPECT_EQ(At(0).colour, 0xABCDEF);
    ParticleSystem_Update(system);
    EXPECT_EQ(At(0).colour != 0xABCDEF, row.replaced);
  }
}

TEST_F(ParticleSystemTest, RandomColourModesStayInTheirRanges) {
  ParticleType_SetColourRGB(type, 10, 20, 100, 110, 200, 210);
  ParticleSystem_CreateParticles(system, 0, 0, type, 200);
  for (int32_t k = 0; k < Count(); ++k) {
    const uint32_t c = uint32_t(At(k).colour);
    EXPECT_GE(c & 0xFF, 10u);
    EXPECT_LE(c & 0xFF, 20u);
    EXPECT_GE(c >> 8 & 0xFF, 100u);
    EXPECT_LE(c >> 8 & 0xFF, 110u);
    EXPECT_GE(c >> 16, 200u);
    EXPECT_LE(c >> 16, 210u);
  }
}

TEST_F(ParticleSystemTest, DistributionsStayWithinTheirRange) {
  for (int32_t distribution : {0, 1, 2, 7}) {
    double low = 10, high = 0;
    for (int32_t k = 0; k < 5000; ++k) {
      const double v = Particle_RandomDistributed(2.0, 5.0, distribution);
      ASSERT_GE(v, 2.0) << distribution;
      ASSERT_LE(v, 5.0) << distribution;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    EXPECT_LT(low, 2.5) << distribution;
    EXPECT_GT(high, 4.5) << distribution;
  }
  EXPECT_EQ(Particle_RandomDistributed(3.0, 3.0, 1), 3.0);
  EXPECT_EQ(Particle_RandomDistributed(3.0, 1.0, 0), 3.0);
}

TEST_F(ParticleSystemTest, EmitterShapesPlaceParticlesInTheirRegion) {
  const int32_t emitter = ParticleEmitter_Create(system);
  const struct {
    int32_t shape, distribution;
  } rows[] = {{EMITTER_LINE, DISTRIBUTION_LINEAR},    {EMITTER_LINE, DISTRIBUTION_INVGAUSSIAN},
              {EMITTER_ELLIPSE, DISTRIBUTION_LINEAR}, {EMITTER_DIAMOND, DISTRIBUTION_GAUSSIAN},
              {EMITTER_RECTANGLE, DISTRIBUTION_INVGAUSSIAN}};
  for (const auto& row : rows) {
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_SetRegion(system, emitter, 10, 50, 100, 180, row.shape, row.distribution);
    ParticleEmitter_Burst(system, emitter, type, 300);
    ASSERT_EQ(Count(), 300);
    for (int32_t k = 0; k < Count(); ++k) {
      const double u = (At(k).x - 10) / 40.0;
      const double v = (At(k).y - 100) / 80.0;
      ASSERT_GE(u, -1e-6);
      ASSERT_LE(u, 1 + 1e-6);
      ASSERT_GE(v, -1e-6);
      ASSERT_LE(v, 1 + 1e-6);
      const double du = u - 0.5, dv = v - 0.5;
      if (row.shape == EMITTER_LINE) {
        ASSERT_NEAR(u, v, 1e-5);  // on the diagonal
      } else if (row.shape == EMITTER_ELLIPSE) {
        ASSERT_LE(du * du + dv * dv, 0.25 + 1e-6);
      } else if (row.shape == EMITTER_DIAMOND) {
        ASSERT_LE(std::fabs(du) + std::fabs(dv), 0.5 + 1e-6);
      }
    }
  }
}

TEST_F(ParticleSystemTest, ANegativeBurstMakesOneWithItsChance) {
  const int32_t emitter = ParticleEmitter_Create(system);
  int32_t made = 0;
  for (int32_t k = 0; k < 3000; ++k) {
    const int32_t before = Count();
    ParticleEmitter_Burst(system, emitter, type, -3);
    ASSERT_LE(Count() - before, 1);
    made += Count() - before;
  }
  EXPECT_GT(made, 850);
  EXPECT_LT(made, 1150);
}

TEST_F(ParticleSystemTest, StreamsBurstEachUpdateEvenOnAStoppedEmitterIndexOnlyWhenInUse) {
  const int32_t emitter = ParticleEmitter_Create(system);
  ParticleEmitter_SetStream(system, emitter, type, 5);
  ParticleSystem_Update(system);
  ParticleSystem_Update(system);
  EXPECT_EQ(Count(), 10);
  EXPECT_EQ(ParticleEmitter_InUseCount(), 1);
  ParticleEmitter_Destroy(system, emitter);
  EXPECT_EQ(ParticleEmitter_InUseCount(), 0);
  EXPECT_FALSE(ParticleEmitter_Exists(system, emitter));
  // The destroyed index is still within the count: the stream is stored, the
  // emitter stays out of use and streams nothing.
  ParticleEmitter_SetStream(system, emitter, type, 7);
  EXPECT_EQ(ParticleSystem_Get(system)->emitters[emitter]->number, 7);
  ParticleSystem_Update(system);
  EXPECT_EQ(Count(), 10);
  // The next emitter takes the free slot.
  EXPECT_EQ(ParticleEmitter_Create(system), emitter);
  EXPECT_EQ(ParticleSystem_Get(system)->emitters[emitter]->number, 0);
  ParticleEmitter_DestroyAll(system);
  EXPECT_EQ(ParticleEmitter_InUseCount(), 0);
  EXPECT_EQ(ParticleEmitter_Create(system + 100), -1);
}

TEST_F(ParticleSystemTest, BadHandlesAddNothing) {
  ParticleSystem_CreateParticles(system + 5, 0, 0, type, 3);
  ParticleSystem_CreateParticles(system, 0, 0, type + 5, 3);
  ParticleSystem_CreateParticles(system, 0, 0, -1, 3);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(ParticleSystem_ParticleCount(-1), 0);
}

// count + number in 64 bits: a number that would pass the int32 range is
// a runtime error and adds nothing, never a short array.
TEST_F(ParticleSystemTest, AGrowthBeyondTheCountRangeIsAnError) {
  const int32_t emitter = ParticleEmitter_Create(system);
  ParticleSystem_CreateParticles(system, 0, 0, type, 3);
  EXPECT_THROW(
      {
        try {
          ParticleEmitter_Burst(system, emitter, type, INT_MAX);
        } catch (KKVSLException& e) {
          RValue_Free(&e.value);
          throw;
        }
      },
      KKVSLException);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(ParticleSystem_Get(system)->particle_capacity, 100);
}

// Particles of a destroyed type keep ageing and die, but do not move.
TEST_F(ParticleSystemTest, ParticlesOfADestroyedTypeAgeAndDie) {
  ParticleType_SetLife(type, 3, 3);
  ParticleType_SetSpeed(type, 1, 1, 0, 0);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleType_Destroy(type);
  ParticleSystem_Update(system);
  EXPECT_EQ(At(0).age, 1);
  EXPECT_EQ(At(0).x, 0.0f);
  ParticleSystem_Update(system);
  ParticleSystem_Update(system);
  EXPECT_EQ(Count(), 0);
}

TEST_F(ParticleSystemTest, SystemsResetAndReuseSlots) {
  ParticleSystem_SetDepth(system, 40);
  ParticleSystem_SetPosition(system, 3, 4);
  ParticleSystem_SetDrawOrder(system, false);
  ParticleSystem_CreateParticles(system, 0, 0, type, 3);
  ParticleEmitter_Create(system);
  ParticleSystem_Reset(system, true);
  const CParticleSystem* s = ParticleSystem_Get(system);
  EXPECT_EQ(s->particle_count, 0);
  EXPECT_EQ(s->emitter_count, 0);
  EXPECT_EQ(s->depth, 0.0f);
  EXPECT_EQ(s->x, 0.0f);
  EXPECT_TRUE(s->old_to_new);
  EXPECT_EQ(ParticleEmitter_InUseCount(), 0);
  ParticleSystem_Destroy(system);
  EXPECT_FALSE(ParticleSystem_Exists(system));
  EXPECT_EQ(ParticleSystem_Create(-1, true), system);
}

}  // namespace

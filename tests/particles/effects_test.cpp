// The built-in effects: the time factor, each kind's types and particle
// counts at every size, and the two internal systems.
#include <gtest/gtest.h>

#include <utility>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/particles/effects.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/particles_install.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/run_state.h"

namespace {

// Every test starts and ends with the particle state reset; the room is 640 by 1000 at speed 30
// with 30 frames per second, which the time factor table below shows gives a factor of 1.0.
// TearDown also restores the header flags and sets the frame timer's rate back to 0.
class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Particles_Reset();
    room.width = 640;
    room.height = 1000;
    room.speed = 30;
    g_CurrentRoom = &room;
    g_FramesPerSecond = 30;
  }
  void TearDown() override {
    Particles_Reset();
    g_CurrentRoom = nullptr;
    g_FramesPerSecond = 0;
    g_GameHeaderFlags = GameHeaderFlags{};
    FrameTimer_SetFPS(&g_FrameTimer, 0);
  }

  // Above counts the particles in the effects' above system; Type resolves an index in the
  // effects' own type table to its CParticleType.
  int32_t Above() const { return ParticleSystem_ParticleCount(Effect_AboveSystem()); }
  const CParticleType* Type(int32_t index) const { return ParticleType_Get(Effect_Type(index)); }

  CRoom room;
};

TEST_F(EffectsTest, TheTimeFactor) {
  // Older-mode rows take the speed from the room: 60 at 60 fps gives 0.5, 60 at 45 gives 30/45,
  // while 60 at 55, 60 at 30 and 30 at 60 give 0.5, 1 and 1.
  const struct {
    bool layers;
    int32_t speed;
    int32_t fps;
    double f;
  } rows[] = {
      {false, 30, 30, 1.0},       {false, 60, 60, 0.5},   {false, 60, 45, 30.0 / 45.0},
      {false, 60, 55, 0.5},       {false, 60, 30, 1.0},   {false, 30, 60, 1.0},
      {true, 60, 60, 0.5},        {true, 60, 45, 30.0 / 45.0},
  };
  for (const auto& row : rows) {
    g_GameHeaderFlags.newer_runtime = row.layers;
    // Newer-mode rows set the room speed to 1 and put the speed on the frame timer, so a factor of
    // 0.5 or 30/45 there can only come from the timer.
    room.speed = row.layers ? 1 : row.speed;
    FrameTimer_SetFPS(&g_FrameTimer, row.layers ? row.speed : 0);
    g_FramesPerSecond = row.fps;
    EXPECT_DOUBLE_EQ(Effect_GetSpeedFactor(), row.f) << row.speed << " " << row.fps;
  }
}

// At 60 with fps 60 (f 0.5) a small explosion's main type lives L(20) to
// L(30) and starts at speed 1; halves round to even on the way.
TEST_F(EffectsTest, ExplosionTypesAtHalfSpeed) {
  room.speed = 60;
  g_FramesPerSecond = 60;
  // false puts the effect in the above system, which Above counts.
  Effect_Create(false, EFFECT_EXPLOSION, 100, 50, 0, 0x00FF00);
  const CParticleType* main = Type(0);
  EXPECT_EQ(main->life_min, 20);
  EXPECT_EQ(main->life_max, 30);
  EXPECT_FLOAT_EQ(main->speed_min, 1.0f);
  EXPECT_FLOAT_EQ(main->speed_increase, -0.05f);
  EXPECT_FLOAT_EQ(main->size_increase, 0.025f);
  EXPECT_FLOAT_EQ(main->alpha_middle, 0.3f);
  EXPECT_EQ(Type(1)->life_min, 30);
  // The 21 particles: index 0 carries the requested colour and index 20 carries 0, so at least two
  // types contribute.
  EXPECT_EQ(Above(), 21);
  const CParticleSystem* s = ParticleSystem_Get(Effect_AboveSystem());
  EXPECT_EQ(s->particles[0]->colour, 0x00FF00);
  EXPECT_EQ(s->particles[20]->colour, 0);
  // The above system draws at depth -100000 and the below system at 100000, whichever system the
  // effect used.
  EXPECT_EQ(s->depth, -100000.0f);
  EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000.0f);
  // The first effect creates the whole table of EFFECT_TYPE_COUNT types at once.
  EXPECT_EQ(ParticleType_Count(), EFFECT_TYPE_COUNT);
}

// L(v) rounds halves to even: snow lives 0.5 H / f, 500.5 -> 500 and
// 501.5 -> 502.
TEST_F(EffectsTest, LivesRoundHalvesToEven) {
  // With f 1 snow lives 0.5 H: 1001 gives 500.5, which rounds to 500, and 1003 gives 501.5, which
  // rounds to 502.
  for (const auto& [height, life] : {std::pair{1001, 500}, std::pair{1003, 502}}) {
    room.height = height;
    Effect_Create(true, EFFECT_SNOW, 0, 0, 1, 0);
    EXPECT_EQ(Type(34)->life_min, life) << height;
    EXPECT_EQ(Type(34)->life_max, life) << height;
  }
}

// Every kind and size: the counts of particles added, medium for sizes 1,
// 3 and -1; kind 12 makes the systems and types but no particle.
TEST_F(EffectsTest, EveryKindAndSizeAddsItsParticles) {
  const struct {
    int32_t kind;
    int32_t counts[3];
  } rows[] = {
      {EFFECT_EXPLOSION, {21, 21, 21}}, {EFFECT_RING, {1, 1, 1}},   {EFFECT_ELLIPSE, {1, 1, 1}},
      {EFFECT_FIREWORK, {75, 150, 250}}, {EFFECT_SMOKE, {6, 11, 16}}, {EFFECT_SMOKEUP, {6, 11, 16}},
      {EFFECT_STAR, {1, 1, 1}},         {EFFECT_SPARK, {1, 1, 1}},  {EFFECT_FLARE, {1, 1, 1}},
      {EFFECT_CLOUD, {1, 1, 1}},        {EFFECT_RAIN, {2, 5, 9}},   {EFFECT_SNOW, {1, 3, 7}},
      {12, {0, 0, 0}},
  };
  for (const auto& row : rows) {
    for (int32_t size : {0, 1, 2, 3, -1}) {
      // Size 0 reads counts[0] and size 2 reads counts[2]; every other size, 1, 3 or -1, reads the
      // medium counts[1].
      const int32_t expected = row.counts[size == 0 ? 0 : size == 2 ? 2 : 1];
      // Clearing before each call makes Above count only this call's particles.
      Effect_Clear();
      Effect_Create(false, row.kind, 320, 200, size, 0xFF);
      EXPECT_EQ(Above(), expected) << row.kind << " size " << size;
    }
  }
  // Sixty-five effects later there are still EFFECT_TYPE_COUNT types and the two internal systems:
  // repeated effects reuse them.
  EXPECT_EQ(ParticleType_Count(), EFFECT_TYPE_COUNT);
  EXPECT_EQ(ParticleSystem_Count(), 2);
}

TEST_F(EffectsTest, TypeSettingsOfTheKinds) {
  Effect_Create(false, EFFECT_ELLIPSE, 0, 0, 2, 0);
  EXPECT_FLOAT_EQ(Type(9 + 2)->size_increase, 0.6f);
  EXPECT_FLOAT_EQ(Type(9 + 2)->yscale, 0.5f);
  EXPECT_EQ(Type(9 + 2)->shape, 6);
  Effect_Create(false, EFFECT_FIREWORK, 0, 0, 2, 0);
  EXPECT_EQ(Type(12 + 1)->shape, 8);
  EXPECT_FLOAT_EQ(Type(12 + 1)->gravity, 0.17f);
  EXPECT_EQ(Type(12 + 1)->life_max, 40);
  Effect_Create(false, EFFECT_SMOKEUP, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(Type(18)->direction_min, 90.0f);
  EXPECT_FLOAT_EQ(Type(18)->speed_max, 4.0f);
  EXPECT_FLOAT_EQ(Type(18)->size_increase, -0.01f);
  Effect_Create(false, EFFECT_STAR, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(Type(21)->size_min, 0.4f);
  // The star's minimum size is set above its maximum, and its newest particle takes the 0.4.
  EXPECT_FLOAT_EQ(Type(21)->size_max, 0.3f);
  EXPECT_EQ(ParticleSystem_Get(Effect_AboveSystem())->particles[Above() - 1]->size, 0.4f);
  Effect_Create(false, EFFECT_CLOUD, 0, 0, 1, 0);
  EXPECT_FLOAT_EQ(Type(31)->size_min, 4.0f);
  EXPECT_FLOAT_EQ(Type(31)->alpha_middle, 0.3f);
  EXPECT_EQ(Type(31)->life_min, 100);
  Effect_Create(false, EFFECT_SNOW, 0, 0, 1, 0);
  EXPECT_FLOAT_EQ(Type(34)->direction_wiggle, 20.0f);
  EXPECT_EQ(Type(34)->life_min, 500);
}

// Rain in a room 1000 pixels high lives L(200 / f) steps and starts above
// the room; without a room no rain falls.
TEST_F(EffectsTest, RainFollowsTheRoomHeight) {
  room.speed = 60;
  g_FramesPerSecond = 60;
  Effect_Create(true, EFFECT_RAIN, 0, 0, 1, 0);
  // At f 0.5 the rain lives L(200 / 0.5) = 400 steps; true puts it in the below system, which is
  // checked next.
  EXPECT_EQ(Type(33)->life_min, 400);
  const CParticleSystem* s = ParticleSystem_Get(Effect_BelowSystem());
  ASSERT_EQ(s->particle_count, 5);
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_GE(s->particles[k]->y, -30.0f);
    EXPECT_LT(s->particles[k]->y, -10.0f);
    // Five particles at size 1, each starting between 10 and 30 pixels above the room and left of
    // 1.2 * 640 = 768.
    EXPECT_LT(s->particles[k]->x, 1.2f * 640);
  }
  // With no current room the rain adds nothing, though the systems still exist to be counted.
  g_CurrentRoom = nullptr;
  Effect_Clear();
  Effect_Create(true, EFFECT_RAIN, 0, 0, 1, 0);
  EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 0);
}

// A destroyed internal system is made again; destroying every type makes
// the types again on the next effect.
TEST_F(EffectsTest, SystemsAndTypesAreMadeAgainWhenGone) {
  Effect_Create(false, EFFECT_STAR, 0, 0, 0, 0);
  // The effects must notice both the lost system and the lost types: the next star still lands in
  // the above system with the full type table.
  ParticleSystem_Destroy(Effect_AboveSystem());
  ParticleType_DestroyAll();
  Effect_Create(false, EFFECT_STAR, 0, 0, 0, 0);
  EXPECT_EQ(Above(), 1);
  EXPECT_EQ(ParticleType_Count(), EFFECT_TYPE_COUNT);
  Effect_Clear();
  EXPECT_EQ(Above(), 0);
}

}  // namespace

// The update's results to the bit: hundreds of particles of types that use
// every branch of the motion and appearance (gravity or none, turning or
// straight, wiggles, every colour mode, spawns, deaths, streams, a type
// destroyed mid-run) are updated for many steps, and every field of every
// particle is folded into a digest that must not move. A faster update
// has to reproduce each value exactly, and the random draws in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "runner/base/random.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/particles_install.h"

namespace {

class Digest {
 public:
  template <typename T>
  void Add(T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001B3ull;
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

void AddSystem(Digest* digest, int32_t system) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  digest->Add(s->particle_count);
  for (int32_t k = 0; k < s->particle_count; ++k) {
    const CParticle& p = *s->particles[k];
    digest->Add(p.alive);
    digest->Add(p.type);
    digest->Add(p.age);
    digest->Add(p.lifetime);
    digest->Add(p.x);
    digest->Add(p.y);
    digest->Add(p.xprevious);
    digest->Add(p.yprevious);
    digest->Add(p.speed);
    digest->Add(p.direction);
    digest->Add(p.orientation);
    digest->Add(p.colour);
    digest->Add(p.alpha);
    digest->Add(p.size);
    digest->Add(p.start_frame);
    digest->Add(p.seed);
  }
}

// A burst of `count` particles of the type that `setup` shapes (which may
// make more types), `steps` updates, the digest after each tenth step and
// at the end, and the generator's next value (the draws' count).
uint64_t UpdatedDigest(void (*setup)(int32_t type, int32_t system, int32_t emitter), int32_t count,
             int32_t steps) {
  Particles_Reset();
  Random_SetSeed(4321);
  const int32_t system = ParticleSystem_Create(-1, true);
  const int32_t type = ParticleType_Create();
  const int32_t emitter = ParticleEmitter_Create(system);
  ParticleEmitter_SetRegion(system, emitter, 0, 1280, 0, 720, EMITTER_RECTANGLE,
                            DISTRIBUTION_LINEAR);
  setup(type, system, emitter);
  ParticleEmitter_Burst(system, emitter, type, count);
  Digest digest;
  for (int32_t step = 1; step <= steps; ++step) {
    ParticleSystem_Update(system);
    if (step % 10 == 0 || step == steps) AddSystem(&digest, system);
  }
  digest.Add(Random_Next32());
  Particles_Reset();
  return digest.Value();
}

struct Case {
  const char* name;
  void (*setup)(int32_t type, int32_t system, int32_t emitter);
  uint64_t digest;
};

const Case kCases[] = {
    {"gravity, turning, wiggles, two colours",
     [](int32_t t, int32_t, int32_t) {
       ParticleType_SetLife(t, 1000, 1000);
       ParticleType_SetSpeed(t, 1, 3, 0, 0.5f);
       ParticleType_SetDirection(t, 0, 360, 0.5f, 10);
       ParticleType_SetGravity(t, 0.1f, 270);
       ParticleType_SetSize(t, 0.2f, 0.4f, 0, 0.05f);
       ParticleType_SetColour2(t, 0xFFFFFF, 0x4080FF);
       ParticleType_SetAlpha2(t, 1, 0);
     },
     0xb929f3d22baa55d5ull},
    {"straight, fading",
     [](int32_t t, int32_t, int32_t) {
       ParticleType_SetLife(t, 1000, 1000);
       ParticleType_SetSpeed(t, 1, 3, 0, 0.5f);
       ParticleType_SetDirection(t, 0, 360, 0, 0);
       ParticleType_SetAlpha2(t, 1, 0);
     },
     0x5c2c5c15114a166dull},
    {"still direction under gravity, three colours, slowing to a stop",
     [](int32_t t, int32_t, int32_t) {
       ParticleType_SetLife(t, 30, 90);
       ParticleType_SetSpeed(t, 0, 4, -0.2f, 0);
       ParticleType_SetDirection(t, -720, 720, 0, 0);
       ParticleType_SetGravity(t, 0.35f, 200);
       ParticleType_SetSize(t, 0.5f, 1.5f, -0.03f, 0);
       ParticleType_SetColour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
       ParticleType_SetAlpha3(t, 0.2f, 1, 0.4f);
     },
     0x2c3720b6344eccfdull},
    {"turning without gravity, random colours, orientation",
     [](int32_t t, int32_t, int32_t) {
       ParticleType_SetLife(t, 20, 200);
       ParticleType_SetSpeed(t, 2, 2, 0.05f, 1.5f);
       ParticleType_SetDirection(t, 0, 360, -3.5f, 25);
       ParticleType_SetOrientation(t, 0, 90, 2, 5, true);
       ParticleType_SetColourRGB(t, 0, 255, 10, 20, 100, 300);
       ParticleType_SetSprite(t, 0, true, false, true);
     },
     0xa4a4fad44da2290bull},
    {"spawns, deaths, a stream and a type destroyed",
     [](int32_t t, int32_t system, int32_t emitter) {
       const int32_t child = ParticleType_Create();
       const int32_t grandchild = ParticleType_Create();
       ParticleType_SetLife(t, 5, 40);
       ParticleType_SetSpeed(t, 1, 2, 0, 0);
       ParticleType_SetDirection(t, 0, 360, 1, 0);
       ParticleType_SetStep(t, -6, child);
       ParticleType_SetDeath(t, 2, grandchild);
       ParticleType_SetColourHSV(t, 0, 255, 100, 200, 50, 255);
       ParticleType_SetLife(child, 10, 30);
       ParticleType_SetSpeed(child, 0.5f, 1, 0.1f, 0.2f);
       ParticleType_SetDirection(child, 0, 360, 0, 0);
       ParticleType_SetGravity(child, 0.2f, 90);
       ParticleType_SetColourMix(child, 0x102030, 0xF0E0D0);
       ParticleType_SetLife(grandchild, 3, 8);
       ParticleType_SetSpeed(grandchild, 3, 3, -1, 0);
       ParticleType_SetDirection(grandchild, 45, 45, 0, 3);
       ParticleType_SetColour2(grandchild, 0x000000, 0xFFFFFF);
       ParticleEmitter_SetRegion(system, emitter, 100, 300, 100, 200, EMITTER_ELLIPSE,
                                 DISTRIBUTION_GAUSSIAN);
       ParticleEmitter_SetStream(system, emitter, t, 7);
       // A type destroyed while its particles live: they age but stand still.
       const int32_t gone = ParticleType_Create();
       ParticleType_SetLife(gone, 15, 15);
       ParticleType_SetSpeed(gone, 1, 1, 0, 0);
       ParticleSystem_CreateParticles(system, 5, 5, gone, 20);
       ParticleType_Destroy(gone);
     },
     0x7749d64a2ece4728ull},
    {"directions beyond a few turns, with and without gravity",
     [](int32_t t, int32_t system, int32_t) {
       ParticleType_SetLife(t, 50, 150);
       ParticleType_SetSpeed(t, 1, 2, 0, 0.5f);
       ParticleType_SetDirection(t, 4e6f, 5e6f, 0.75f, 8);
       const int32_t falling = ParticleType_Create();
       ParticleType_SetLife(falling, 50, 150);
       ParticleType_SetSpeed(falling, 1, 2, 0, 0);
       ParticleType_SetDirection(falling, -5e6f, -4e6f, 0.25f, 0);
       ParticleType_SetGravity(falling, 0.05f, 300);
       ParticleSystem_CreateParticles(system, 640, 360, falling, 200);
       // Along an axis under gravity along it (wiggling, so not kept still):
       // the direction sits on 0, the reduction's edge, or x barely moves.
       const int32_t level = ParticleType_Create();
       ParticleType_SetLife(level, 100, 100);
       ParticleType_SetSpeed(level, 1, 1, 0, 0);
       ParticleType_SetDirection(level, 0, 0, 0, 1);
       ParticleType_SetGravity(level, 0.05f, 0);
       ParticleSystem_CreateParticles(system, 10, 10, level, 3);
       const int32_t rising = ParticleType_Create();
       ParticleType_SetLife(rising, 100, 100);
       ParticleType_SetSpeed(rising, 1, 1, 0, 0);
       ParticleType_SetDirection(rising, 90, 90, 0, 1);
       ParticleType_SetGravity(rising, 0.05f, 90);
       ParticleSystem_CreateParticles(system, 20, 700, rising, 3);
     },
     0xc874ca38d0129279ull},
};

TEST(ParticleUpdateDigestTest, EveryFieldOfEveryParticleStaysTheSameToTheBit) {
  for (const Case& c : kCases) {
    EXPECT_EQ(UpdatedDigest(c.setup, 400, 120), c.digest) << c.name;
  }
}

}  // namespace

// The system table, particles and emitters: making particles, bursts and
// streams, and the per-step update of life, motion and appearance.
#include "runner/particles/particle_system.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/base/random.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/graphics/drawing/colour.h"
#include "runner/particles/motion_trig.h"
#include "runner/particles/particle_draw.h"
#include "runner/particles/particle_layers.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/wiggle_fold.h"

namespace {

CParticleSystem** g_systems = nullptr;
int32_t g_system_slots = 0;
int32_t g_emitters_in_use = 0;

constexpr double kRadians = 3.14159265358979323846 / 180.0;

// a + Random_Real(1) * (b - a), or a (drawing nothing) when b - a <= 0.
double RandomBetween(double a, double b) {
  return b - a > 0.0 ? a + Random_Real(1.0) * (b - a) : a;
}

void FreeParticles(CParticleSystem* s) {
  for (int32_t k = 0; k < s->particle_capacity; ++k) MM_Free(s->particles[k]);
  MM_Free(s->particles);
  s->particles = nullptr;
  s->particle_capacity = 0;
  s->particle_count = 0;
}

void FreeEmitters(CParticleSystem* s) {
  for (int32_t k = 0; k < s->emitter_count; ++k) {
    if (s->emitters[k] != nullptr && s->emitters[k]->in_use) --g_emitters_in_use;
    MM_Free(s->emitters[k]);
  }
  MM_Free(s->emitters);
  s->emitters = nullptr;
  s->emitter_count = 0;
}

// The pointer array holds at least `needed` slots; false (reported) when
// the count cannot be held, or (by the memory manager) when it cannot grow.
bool Reserve(CParticleSystem* s, int64_t needed) {
  if (needed <= s->particle_capacity) return true;
  if (needed > INT32_MAX) {
    VM_ReportError("part_particles_create :: too many particles (%lld)",
                   static_cast<long long>(needed));
    return false;
  }
  auto* grown = static_cast<CParticle**>(
      MM_ReAlloc(s->particles, uint64_t(needed) * sizeof(CParticle*)));
  if (grown == nullptr) return false;
  for (int64_t k = s->particle_capacity; k < needed; ++k) grown[k] = nullptr;
  s->particles = grown;
  s->particle_capacity = int32_t(needed);
  return true;
}

// The colour of modes 1 and 2 at a share of the life, age / lifetime as a
// float, both above 0. Doubling a float is exact, so 2 * share is what
// 2 * age / lifetime gives.
int32_t ColourTwo(const CParticleType* t, float share) {
  // share < 1 ? share : 1 is fmin(1, share), a NaN included, without the call.
  return int32_t(Colour_Merge(uint32_t(t->colour[0]), uint32_t(t->colour[1]),
                              share < 1.0f ? share : 1.0f));
}

int32_t ColourThree(const CParticleType* t, float share) {
  const float doubled = 2.0f * share;
  const float u = doubled < 2.0f ? doubled : 2.0f;
  return u < 1.0f
             ? int32_t(Colour_Merge(uint32_t(t->colour[0]), uint32_t(t->colour[1]), u))
             : int32_t(Colour_Merge(uint32_t(t->colour[1]), uint32_t(t->colour[2]), u - 1.0f));
}

void InitColour(CParticle* p, const CParticleType* t) {
  if (p->age > 0 && p->lifetime > 0) {
    const float share = float(p->age) / float(p->lifetime);
    if (t->colour_mode == PARTICLE_COLOUR_TWO) {
      p->colour = ColourTwo(t, share);
    } else if (t->colour_mode == PARTICLE_COLOUR_THREE) {
      p->colour = ColourThree(t, share);
    }
    return;
  }
  const int32_t* c = t->colour;
  switch (t->colour_mode) {
    case PARTICLE_COLOUR_RGB: {
      const int32_t r = int32_t(RandomBetween(c[0], c[1]));
      const int32_t g = int32_t(RandomBetween(c[2], c[3]));
      const int32_t b = int32_t(RandomBetween(c[4], c[5]));
      p->colour = int32_t(Colour_FromRGBBytes(Colour_RGBBytes(r, g, b)));
      break;
    }
    case PARTICLE_COLOUR_HSV: {
      const float h = float(int32_t(RandomBetween(c[0], c[1])));
      const float s = float(int32_t(RandomBetween(c[2], c[3])));
      const float v = float(int32_t(RandomBetween(c[4], c[5])));
      p->colour = int32_t(Colour_FromHSV(Colour_ClampHSV(h, s, v)));
      break;
    }
    case PARTICLE_COLOUR_MIX:
      p->colour = int32_t(
          Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), float(Random_Real(1.0))));
      break;
    default: p->colour = c[0]; break;
  }
}

// The random draws come in this order; tests replay it with a fixed seed.
void Setup(CParticle* p, const CParticleType* t, int32_t type, float x, float y) {
  p->x = p->xprevious = x;
  p->y = p->yprevious = y;
  p->alive = true;
  p->type = type;
  p->speed = float(RandomBetween(t->speed_min, t->speed_max));
  p->direction = float(RandomBetween(t->direction_min, t->direction_max));
  p->orientation = float(RandomBetween(t->orientation_min, t->orientation_max));
  p->age = 0;
  p->lifetime = int32_t(RandomBetween(double(t->life_min), double(t->life_max)));
  InitColour(p, t);
  p->alpha = t->alpha_start;
  p->size = float(RandomBetween(t->size_min, t->size_max));
  p->start_frame = t->random_frame ? int32_t(Random_Int(10000)) : 0;
  p->seed = int32_t(Random_Int(100000));
  p->spawn_depth = 0;
  p->trig_angle = 0;  // the bits of +0.0
  p->trig_cos = 1.0;
  p->trig_sin = 0.0;
}

// Whether the system and type exist, logging the one that does not.
bool CanAdd(CParticleSystem* s, const CParticleType* t) {
  if (s == nullptr) {
    DebugOutputConsole->Output("part_particles_create :: particle system does not exist!\n");
    return false;
  }
  if (t == nullptr) {
    DebugOutputConsole->Output("part_particles_create :: particle type does not exist!\n");
    return false;
  }
  return true;
}

// One particle appended; null when the array or the block cannot be had.
CParticle* AddOne(CParticleSystem* s, const CParticleType* t, int32_t type, float x, float y) {
  if (s->particle_count >= s->particle_capacity &&
      !Reserve(s, int64_t(s->particle_count) + 100)) {
    return nullptr;
  }
  auto* p = static_cast<CParticle*>(MM_Alloc(sizeof(CParticle)));
  if (p == nullptr) return nullptr;
  const int32_t slot = s->particle_count++;
  MM_Free(s->particles[slot]);
  s->particles[slot] = p;
  Setup(p, t, type, x, y);
  return p;
}

// Adds count particles (fewer when memory runs out); each may get the
// given colour.
void AddParticles(int32_t system, float x, float y, int32_t type, int64_t count,
                  int32_t spawn_depth, const int32_t* colour) {
  CParticleSystem* s = ParticleSystem_Get(system);
  const CParticleType* t = ParticleType_Get(type);
  if (!CanAdd(s, t)) return;
  for (int64_t k = 0; k < count; ++k) {
    CParticle* p = AddOne(s, t, type, x, y);
    if (p == nullptr) return;
    p->spawn_depth = spawn_depth;
    if (colour != nullptr) p->colour = *colour;
  }
}

// n > 0: n particles; n < 0: one with a one-in-(-n) chance.
void Spawn(int32_t system, const CParticle& from, int32_t number, int32_t type, int32_t depth) {
  if (number > 0) {
    AddParticles(system, from.x, from.y, type, number, depth, nullptr);
  } else if (number < 0 && int32_t(Random_Real(1.0) * -double(number)) == 0) {
    AddParticles(system, from.x, from.y, type, 1, depth, nullptr);
  }
}

// The living particles moved down over the dead ones, in order, from the
// first one that died or was added in the pass (those before it stay as
// they are). It runs also when a step spawn's runtime error leaves the pass
// early, so no dead particle is kept.
struct Compaction {
  CParticleSystem* s;
  int32_t from;
  ~Compaction() {
    int32_t kept = from;
    for (int32_t k = from; k < s->particle_count; ++k) {
      CParticle* p = s->particles[k];
      if (!p->alive) continue;
      if (kept != k) *s->particles[kept] = *p;
      s->particles[kept]->spawn_depth = 0;
      ++kept;
    }
    s->particle_count = kept;
  }
};

void UpdateLife(int32_t system) {
  CParticleSystem* s = ParticleSystem_Get(system);
  const int32_t before = s->particle_count;
  Compaction compaction{s, before};
  // A spawn chain longer than the number of types holds a cycle between
  // types (A spawns B spawns A); its particles spawn nothing more this pass,
  // so the pass ends. Direct self-spawn is refused below.
  const int32_t chain_limit = ParticleType_Count();
  // Types neither come nor go during the pass: one look-up per run of a type.
  int32_t type = -1;  // no handle: the type of no particle
  const CParticleType* t = nullptr;
  for (int32_t k = 0; k < s->particle_count; ++k) {
    CParticle* p = s->particles[k];
    const int32_t depth = k >= before ? p->spawn_depth : 0;
    const bool may_spawn = k < before || depth <= chain_limit;
    ++p->age;
    if (p->type != type) {
      type = p->type;
      t = ParticleType_Get(type);
    }
    if (p->age >= p->lifetime) {
      p->alive = false;
      if (k < compaction.from) compaction.from = k;
      if (t != nullptr && may_spawn) {
        const CParticle copy = *p;
        Spawn(system, copy, t->death_number, t->death_type, depth + 1);
      }
      continue;
    }
    if (t == nullptr || !may_spawn || t->step_number == 0) continue;
    if (t->step_type == p->type) {
      VM_ReportError("Error: a particle cannot spawn another of the same type");
      continue;
    }
    const CParticle copy = *p;
    Spawn(system, copy, t->step_number, t->step_type, depth + 1);
  }
}

void SetMotionFromVector(CParticle* p, double vx, double vy) {
  double direction = p->direction;
  if (vx != 0.0) {
    const double a = std::atan2(vy, vx) / kRadians;
    direction = a <= 0.0 ? -a : 360.0 - a;
  } else if (vy > 0.0) {
    direction = 270.0;
  } else if (vy < 0.0) {
    direction = 90.0;
  }
  // Within (0, 360) the reduction subtracts +0.0: the division is spared.
  if (!(direction > 0.0 && direction < 360.0)) {
    direction -= std::floor(direction / 360.0) * 360.0;
  }
  p->direction = float(direction);
  p->speed = float(std::sqrt(vx * vx + vy * vy));
}

// The wiggles at the phases the motion uses: (k mod 24) / 6 for the
// direction and (k mod 20) / 5 for the speed.
constexpr FoldTable<24, 6> kDirectionFold;
constexpr FoldTable<20, 5> kSpeedFold;

// Cosine and sine of an angle, taken from the particle's last pair when
// the angle is the same to the bit.
void KeptSinCos(CParticle* p, double angle, double* c, double* s) {
  uint64_t bits = 0;
  std::memcpy(&bits, &angle, sizeof bits);
  if (bits != p->trig_angle) {
    p->trig_angle = bits;
    p->trig_cos = std::cos(angle);
    p->trig_sin = std::sin(angle);
  }
  *c = p->trig_cos;
  *s = p->trig_sin;
}

// Cosine and sine of a direction: kept per particle where the type's
// direction stays still, so a straight path pays for its trigonometry once.
template <bool kStill>
void DirectionSinCos(CParticle* p, double angle, double* c, double* s) {
  if constexpr (kStill) {
    KeptSinCos(p, angle, c, s);
  } else {
    *c = std::cos(angle);
    *s = std::sin(angle);
  }
}

// The direction and speed from an estimated velocity, each component
// within `error` of the library's, and its estimated atan2, when the
// floats they give are certain; false (nothing set) otherwise. The
// vector's angle moves by at most 2 * error / length radians (the length
// is kept above 64 * error), the estimated atan2 lies within
// kMotionAtanError of the library's, the degrees within a few ulps of 360;
// a direction away from 0 and 360 needs no reduction, as in
// SetMotionFromVector.
[[gnu::always_inline]] inline bool SetMotionFromEstimate(CParticle* p, double vx, double vy,
                                                         double error, double radians) {
  if (!(std::fabs(vx) > error)) return false;
  const double length = std::sqrt(vx * vx + vy * vy);
  if (!(length > 64.0 * error)) return false;
  // Degrees by a product (within an ulp of the quotient) and the turn by
  // table: random directions would mispredict a branch.
  static constexpr double kTurn[2] = {0.0, 360.0};
  const double a = radians * (1.0 / kRadians);
  const double direction = kTurn[a > 0.0] - a;
  const double spread = (2.0 * error / length + 2.0 * kMotionAtanError) / kRadians + 0x1p-40;
  if (!(direction - spread > 0.0 && direction + spread < 360.0)) return false;
  float new_direction = 0.0f;
  float new_speed = 0.0f;
  if (!MotionTrig_OneFloat(direction, spread, &new_direction) ||
      !MotionTrig_OneFloat(length, 2.0 * error + 0x1p-50 * length, &new_speed)) {
    return false;
  }
  p->direction = new_direction;
  p->speed = new_speed;
  return true;
}

// x and y moved by speed along an angle with the polynomial's cosine c
// and sine s, when the floats are certain; false (nothing moved)
// otherwise. The products and sums round within 2^-52 of their sizes.
[[gnu::always_inline]] inline bool MoveByEstimate(CParticle* p, double c, double s,
                                                  double speed) {
  const double dx = c * speed;
  const double dy = s * speed;
  const double x = p->x + dx;
  const double y = p->y - dy;
  const double spread = 2.0 * kMotionTrigError * std::fabs(speed);
  float new_x = 0.0f;
  float new_y = 0.0f;
  if (!MotionTrig_OneFloat(x, spread + 0x1p-50 * (std::fabs(dx) + std::fabs(x)), &new_x) ||
      !MotionTrig_OneFloat(y, spread + 0x1p-50 * (std::fabs(dy) + std::fabs(y)), &new_y)) {
    return false;
  }
  p->x = new_x;
  p->y = new_y;
  return true;
}

// What the motion and appearance of a run of particles of one type need
// from the type, worked out once per run.
struct TypeStep {
  const CParticleType* t;
  double gravity_x;
  double gravity_y;
};

// The start of a particle's motion: its previous position, speed,
// direction and orientation.
[[gnu::always_inline]] inline void StartMotion(CParticle* p, const CParticleType* t) {
  p->xprevious = p->x;
  p->yprevious = p->y;
  p->speed += t->speed_increase;
  if (p->speed < 0.0f) p->speed = 0.0f;
  p->direction += t->direction_increase;
  p->orientation += t->orientation_increase;
}

// With gravity, the velocity recombined: from the polynomial's cosine and
// sine of the direction when `estimated`, within *error of the library's,
// else from the library's (kept for a still direction).
template <bool kStill>
[[gnu::always_inline]] inline void Velocity(CParticle* p, const TypeStep& c, bool estimated,
                                            double cos_d, double sin_d, double* vx, double* vy,
                                            double* error) {
  if (!estimated) DirectionSinCos<kStill>(p, p->direction * kRadians, &cos_d, &sin_d);
  const double dx = cos_d * p->speed;
  const double dy = sin_d * p->speed;
  *vx = dx + c.gravity_x;
  *vy = -dy - c.gravity_y;
  // Each product and sum rounds within 2^-53 of its size.
  *error = 2.0 * kMotionTrigError * p->speed +
           0x1p-50 * (std::fabs(dx) + std::fabs(dy) + std::fabs(c.gravity_x) +
                      std::fabs(c.gravity_y) + std::fabs(*vx) + std::fabs(*vy));
}

// The colour and alpha of a type at an age of a lifetime: the last pair
// worked out in a run, reused by the next particle of the same age and
// lifetime (a burst's particles age together).
struct Appearance {
  int32_t age = 0;
  int32_t lifetime = 0;  // 0: none worked out yet (every lifetime here is above the age)
  int32_t colour = 0;
  float alpha = 0.0f;
};

// The wiggled step: its direction (radians) and speed.
[[gnu::always_inline]] inline void WiggledStep(const CParticle* p, const CParticleType* t,
                                               double* direction, double* speed) {
  *direction =
      (p->direction + kDirectionFold.At((p->age + 3 * p->seed) % 24) * t->direction_wiggle) *
      kRadians;
  *speed = p->speed + kSpeedFold.At((p->age + 4 * p->seed) % 20) * t->speed_wiggle;
}

// The rest: the wiggled step along the direction, with the polynomial's
// cosine and sine when `estimated`, then the appearance.
template <bool kStill, int32_t kColour>
[[gnu::always_inline]] inline void EndMotionAndAppearance(CParticle* p, const CParticleType* t,
                                                          Appearance* memo, double direction,
                                                          double speed, bool estimated,
                                                          double cos_e, double sin_e) {
  if (kStill || !estimated || !MoveByEstimate(p, cos_e, sin_e, speed)) {
    double cos_m = 0.0;
    double sin_m = 0.0;
    DirectionSinCos<kStill>(p, direction, &cos_m, &sin_m);
    p->x = float(p->x + cos_m * speed);
    p->y = float(p->y - sin_m * speed);
  }

  p->size += t->size_increase;
  if (p->size < 0.0f) p->size = 0.0f;
  if (p->age != memo->age || p->lifetime != memo->lifetime) {
    memo->age = p->age;
    memo->lifetime = p->lifetime;
    // Every particle here has lived at least one step of a longer life.
    const float share = float(p->age) / float(p->lifetime);
    if constexpr (kColour == PARTICLE_COLOUR_TWO) {
      memo->colour = ColourTwo(t, share);
    } else if constexpr (kColour == PARTICLE_COLOUR_THREE) {
      memo->colour = ColourThree(t, share);
    }
    const float u = 2.0f * share;
    memo->alpha = u < 1.0f ? (1.0f - u) * t->alpha_start + u * t->alpha_middle
                           : (2.0f - u) * t->alpha_middle + (u - 1.0f) * t->alpha_end;
  }
  if constexpr (kColour == PARTICLE_COLOUR_TWO || kColour == PARTICLE_COLOUR_THREE) {
    p->colour = memo->colour;
  }
  p->alpha = memo->alpha;
}

// Motion, then appearance, of the particles from k on while they are of
// k's type; returns the index after the run. The type's settings pick the
// instance, so the loop holds no branch on them: gravity, a direction that
// stands still unless gravity turns it (its cosine and sine are kept), and
// the colour mode (1 and 2 follow the age, all others keep their colour).
// Particles go through in blocks, each stage for the whole block and
// inlined here, so the independent trigonometry of neighbours overlaps in
// the processor.
template <bool kGravity, bool kStill, int32_t kColour>
int32_t StepRun(CParticle* const* particles, int32_t k, int32_t count, const TypeStep& c) {
  constexpr int32_t kBlock = 8;
  const int32_t type = particles[k]->type;
  CParticle* block[kBlock];
  double vx[kBlock] = {};
  double vy[kBlock] = {};
  double error[kBlock] = {};
  bool estimated[kBlock] = {};
  Appearance memo;
  for (;;) {
    int32_t n = 0;
    while (n < kBlock && k < count && particles[k]->type == type) block[n++] = particles[k++];
    if (n == 0) return k;
    for (int32_t i = 0; i < n; ++i) StartMotion(block[i], c.t);
    if constexpr (kGravity) {
      // The direction's cosines and sines first, in a loop of their own.
      double cos_d[kBlock] = {};
      double sin_d[kBlock] = {};
      if constexpr (kStill) {
        for (int32_t i = 0; i < n; ++i) estimated[i] = false;
      } else {
        double angle[kBlock] = {};  // lanes past n: worked out and not used
        for (int32_t i = 0; i < n; ++i) angle[i] = block[i]->direction * kRadians;
        MotionTrig_SinCosBlock(angle, cos_d, sin_d, estimated);
      }
      for (int32_t i = 0; i < n; ++i) {
        Velocity<kStill>(block[i], c, estimated[i], cos_d[i], sin_d[i], &vx[i], &vy[i],
                         &error[i]);
      }
      // The angles first, in a loop of their own: short and branch-free,
      // so the processor works on several at once.
      double radians[kBlock];
      bool angled[kBlock] = {};
      if constexpr (!kStill) MotionTrig_Atan2Block(vy, vx, radians, angled);
      for (int32_t i = 0; i < n; ++i) {
        if (estimated[i]) {
          if (angled[i] &&
              SetMotionFromEstimate(block[i], vx[i], vy[i], error[i], radians[i])) {
            continue;
          }
          // Uncertain: the velocity again from the library's cosine and sine.
          Velocity<kStill>(block[i], c, false, 0.0, 0.0, &vx[i], &vy[i], &error[i]);
        }
        SetMotionFromVector(block[i], vx[i], vy[i]);
      }
    }
    if constexpr (kStill) {
      for (int32_t i = 0; i < n; ++i) {
        double direction = 0.0;
        double speed = 0.0;
        WiggledStep(block[i], c.t, &direction, &speed);
        EndMotionAndAppearance<kStill, kColour>(block[i], c.t, &memo, direction, speed, false,
                                                0.0, 0.0);
      }
    } else {
      // The cosines and sines first, in a loop of their own, as the angles.
      double direction[kBlock] = {};  // lanes past n: worked out and not used
      double speed[kBlock];
      double cos_e[kBlock];
      double sin_e[kBlock];
      bool sure[kBlock];
      for (int32_t i = 0; i < n; ++i) WiggledStep(block[i], c.t, &direction[i], &speed[i]);
      MotionTrig_SinCosBlock(direction, cos_e, sin_e, sure);
      for (int32_t i = 0; i < n; ++i) {
        EndMotionAndAppearance<kStill, kColour>(block[i], c.t, &memo, direction[i], speed[i],
                                                sure[i], cos_e[i], sin_e[i]);
      }
    }
  }
}

using StepRunFn = int32_t (*)(CParticle* const*, int32_t, int32_t, const TypeStep&);

template <bool kGravity, bool kStill>
StepRunFn PickColour(int32_t mode) {
  if (mode == PARTICLE_COLOUR_TWO) return StepRun<kGravity, kStill, PARTICLE_COLOUR_TWO>;
  if (mode == PARTICLE_COLOUR_THREE) return StepRun<kGravity, kStill, PARTICLE_COLOUR_THREE>;
  return StepRun<kGravity, kStill, PARTICLE_COLOUR_ONE>;
}

StepRunFn PickStepRun(const CParticleType* t) {
  const bool gravity = t->gravity != 0.0f;
  const bool still = t->direction_increase == 0.0f && t->direction_wiggle == 0.0f;
  if (gravity) {
    return still ? PickColour<true, true>(t->colour_mode) : PickColour<true, false>(t->colour_mode);
  }
  return still ? PickColour<false, true>(t->colour_mode) : PickColour<false, false>(t->colour_mode);
}

// The motion and appearance of every particle whose type exists, in runs
// of one type (a system's particles are mostly of one type).
void UpdateMotionAndAppearance(CParticleSystem* s) {
  const int32_t count = s->particle_count;
  int32_t k = 0;
  while (k < count) {
    const CParticleType* t = ParticleType_Get(s->particles[k]->type);
    if (t == nullptr) {
      ++k;
      continue;
    }
    const double g = t->gravity_direction * kRadians;
    const TypeStep step{t, std::cos(g) * t->gravity, std::sin(g) * t->gravity};
    k = PickStepRun(t)(s->particles, k, count, step);
  }
}

bool EmitterInUse(const CParticleSystem* s, int32_t emitter) {
  return emitter >= 0 && emitter < s->emitter_count && s->emitters[emitter]->in_use;
}

}  // namespace

CParticleSystem* ParticleSystem_Get(int32_t system) {
  if (system < 0 || system >= g_system_slots) return nullptr;
  return g_systems[system];
}

int32_t ParticleSystem_SlotCount() { return g_system_slots; }

int32_t ParticleSystem_Count() {
  int32_t count = 0;
  for (int32_t k = 0; k < g_system_slots; ++k) count += g_systems[k] != nullptr ? 1 : 0;
  return count;
}

int32_t ParticleEmitter_InUseCount() { return g_emitters_in_use; }

int32_t ParticleSystem_Create(int32_t layer, bool persistent) {
  ParticleElementStart start;
  if (g_GameHeaderFlags.newer_runtime && !ParticleLayers_StartElement(layer, &start)) return -1;
  int32_t slot = 0;
  while (slot < g_system_slots && g_systems[slot] != nullptr) ++slot;
  if (slot == g_system_slots) {
    auto* grown = static_cast<CParticleSystem**>(
        MM_ReAlloc(g_systems, uint64_t(g_system_slots + 1) * sizeof(CParticleSystem*)));
    if (grown == nullptr) return -1;
    g_systems = grown;
    g_systems[g_system_slots++] = nullptr;
  }
  auto* s = static_cast<CParticleSystem*>(MM_Alloc(sizeof(CParticleSystem)));
  if (s == nullptr) return -1;
  s->element_id = -1;
  g_systems[slot] = s;
  ParticleSystem_Reset(slot, false);
  if (g_GameHeaderFlags.newer_runtime) ParticleLayers_LinkElement(slot, start, persistent);
  return slot;
}

void ParticleSystem_Reset(int32_t system, bool remake_element) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  FreeParticles(s);
  FreeEmitters(s);
  s->old_to_new = true;
  s->depth = 0.0f;
  s->x = s->y = 0.0f;
  s->auto_update = true;
  s->auto_draw = true;
  ParticleLayers_ResetElement(system, remake_element);
}

void ParticleSystem_Destroy(int32_t system) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  ParticleSystem_Reset(system, false);
  if (g_GameHeaderFlags.newer_runtime) ParticleLayers_RemoveElement(system);
  MM_Free(s);
  g_systems[system] = nullptr;
}

void ParticleSystem_DestroyAll() {
  for (int32_t k = 0; k < g_system_slots; ++k) ParticleSystem_Destroy(k);
  MM_Free(g_systems);
  g_systems = nullptr;
  g_system_slots = 0;
}

bool ParticleSystem_Exists(int32_t system) { return ParticleSystem_Get(system) != nullptr; }

void ParticleSystem_SetDrawOrder(int32_t system, bool old_to_new) {
  if (CParticleSystem* s = ParticleSystem_Get(system)) s->old_to_new = old_to_new;
}

void ParticleSystem_SetAutoUpdate(int32_t system, bool on) {
  if (CParticleSystem* s = ParticleSystem_Get(system)) s->auto_update = on;
}

void ParticleSystem_SetAutoDraw(int32_t system, bool on) {
  if (CParticleSystem* s = ParticleSystem_Get(system)) s->auto_draw = on;
}

void ParticleSystem_SetPosition(int32_t system, float x, float y) {
  if (CParticleSystem* s = ParticleSystem_Get(system)) {
    s->x = x;
    s->y = y;
  }
}

void ParticleSystem_SetDepth(int32_t system, float depth) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  s->depth = depth;
  ParticleLayers_QueueDepthChange(system);
}

void ParticleSystem_Update(int32_t system) {
  if (ParticleSystem_Get(system) == nullptr) return;
  UpdateLife(system);
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  UpdateMotionAndAppearance(s);
  for (int32_t k = 0; k < s->emitter_count; ++k) {
    const CParticleEmitter* e = s->emitters[k];
    if (e->in_use && e->number != 0) ParticleEmitter_Burst(system, k, e->type, e->number);
    s = ParticleSystem_Get(system);
    if (s == nullptr) return;
  }
}

void ParticleSystem_UpdateAll() {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_PARTICLES_UPDATE_ALL);
  for (int32_t k = 0; k < g_system_slots; ++k) {
    const CParticleSystem* s = g_systems[k];
    if (s != nullptr && s->auto_update) ParticleSystem_Update(k);
  }
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type,
                                    int32_t count) {
  AddParticles(system, x, y, type, count, 0, nullptr);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type,
                                          int32_t colour, int32_t count) {
  AddParticles(system, x, y, type, count, 0, &colour);
}

void ParticleSystem_ClearParticles(int32_t system) {
  if (CParticleSystem* s = ParticleSystem_Get(system)) FreeParticles(s);
}

int32_t ParticleSystem_ParticleCount(int32_t system) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  return s != nullptr ? s->particle_count : 0;
}

int32_t ParticleEmitter_Create(int32_t system) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return -1;
  int32_t slot = 0;
  while (slot < s->emitter_count && s->emitters[slot]->in_use) ++slot;
  if (slot == s->emitter_count) {
    auto* grown = static_cast<CParticleEmitter**>(
        MM_ReAlloc(s->emitters, uint64_t(s->emitter_count + 1) * sizeof(CParticleEmitter*)));
    if (grown == nullptr) return -1;
    s->emitters = grown;
    s->emitters[s->emitter_count++] = nullptr;
  }
  auto* e = static_cast<CParticleEmitter*>(MM_Alloc(sizeof(CParticleEmitter)));
  if (e == nullptr) return -1;
  MM_Free(s->emitters[slot]);
  s->emitters[slot] = e;
  e->in_use = true;
  ++g_emitters_in_use;
  ParticleEmitter_Clear(system, slot);
  return slot;
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr || !EmitterInUse(s, emitter)) return;
  s->emitters[emitter]->in_use = false;
  --g_emitters_in_use;
}

void ParticleEmitter_DestroyAll(int32_t system) {
  if (CParticleSystem* s = ParticleSystem_Get(system)) FreeEmitters(s);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  return s != nullptr && EmitterInUse(s, emitter);
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr || !EmitterInUse(s, emitter)) return;
  CParticleEmitter* e = s->emitters[emitter];
  e->number = 0;
  e->type = 0;
  e->xmin = e->xmax = e->ymin = e->ymax = 0.0f;
  e->shape = 0;
  e->distribution = 0;
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax,
                               float ymin, float ymax, int32_t shape, int32_t distribution) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr || !EmitterInUse(s, emitter)) return;
  CParticleEmitter* e = s->emitters[emitter];
  e->xmin = xmin;
  e->xmax = xmax;
  e->ymin = ymin;
  e->ymax = ymax;
  e->shape = shape;
  e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) {
    DebugOutputConsole->Output("part_emitter_stream :: particle system does not exist!\n");
    return;
  }
  if (emitter < 0 || emitter >= s->emitter_count) {
    DebugOutputConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
    return;
  }
  s->emitters[emitter]->type = type;
  s->emitters[emitter]->number = number;
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number) {
  CParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr || !EmitterInUse(s, emitter)) return;
  if (number < 0) {
    if (Random_Int(number) != 0) return;  // modulo |number|
    number = 1;
  }
  const CParticleType* t = ParticleType_Get(type);
  if (!CanAdd(s, t)) return;
  if (int64_t(s->particle_count) + number >= s->particle_capacity &&
      !Reserve(s, int64_t(s->particle_count) + number)) {
    return;
  }
  // The emitter may not move while particles are added: copy its region.
  const CParticleEmitter e = *s->emitters[emitter];
  for (int32_t k = 0; k < number; ++k) {
    double u = 0.0;
    double v = 0.0;
    for (;;) {
      u = Particle_RandomDistributed(0.0, 1.0, e.distribution);
      v = Particle_RandomDistributed(0.0, 1.0, e.distribution);
      if (e.distribution == DISTRIBUTION_INVGAUSSIAN && e.shape != EMITTER_LINE) {
        if (Random_Real(1.0) < 0.5) {
          u = Random_Real(1.0);
        } else {
          v = Random_Real(1.0);
        }
      }
      const double du = u - 0.5;
      const double dv = v - 0.5;
      if (e.shape == EMITTER_ELLIPSE && du * du + dv * dv > 0.25) continue;
      if (e.shape == EMITTER_DIAMOND && std::fabs(du) + std::fabs(dv) > 0.5) continue;
      break;
    }
    const double x = e.xmin + u * (e.xmax - e.xmin);
    const double y = e.ymin + (e.shape == EMITTER_LINE ? u : v) * (e.ymax - e.ymin);
    CParticle* p = AddOne(s, t, type, float(x), float(y));
    if (p == nullptr) return;
  }
}

double Particle_RandomDistributed(double min, double max, int32_t distribution) {
  if (max - min <= 0.0) return min;
  if (distribution != DISTRIBUTION_GAUSSIAN && distribution != DISTRIBUTION_INVGAUSSIAN) {
    return min + Random_Real(1.0) * (max - min);
  }
  double x = 0.0;
  do {
    x = (Random_Real(1.0) - 0.5) * 6.0;
  } while (!(std::exp(-x * x / 2.0) > Random_Real(1.0)));
  if (distribution == DISTRIBUTION_GAUSSIAN) return min + (x + 3.0) / 6.0 * (max - min);
  if (x < 0.0) x += 6.0;
  return min + x / 6.0 * (max - min);
}

void Particle_Init() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
}

void Particle_FreeAll() {
  for (int32_t k = 0; k < g_system_slots; ++k) {
    if (CParticleSystem* s = g_systems[k]) {
      FreeParticles(s);
      FreeEmitters(s);
    }
  }
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  ParticleLayers_Free();
  Particle_FreeShapeTextures();
}

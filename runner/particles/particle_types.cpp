// The particle type table and the type setters.
#include "runner/particles/particle_types.h"

#include "runner/base/memory_manager.h"
#include "runner/particles/effects.h"

namespace {

// Type table indexed by handle; a null entry marks a free slot that ParticleType_Create hands out
// again, and g_type_slots is the array's length, which only grows until ParticleType_DestroyAll.
CParticleType** g_types = nullptr;
int32_t g_type_slots = 0;

// Resets a type by overwriting it whole with a default-constructed CParticleType, after first
// copying into that default the fields that must survive, so every other field returns to its
// default.
void ClearValues(CParticleType* t) {
  CParticleType defaults;
  // The colour values 4 to 6 and the blend mode are kept.
  for (int32_t k = 3; k < 6; ++k) defaults.colour[k] = t->colour[k];
  defaults.additive = t->additive;
  *t = defaults;
}

}  // namespace

// Null for a negative or too large handle and for a destroyed type; every setter below goes
// through this, so a bad handle is silently ignored.
CParticleType* ParticleType_Get(int32_t type) {
  if (type < 0 || type >= g_type_slots) return nullptr;
  return g_types[type];
}

// Takes the lowest free slot: with slots {A, null, B} the new type gets handle 1. Only when no
// slot is free does the table grow, by exactly one entry.
int32_t ParticleType_Create() {
  int32_t slot = 0;
  while (slot < g_type_slots && g_types[slot] != nullptr) ++slot;
  if (slot == g_type_slots) {
    auto* grown = static_cast<CParticleType**>(
        MM_ReAlloc(g_types, uint64_t(g_type_slots + 1) * sizeof(CParticleType*)));
    // On a failed grow the old table is still valid and unchanged, so returning -1 loses nothing.
    if (grown == nullptr) return -1;
    g_types = grown;
    // The new slot is nulled before the type is allocated, so if that allocation fails the slot
    // stays free and the next Create reuses it.
    g_types[g_type_slots++] = nullptr;
  }
  // Allocated zero-filled, then cleared: values 4 to 6 and the blend stay 0.
  auto* t = static_cast<CParticleType*>(MM_Alloc(sizeof(CParticleType)));
  if (t == nullptr) return -1;
  ClearValues(t);
  g_types[slot] = t;
  return slot;
}

// The slot is nulled but never removed, so the table does not shrink and this handle may come back
// from the next Create.
void ParticleType_Destroy(int32_t type) {
  CParticleType* t = ParticleType_Get(type);
  if (t == nullptr) return;
  MM_Free(t);
  g_types[type] = nullptr;
}

bool ParticleType_Exists(int32_t type) { return ParticleType_Get(type) != nullptr; }

void ParticleType_Clear(int32_t type) {
  if (CParticleType* t = ParticleType_Get(type)) ClearValues(t);
}

// Frees each slot and the table itself and returns to zero slots, so all earlier handles become
// invalid and numbering restarts at 0.
void ParticleType_DestroyAll() {
  for (int32_t k = 0; k < g_type_slots; ++k) MM_Free(g_types[k]);
  MM_Free(g_types);
  g_types = nullptr;
  g_type_slots = 0;
  Effect_ForgetTypes();
}

// Counts live types only; g_type_slots also includes freed slots.
int32_t ParticleType_Count() {
  int32_t count = 0;
  for (int32_t k = 0; k < g_type_slots; ++k) count += g_types[k] != nullptr ? 1 : 0;
  return count;
}

void ParticleType_SetShape(int32_t type, int32_t shape) {
  if (CParticleType* t = ParticleType_Get(type)) {
    // A shape resets the sprite to -1, while ParticleType_SetSprite leaves the shape as it was.
    t->shape = shape;
    t->sprite = -1;
  }
}

void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch,
                            bool random) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->random_frame = random;
  }
}

// Values are stored as given with no check that min is at most max, as in the other range setters.
void ParticleType_SetSize(int32_t type, float min, float max, float increase, float wiggle) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->size_min = min;
    t->size_max = max;
    t->size_increase = increase;
    t->size_wiggle = wiggle;
  }
}

void ParticleType_SetScale(int32_t type, float x, float y) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->xscale = x;
    t->yscale = y;
  }
}

void ParticleType_SetLife(int32_t type, int32_t min, int32_t max) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->life_min = min;
    t->life_max = max;
  }
}

void ParticleType_SetStep(int32_t type, int32_t number, int32_t step_type) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->step_number = number;
    t->step_type = step_type;
  }
}

void ParticleType_SetDeath(int32_t type, int32_t number, int32_t death_type) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->death_number = number;
    t->death_type = death_type;
  }
}

void ParticleType_SetSpeed(int32_t type, float min, float max, float increase, float wiggle) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->speed_min = min;
    t->speed_max = max;
    t->speed_increase = increase;
    t->speed_wiggle = wiggle;
  }
}

void ParticleType_SetDirection(int32_t type, float min, float max, float increase,
                               float wiggle) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->direction_min = min;
    t->direction_max = max;
    t->direction_increase = increase;
    t->direction_wiggle = wiggle;
  }
}

void ParticleType_SetOrientation(int32_t type, float min, float max, float increase,
                                 float wiggle, bool relative) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->orientation_min = min;
    t->orientation_max = max;
    t->orientation_increase = increase;
    t->orientation_wiggle = wiggle;
    t->orientation_relative = relative;
  }
}

void ParticleType_SetGravity(int32_t type, float amount, float direction) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->gravity = amount;
    t->gravity_direction = direction;
  }
}

namespace {

// Writes only the first count entries of colour, so later entries keep earlier values:
// ParticleType_SetColour1 after ParticleType_SetColourRGB changes colour[0] and leaves colour[1]
// to colour[5] as the RGB call set them.
void SetColours(int32_t type, int32_t mode, int32_t count, const int32_t* values) {
  CParticleType* t = ParticleType_Get(type);
  if (t == nullptr) return;
  t->colour_mode = mode;
  for (int32_t k = 0; k < count; ++k) t->colour[k] = values[k];
}

}  // namespace

void ParticleType_SetColour1(int32_t type, int32_t c1) {
  SetColours(type, PARTICLE_COLOUR_ONE, 1, &c1);
}

void ParticleType_SetColour2(int32_t type, int32_t c1, int32_t c2) {
  const int32_t values[] = {c1, c2};
  SetColours(type, PARTICLE_COLOUR_TWO, 2, values);
}

void ParticleType_SetColour3(int32_t type, int32_t c1, int32_t c2, int32_t c3) {
  const int32_t values[] = {c1, c2, c3};
  SetColours(type, PARTICLE_COLOUR_THREE, 3, values);
}

void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin,
                               int32_t gmax, int32_t bmin, int32_t bmax) {
  const int32_t values[] = {rmin, rmax, gmin, gmax, bmin, bmax};
  SetColours(type, PARTICLE_COLOUR_RGB, 6, values);
}

void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin,
                               int32_t smax, int32_t vmin, int32_t vmax) {
  const int32_t values[] = {hmin, hmax, smin, smax, vmin, vmax};
  SetColours(type, PARTICLE_COLOUR_HSV, 6, values);
}

void ParticleType_SetColourMix(int32_t type, int32_t c1, int32_t c2) {
  const int32_t values[] = {c1, c2};
  SetColours(type, PARTICLE_COLOUR_MIX, 2, values);
}

// All three stored alphas get the same value.
void ParticleType_SetAlpha1(int32_t type, float a) { ParticleType_SetAlpha3(type, a, a, a); }

// The middle alpha is the mean of the two ends, e.g. 0.2 and 1.0 give 0.6.
void ParticleType_SetAlpha2(int32_t type, float a1, float a2) {
  ParticleType_SetAlpha3(type, a1, (a1 + a2) * 0.5f, a2);
}

void ParticleType_SetAlpha3(int32_t type, float a1, float a2, float a3) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->alpha_start = a1;
    t->alpha_middle = a2;
    t->alpha_end = a3;
  }
}

void ParticleType_SetBlend(int32_t type, bool additive) {
  // Stored as 1 or 0 rather than as the bool itself.
  if (CParticleType* t = ParticleType_Get(type)) t->additive = additive ? 1 : 0;
}

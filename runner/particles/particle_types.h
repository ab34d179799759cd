// Particle types: how a particle looks, moves and changes over its life.
// Types live in a table of slots addressed by handle; a destroyed type
// empties its slot, which the next new type takes.
#pragma once

#include <cstdint>

struct CParticleType {
  int32_t sprite = -1;  // -1: the shape is drawn
  bool animate = true;
  bool stretch = false;
  bool random_frame = false;
  int32_t shape = 0;
  float size_min = 1.0f, size_max = 1.0f, size_increase = 0.0f, size_wiggle = 0.0f;
  float xscale = 1.0f, yscale = 1.0f;
  int32_t life_min = 100, life_max = 100;
  int32_t death_type = 0, death_number = 0;
  int32_t step_type = 0, step_number = 0;
  float speed_min = 0.0f, speed_max = 0.0f, speed_increase = 0.0f, speed_wiggle = 0.0f;
  float direction_min = 0.0f, direction_max = 0.0f, direction_increase = 0.0f,
        direction_wiggle = 0.0f;
  float gravity = 0.0f, gravity_direction = 270.0f;
  float orientation_min = 0.0f, orientation_max = 0.0f, orientation_increase = 0.0f,
        orientation_wiggle = 0.0f;
  bool orientation_relative = false;
  int32_t colour_mode = 0;
  // Values 4 to 6 and the additive flag survive a clear.
  int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
  float alpha_start = 1.0f, alpha_middle = 1.0f, alpha_end = 1.0f;
  int32_t additive = 0;
};

enum ParticleColourMode : int32_t {
  PARTICLE_COLOUR_ONE = 0,
  PARTICLE_COLOUR_TWO = 1,
  PARTICLE_COLOUR_THREE = 2,
  PARTICLE_COLOUR_RGB = 3,
  PARTICLE_COLOUR_HSV = 4,
  PARTICLE_COLOUR_MIX = 5,
};

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

// The type of a handle; null out of range or for an empty slot.
CParticleType* ParticleType_Get(int32_t type);

int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
void ParticleType_Clear(int32_t type);
// Frees every type and the table; the effects' types count as not made.
void ParticleType_DestroyAll();
// Non-empty slots.
int32_t ParticleType_Count();

// Setters: a bad handle is ignored; values are stored as given.
void ParticleType_SetShape(int32_t type, int32_t shape);
void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch,
                            bool random);
void ParticleType_SetSize(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_SetScale(int32_t type, float x, float y);
void ParticleType_SetLife(int32_t type, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t type, int32_t number, int32_t step_type);
void ParticleType_SetDeath(int32_t type, int32_t number, int32_t death_type);
void ParticleType_SetSpeed(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_SetDirection(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_SetOrientation(int32_t type, float min, float max, float increase,
                                 float wiggle, bool relative);
void ParticleType_SetGravity(int32_t type, float amount, float direction);
void ParticleType_SetColour1(int32_t type, int32_t c1);
void ParticleType_SetColour2(int32_t type, int32_t c1, int32_t c2);
void ParticleType_SetColour3(int32_t type, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin,
                               int32_t gmax, int32_t bmin, int32_t bmax);
void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin,
                               int32_t smax, int32_t vmin, int32_t vmax);
void ParticleType_SetColourMix(int32_t type, int32_t c1, int32_t c2);
void ParticleType_SetAlpha1(int32_t type, float a);
void ParticleType_SetAlpha2(int32_t type, float a1, float a2);
void ParticleType_SetAlpha3(int32_t type, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t type, bool additive);

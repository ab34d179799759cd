// Particle systems: containers of live particles and emitters, drawn at a
// depth or through a layer element. Systems live in a table of slots
// addressed by handle (freed slots are reused); particles are blocks of
// their own behind a pointer array, oldest first.
#pragma once

#include <cstdint>

struct CParticle {
  bool alive;
  int32_t type;
  int32_t age;
  int32_t lifetime;
  float x, y;
  float xprevious, yprevious;
  float speed;
  float direction;
  float orientation;
  int32_t colour;
  float alpha;
  float size;
  int32_t start_frame;
  // The particle's own phase of the wiggles.
  int32_t seed;
  // Spawn generations behind it within the running life pass; 0 outside.
  int32_t spawn_depth;
  // The cosine and sine of the last motion angle (radians, compared bit
  // for bit), kept for particles whose direction stands still.
  uint64_t trig_angle;
  double trig_cos, trig_sin;
};

struct CParticleEmitter {
  bool in_use;
  // Per step; -n: one particle with a one-in-n chance.
  int32_t number;
  float xmin, xmax, ymin, ymax;
  int32_t distribution;
  int32_t shape;
  int32_t type;
};

struct CParticleSystem {
  int32_t particle_capacity;
  CParticle** particles;
  int32_t particle_count;
  int32_t emitter_count;  // also the emitter array's capacity
  CParticleEmitter** emitters;
  bool old_to_new;
  float depth;
  float x, y;
  bool auto_update;
  bool auto_draw;
  // The system's particle-system element in the current room (layer mode).
  int32_t element_id;
  bool destroy_at_room_end;
};

enum EmitterShape : int32_t {
  EMITTER_RECTANGLE = 0,
  EMITTER_ELLIPSE = 1,
  EMITTER_DIAMOND = 2,
  EMITTER_LINE = 3,
};
enum EmitterDistribution : int32_t {
  DISTRIBUTION_LINEAR = 0,
  DISTRIBUTION_GAUSSIAN = 1,
  DISTRIBUTION_INVGAUSSIAN = 2,
};

// The system of a handle; null out of range or for an empty slot.
CParticleSystem* ParticleSystem_Get(int32_t system);
// Slots in the system table, empty ones included.
int32_t ParticleSystem_SlotCount();
int32_t ParticleSystem_Count();
// Emitters in use over all systems.
int32_t ParticleEmitter_InUseCount();

// A new system; -1 when the layer (an id, or -1 none) cannot take it.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Destroy(int32_t system);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t system);
// Particles and emitters freed, the defaults back; with remake_element the
// element goes to depth 0 unless it is there already.
void ParticleSystem_Reset(int32_t system, bool remake_element);
void ParticleSystem_SetDrawOrder(int32_t system, bool old_to_new);
void ParticleSystem_SetAutoUpdate(int32_t system, bool on);
void ParticleSystem_SetAutoDraw(int32_t system, bool on);
void ParticleSystem_SetPosition(int32_t system, float x, float y);
// Stored now; the element follows at the next deferred step.
void ParticleSystem_SetDepth(int32_t system, float depth);

void ParticleSystem_Update(int32_t system);
// Every system with automatic update, in handle order.
void ParticleSystem_UpdateAll();

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type,
                                    int32_t count);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type,
                                          int32_t colour, int32_t count);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_ParticleCount(int32_t system);

// -1 for a bad system.
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax,
                               float ymin, float ymax, int32_t shape, int32_t distribution);
// Stores the stream whether the emitter is in use or not.
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);

// A value in [min, max] by the distribution (min when max - min <= 0).
double Particle_RandomDistributed(double min, double max, int32_t distribution);

// Start-up: every type and system destroyed.
void Particle_Init();
// Shutdown: every particle, emitter, type and system freed, and the shape
// textures.
void Particle_FreeAll();

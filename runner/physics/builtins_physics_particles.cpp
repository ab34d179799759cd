// The particle builtins: single particles, regions, flags, drawing, data
// written to buffers, groups by slot and the system's settings. Each needs
// the current room's world and names itself (some by an older name) when
// there is none.
#include "runner/physics/builtins_physics_particles.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/io/buffer.h"
#include "runner/physics/builtins_physics.h"
#include "runner/physics/physics_world.h"

namespace {

// Degrees-to-radians factor, used for the draw angle and for the group getters that report angles
// in degrees.
constexpr float kPi = 3.1415927f;

// Frees whatever the result already held before storing the number, so a builtin can set -1 early
// and overwrite it later.
void Real(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

// Read argument k as a signed integer, a float or an unsigned integer; every builtin below reads
// its arguments through these three.
int32_t I(const RValue* args, int32_t k) { return Arg_GetInt32(args, k); }
float F(const RValue* args, int32_t k) { return Arg_GetFloat(args, k); }
uint32_t U(const RValue* args, int32_t k) { return Arg_GetUint32(args, k); }

// The world, or null after "<prefix>() The current room ..."; a numeric
// result is -1 then.
CPhysicsWorld* WorldOrReport(const char* prefix) {
  // Every builtin in this file reaches the world through here, so a room without physics gives the
  // same message with only the script name changed.
  CPhysicsWorld* world = PhysicsWorld_Current();
  if (world == nullptr) {
    VM_ReportError("%s() The current room does not have a physics world representation", prefix);
  }
  return world;
}

// Works like the world lookup for buffers: a bad index reports an error and yields null, and the
// caller then writes nothing.
IBuffer* BufferOrReport(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) VM_ReportError("Illegal Buffer Index");
  return buffer;
}

// BUILTIN gives each function the signature that the row table at the end stores. Each body starts
// with WORLD, which defines world and s (the world's scale) and returns early when there is no
// world.
#define BUILTIN(name) \
  void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
// The world under its prefix; the result -1 until the builtin sets one.
#define WORLD(prefix)                           \
  (void)self;                                   \
  (void)other;                                  \
  (void)argc;                                   \
  (void)args;                                   \
  CPhysicsWorld* world = WorldOrReport(prefix); \
  if (world == nullptr) {                       \
    Real(result, -1.0);                         \
    return;                                     \
  }                                             \
  const float s = world->scale;                 \
  (void)s

BUILTIN(F_ParticleCreate) {
  WORLD("physics_particle_create");
  // The result is -1 from here on, so an argument refused below leaves -1 for the script.
  Real(result, -1.0);
  const float x = F(args, 1), y = F(args, 2), vx = F(args, 3), vy = F(args, 4);
  // Values are checked after multiplying by the scale, as the world will hold them: with scale 10
  // a raw x of 1e38 is finite but becomes infinity, so it is refused.
  if (!Physics_ArgumentsFinite({x * s, y * s, vx * s, vy * s})) return;
  // The raw, unscaled values are passed on; the scaled copies serve only the finiteness check.
  Real(result, world->CreateParticle(U(args, 0), x, y, vx, vy, U(args, 5), F(args, 6), I(args, 7)));
}

BUILTIN(F_ParticleDelete) {
  WORLD("physics_particle_delete");
  world->DeleteParticle(I(args, 0));
}

BUILTIN(F_ParticleDeleteRegionCircle) {
  WORLD("physics_particle_delete_region_circle");
  const float x = F(args, 0), y = F(args, 1), radius = F(args, 2);
  // This uses the same scaled check as creation: a non-finite value skips the deletion after the
  // check has reported its error.
  if (Physics_ArgumentsFinite({x * s, y * s, radius * s})) {
    world->DeleteParticlesInCircle(x, y, radius);
  }
}

BUILTIN(F_ParticleDeleteRegionBox) {
  WORLD("physics_particle_delete_region_box");
  const float x = F(args, 0), y = F(args, 1), half_width = F(args, 2), half_height = F(args, 3);
  if (Physics_ArgumentsFinite({x * s, y * s, half_width * s, half_height * s})) {
    world->DeleteParticlesInBox(x, y, half_width, half_height);
  }
}

BUILTIN(F_ParticleDeleteRegionPoly) {
  WORLD("physics_particle_delete_region_poly");
  // Argument 0 is a ds_list of alternating x and y values. An unknown list id returns quietly with
  // no error.
  CDS_List* list = DsList_Get(I(args, 0));
  if (list == nullptr) return;
  const int32_t n = list->Size();
  if (n < 1) return;
  b2Vec2 points[b2_maxPolygonVertices];
  int32_t count = 0;
  // Pairs are read until the list or the vertex limit runs out. A list of 7 values gives 3 points
  // and its last x is ignored. More pairs than b2_maxPolygonVertices are cut to that many.
  for (int32_t j = 0; j < n / 2 && count < b2_maxPolygonVertices; ++j) {
    points[count++].Set(float(RValue_ToReal(list->At(2 * j))),
                        float(RValue_ToReal(list->At(2 * j + 1))));
    // One non-finite vertex abandons the whole deletion; the polygon is not shortened.
    if (!Physics_ArgumentsFinite({points[count - 1].x * s, points[count - 1].y * s})) return;
  }
  world->DeleteParticlesInPolygon(points, count);
}

BUILTIN(F_ParticleSetFlags) {
  WORLD("physics_particle_set_flags");
  world->SetParticleFlags(I(args, 0), U(args, 1));
}

BUILTIN(F_ParticleSetCategoryFlags) {
  WORLD("physics_particle_set_category_flags");
  world->SetParticleFlagsByCategory(I(args, 0), U(args, 1));
}

BUILTIN(F_ParticleDraw) {
  WORLD("physics_particles_draw");
  // An unknown sprite index draws nothing and reports nothing.
  if (CSprite* sprite = Sprite_Get(I(args, 2))) {
    world->DrawParticles(U(args, 0), I(args, 1), sprite, I(args, 3));
  }
}

BUILTIN(F_ParticleDrawExt) {
  WORLD("physics_particles_draw");
  if (CSprite* sprite = Sprite_Get(I(args, 2))) {
    // Argument 6 arrives in degrees and is converted: 90 becomes about 1.5708 radians.
    world->DrawParticlesExt(U(args, 0), I(args, 1), sprite, I(args, 3), F(args, 4), F(args, 5),
                            F(args, 6) * kPi / 180.0f, U(args, 7), F(args, 8));
  }
}

BUILTIN(F_ParticleCount) {
  WORLD("physics_particle_count");
  Real(result, world->particles.Count());
}

BUILTIN(F_ParticleGetData) {
  WORLD("physics_particle_data");
  Real(result, -1.0);
  // A missing buffer leaves -1 as the result. Otherwise the range from particle 0 up to the
  // current count is written, with argument 1 passed through unchanged.
  if (IBuffer* buffer = BufferOrReport(I(args, 0))) {
    world->WriteParticleData(buffer, U(args, 1), 0, world->particles.Count());
  }
}

BUILTIN(F_ParticleGetDataParticle) {
  WORLD("physics_particle_get_data_particle");
  Real(result, -1.0);
  const int32_t index = I(args, 0);
  if (IBuffer* buffer = BufferOrReport(I(args, 1))) {
    // The range from index to index + 1 covers exactly one particle; the index itself is not
    // checked here.
    world->WriteParticleData(buffer, U(args, 2), index, index + 1);
  }
}

BUILTIN(F_ParticleGetMaxCount) {
  WORLD("physics_particle_max_count");
  Real(result, world->particles.max_count);
}
BUILTIN(F_ParticleGetRadius) {
  WORLD("physics_particle_radius");
  // The radius is stored in world units, so reading divides by the scale. The setter multiplies,
  // so with scale 0.1 setting 4 stores 0.4 and reading gives 4 back.
  Real(result, world->particles.radius / s);
}
// Density, damping and gravity scale carry no length, so unlike the radius they pass through the
// getters and setters without scaling.
BUILTIN(F_ParticleGetDensity) {
  WORLD("physics_particle_density");
  Real(result, world->particles.density);
}
BUILTIN(F_ParticleGetDamping) {
  WORLD("physics_particle_damping");
  Real(result, world->particles.damping);
}
BUILTIN(F_ParticleGetGravityScale) {
  WORLD("physics_particle_gravity_scale");
  Real(result, world->particles.gravity_scale);
}
BUILTIN(F_ParticleSetMaxCount) {
  WORLD("physics_particle_set_max_count");
  // The value is stored as given, with no check on its sign or size.
  world->particles.max_count = I(args, 0);
}
BUILTIN(F_ParticleSetRadius) {
  WORLD("physics_particle_set_radius");
  // The scaled value is both the one checked and the one stored.
  const float radius = s * F(args, 0);
  if (Physics_ArgumentsFinite({radius})) world->particles.radius = radius;
}
BUILTIN(F_ParticleSetDensity) {
  WORLD("physics_particle_set_density");
  const float value = F(args, 0);
  if (Physics_ArgumentsFinite({value})) world->particles.density = value;
}
BUILTIN(F_ParticleSetDamping) {
  WORLD("physics_particle_set_damping");
  const float value = F(args, 0);
  if (Physics_ArgumentsFinite({value})) world->particles.damping = value;
}
BUILTIN(F_ParticleSetGravityScale) {
  WORLD("physics_particle_set_gravity_scale");
  const float value = F(args, 0);
  if (Physics_ArgumentsFinite({value})) world->particles.gravity_scale = value;
}

// --- Groups ---------------------------------------------------------------------

BUILTIN(F_GroupBegin) {
  WORLD("physics_particle_group_begin");
  const float x = F(args, 2), y = F(args, 3), angle = F(args, 4), vx = F(args, 5), vy = F(args, 6);
  const float spin = F(args, 7), strength = F(args, 10);
  // Angle and spin are angular, so they are checked unscaled, while positions, velocities and
  // strength… positions and velocities are checked after scaling; the world still receives the raw
  // values.
  if (!Physics_ArgumentsFinite({x * s, y * s, angle, vx * s, vy * s, spin, strength})) return;
  world->BeginParticleGroup(U(args, 0), U(args, 1), x, y, angle, vx, vy, spin, U(args, 8),
                            F(args, 9), strength, I(args, 11));
}
// The shape builtins forward one step each to the world's group builder. Only the end builtin puts
// a value into the result; the others leave it untouched.
BUILTIN(F_GroupCircle) {
  WORLD("physics_particle_group_circle");
  const float radius = F(args, 0);
  if (Physics_ArgumentsFinite({radius * s})) world->SetParticleGroupCircle(radius);
}
BUILTIN(F_GroupBox) {
  WORLD("physics_particle_group_box");
  const float half_width = F(args, 0), half_height = F(args, 1);
  if (Physics_ArgumentsFinite({half_width * s, half_height * s})) {
    world->SetParticleGroupBox(half_width, half_height);
  }
}
BUILTIN(F_GroupPolygon) {
  WORLD("physics_particle_group_polygon");
  // Takes no values; the polygon's vertices arrive one at a time through the add-point builtin.
  world->SetParticleGroupPolygon();
}
BUILTIN(F_GroupAddPoint) {
  WORLD("physics_particle_group_add_point");
  const float x = F(args, 0), y = F(args, 1);
  if (Physics_ArgumentsFinite({x * s, y * s})) world->AddParticleGroupPoint(x, y);
}
BUILTIN(F_GroupEnd) {
  WORLD("physics_particle_group_end");
  Real(result, world->EndParticleGroup());
}
BUILTIN(F_GroupJoin) {
  WORLD("physics_particle_group_join");
  world->JoinParticleGroups(I(args, 0), I(args, 1));
}
BUILTIN(F_GroupDelete) {
  WORLD("physics_particle_group_delete");
  world->DeleteParticleGroup(I(args, 0));
}
BUILTIN(F_GroupCount) {
  WORLD("physics_particle_group_count");
  // A slot with no group counts as 0 rather than raising an error.
  const PhysicsParticleGroup* group = world->GroupAt(I(args, 0));
  Real(result, group != nullptr ? group->Count() : 0);
}
BUILTIN(F_GroupGetData) {
  WORLD("physics_particle_group_get_data");
  Real(result, -1.0);
  // The buffer is checked before the slot, so a bad buffer index is reported even when the slot is
  // empty.
  IBuffer* buffer = BufferOrReport(I(args, 1));
  if (buffer == nullptr) return;
  if (const PhysicsParticleGroup* group = world->GroupAt(I(args, 0))) {
    // The group's first and last indices bound the written range, so the buffer receives only that
    // group's particles.
    world->WriteParticleData(buffer, U(args, 2), group->first, group->last);
  }
}

// Selects which statistic GroupValue returns; each group getter row uses one of these values.
enum GroupValue { kMass, kInertia, kCentreX, kCentreY, kVelX, kVelY, kAngVel, kX, kY, kAngle };

// The family of group getters: 0 for a slot without a group.
double GroupValue(CPhysicsWorld* world, int32_t slot, GroupValue value) {
  PhysicsParticleGroup* group = world->GroupAt(slot);
  if (group == nullptr) return 0.0;
  // Statistics are refreshed before every read, even when several getters are called in a row for
  // the same group.
  world->particles.UpdateStatistics(group);
  const float s = world->scale;
  switch (value) {
    case kMass:
      return group->mass;
    case kInertia:
      return group->inertia;
    case kCentreX:
      // Lengths come back divided by the scale: with scale 0.1, a centre of 3.2 world units reads
      // as 32.
      return group->centre.x / s;
    case kCentreY:
      return group->centre.y / s;
    case kVelX:
      return group->linear_velocity.x / s;
    case kVelY:
      return group->linear_velocity.y / s;
    case kAngVel:
      // Radians are turned into degrees: an angular velocity of pi reads as 180.
      return group->angular_velocity * 180.0f / kPi;
    case kX:
      return group->transform.p.x / s;
    case kY:
      return group->transform.p.y / s;
    case kAngle:
      return group->transform.q.GetAngle() * 180.0f / kPi;
  }
  // This is reached only for a value outside the enumeration.
  return 0.0;
}

// Each getter is WORLD followed by one GroupValue call, so an empty slot yields 0, not an error.
#define GROUP_GETTER(name, prefix, value)               \
  BUILTIN(name) {                                       \
    WORLD(prefix);                                      \
    Real(result, GroupValue(world, I(args, 0), value)); \
  }

GROUP_GETTER(F_GroupMass, "physics_particle_group_get_mass", kMass)
GROUP_GETTER(F_GroupInertia, "physics_particle_group_get_inertia", kInertia)
GROUP_GETTER(F_GroupCentreX, "physics_particle_group_get_centre_x", kCentreX)
GROUP_GETTER(F_GroupCentreY, "physics_particle_group_get_centre_y", kCentreY)
GROUP_GETTER(F_GroupVelX, "physics_particle_group_get_vel_x", kVelX)
GROUP_GETTER(F_GroupVelY, "physics_particle_group_get_vel_y", kVelY)
GROUP_GETTER(F_GroupAngVel, "physics_particle_group_get_ang_vel", kAngVel)
GROUP_GETTER(F_GroupX, "physics_particle_group_get_x", kX)
GROUP_GETTER(F_GroupY, "physics_particle_group_get_y", kY)
GROUP_GETTER(F_GroupAngle, "physics_particle_group_get_angle", kAngle)

BUILTIN(F_GroupSetFlags) {
  WORLD("physics_particle_set_group_flags");
  // Setting flags on an empty slot does nothing and reports nothing.
  if (PhysicsParticleGroup* group = world->GroupAt(I(args, 0))) group->group_flags = U(args, 1);
}
BUILTIN(F_GroupGetFlags) {
  WORLD("physics_particle_get_group_flags");
  const PhysicsParticleGroup* group = world->GroupAt(I(args, 0));
  Real(result, group != nullptr ? double(group->group_flags) : 0.0);
}

// Each row pairs a script name with its function and a count. Registration follows the array's
// order.
constexpr BuiltinRow kRows[] = {
    {"physics_particle_create", F_ParticleCreate, 8},
    {"physics_particle_delete", F_ParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_ParticleDeleteRegionCircle, 3},
    {"physics_particle_delete_region_box", F_ParticleDeleteRegionBox, 4},
    {"physics_particle_delete_region_poly", F_ParticleDeleteRegionPoly, 1},
    {"physics_particle_set_flags", F_ParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2},
    {"physics_particle_draw", F_ParticleDraw, 4},
    {"physics_particle_draw_ext", F_ParticleDrawExt, 9},
    {"physics_particle_count", F_ParticleCount, 0},
    {"physics_particle_get_data", F_ParticleGetData, 2},
    {"physics_particle_get_data_particle", F_ParticleGetDataParticle, 3},
    {"physics_particle_group_begin", F_GroupBegin, 12},
    {"physics_particle_group_circle", F_GroupCircle, 2},
    {"physics_particle_group_box", F_GroupBox, 3},
    {"physics_particle_group_polygon", F_GroupPolygon, 1},
    {"physics_particle_group_add_point", F_GroupAddPoint, 3},
    {"physics_particle_group_end", F_GroupEnd, 0},
    {"physics_particle_group_join", F_GroupJoin, 2},
    {"physics_particle_group_delete", F_GroupDelete, 1},
    {"physics_particle_group_count", F_GroupCount, 1},
    {"physics_particle_group_get_data", F_GroupGetData, 3},
    {"physics_particle_group_get_mass", F_GroupMass, 1},
    {"physics_particle_group_get_inertia", F_GroupInertia, 1},
    {"physics_particle_group_get_centre_x", F_GroupCentreX, 1},
    {"physics_particle_group_get_centre_y", F_GroupCentreY, 1},
    {"physics_particle_group_get_vel_x", F_GroupVelX, 1},
    {"physics_particle_group_get_vel_y", F_GroupVelY, 1},
    {"physics_particle_group_get_ang_vel", F_GroupAngVel, 1},
    {"physics_particle_group_get_x", F_GroupX, 1},
    {"physics_particle_group_get_y", F_GroupY, 1},
    {"physics_particle_group_get_angle", F_GroupAngle, 1},
    {"physics_particle_set_group_flags", F_GroupSetFlags, 2},
    {"physics_particle_get_group_flags", F_GroupGetFlags, 1},
    {"physics_particle_get_max_count", F_ParticleGetMaxCount, 0},
    {"physics_particle_get_radius", F_ParticleGetRadius, 0},
    {"physics_particle_get_density", F_ParticleGetDensity, 0},
    {"physics_particle_get_damping", F_ParticleGetDamping, 0},
    {"physics_particle_get_gravity_scale", F_ParticleGetGravityScale, 0},
    {"physics_particle_set_max_count", F_ParticleSetMaxCount, 1},
    {"physics_particle_set_radius", F_ParticleSetRadius, 1},
    {"physics_particle_set_density", F_ParticleSetDensity, 1},
    {"physics_particle_set_damping", F_ParticleSetDamping, 1},
    {"physics_particle_set_gravity_scale", F_ParticleSetGravityScale, 1},
};

}  // namespace

void PhysicsParticles_Register() {
  BuiltinRows_Register(kRows);
}

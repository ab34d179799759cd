// The world, fixture, body and joint builtins, and the registration of
// every physics row. Sizes come in room pixels and angles in degrees; the
// world's scale makes metres of them.
#include "runner/physics/builtins_physics.h"

#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"
#include "runner/physics/builtins_physics_particles.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_joint.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/rooms/room.h"

namespace {

// Degrees become radians as degrees * kPi / 180; for example, 90 gives about 1.5707964.
constexpr float kPi = 3.1415927f;
// Each message is passed through "%s", so any percent sign in it is printed as it stands.
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoObject = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBindWorld =
    "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kNoJoint = "A joint does not exist";

// Frees what result held before storing the real, so a builtin may set result more than once, as
// the joint builtins do with -1 and then the joint's id.
void Real(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

// Short readers for argument k; the Arg_Get* calls do the conversion from the script value.
int32_t I(const RValue* args, int32_t k) { return Arg_GetInt32(args, k); }
float F(const RValue* args, int32_t k) { return Arg_GetFloat(args, k); }
bool B(const RValue* args, int32_t k) { return Arg_GetBool(args, k); }
uint32_t U(const RValue* args, int32_t k) { return Arg_GetUint32(args, k); }

// Reports on the first value that is not finite and returns false; see Physics_ArgumentsFinite.
bool Finite(std::initializer_list<float> values) { return Physics_ArgumentsFinite(values); }

// Every builtin has this signature, which is what the kRows table stores; UNUSED_CALL silences the
// parameters that a body does not read.
#define BUILTIN(name) \
  void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
#define UNUSED_CALL \
  (void)self;       \
  (void)other;      \
  (void)argc

// Returns the current world, or null after reporting text, so callers only need to test the
// pointer.
CPhysicsWorld* WorldOrReport(const char* text = kNoWorld) {
  CPhysicsWorld* world = PhysicsWorld_Current();
  if (world == nullptr) VM_ReportError("%s", text);
  return world;
}

// The calling instance's body, or null after the report.
CPhysicsObject* ObjectOrReport(CInstance* self) {
  // A null self, and a wrapper whose body is null, both count as having no body.
  CPhysicsObject* object = self != nullptr ? self->physics_body : nullptr;
  if (object == nullptr || object->body == nullptr) {
    VM_ReportError("%s", kNoObject);
    return nullptr;
  }
  return object;
}

// Looks up a fixture template by id and reports when no template has that id.
CPhysicsFixture* FixtureOrReport(int32_t id) {
  CPhysicsFixture* fixture = PhysicsFixture_Find(id);
  if (fixture == nullptr) VM_ReportError("%s", kNoFixture);
  return fixture;
}

// --- World ------------------------------------------------------------------

BUILTIN(F_PhysicsWorldCreate) {
  UNUSED_CALL;
  (void)result;
  // A world belongs to a room, so nothing is made without one.
  if (g_CurrentRoom == nullptr) {
    VM_ReportError("%s", kNoRoom);
    return;
  }
  // The !(scale > 0) form also rejects NaN, because every comparison with NaN is false; isfinite
  // then removes +infinity.
  const float scale = F(args, 0);
  // Every conversion divides by the scale.
  if (!(scale > 0.0f) || !std::isfinite(scale)) {
    VM_ReportError("physics_world_create: The scale must be a number above 0");
    return;
  }
  // Newer runtimes step the world at the timer's whole frames per second; older ones use the
  // room's speed.
  const int32_t rate = g_GameHeaderFlags.newer_runtime ? FrameTimer_GetWholeFPS(&g_FrameTimer)
                                                       : g_CurrentRoom->speed;
  // A second call reconfigures the room's existing world in place rather than making another one.
  if (CPhysicsWorld* world = g_CurrentRoom->physics_world) {
    world->scale = scale;
    world->update_speed = rate;
    return;
  }
  g_CurrentRoom->physics_world = new CPhysicsWorld(scale, rate);
}

// Checks the room first, so a missing room gives kNoRoom rather than kNoWorld.
CPhysicsWorld* RoomWorldOrReport() {
  if (g_CurrentRoom == nullptr) {
    VM_ReportError("%s", kNoRoom);
    return nullptr;
  }
  return WorldOrReport();
}

BUILTIN(F_PhysicsWorldGravity) {
  UNUSED_CALL;
  (void)result;
  CPhysicsWorld* world = RoomWorldOrReport();
  // Gravity is given to the world as it stands, without the pixel scale, and only when both parts
  // are finite.
  const float gx = F(args, 0), gy = F(args, 1);
  if (world != nullptr && Finite({gx, gy})) world->SetGravity(gx, gy);
}

BUILTIN(F_PhysicsWorldUpdateSpeed) {
  UNUSED_CALL;
  (void)result;
  // The update speed is stored as given, with no range check.
  if (CPhysicsWorld* world = RoomWorldOrReport()) world->update_speed = I(args, 0);
}

BUILTIN(F_PhysicsWorldUpdateIterations) {
  UNUSED_CALL;
  (void)result;
  if (CPhysicsWorld* world = RoomWorldOrReport()) world->iterations = I(args, 0);
}

BUILTIN(F_PhysicsWorldDrawDebug) {
  UNUSED_CALL;
  (void)result;
  // The argument is read as an unsigned 32-bit value and passed to DrawDebug as its flags.
  if (CPhysicsWorld* world = WorldOrReport()) world->DrawDebug(U(args, 0));
}

BUILTIN(F_PhysicsPauseEnable) {
  UNUSED_CALL;
  (void)result;
  // Uses its own message, which names the builtin, instead of the plain kNoWorld text.
  CPhysicsWorld* world = WorldOrReport(
      "physics_pause_enable() The current room does not have a physics world "
      "representation");
  if (world != nullptr) world->paused = B(args, 0);
}

// --- Fixture templates ----------------------------------------------------------

BUILTIN(F_PhysicsFixtureCreate) {
  UNUSED_CALL;
  (void)args;
  // The new template's id is returned, and the fixture builtins take it as their first argument.
  Real(result, PhysicsFixture_Create()->id);
}

// Argument 0 is the template id; statement runs only when a template has that id.
#define FIXTURE_SETTER(name, statement)                           \
  BUILTIN(name) {                                                 \
    UNUSED_CALL;                                                  \
    (void)result;                                                 \
    if (CPhysicsFixture* fixture = FixtureOrReport(I(args, 0))) { \
      statement;                                                  \
    }                                                             \
  }

// Takes no value: the template is made kinematic whatever else is passed.
FIXTURE_SETTER(F_PhysicsFixtureSetKinematic, fixture->kinematic = true)
FIXTURE_SETTER(F_PhysicsFixtureSetAwake, fixture->awake = B(args, 1))
// The template's numbers, refused when not finite.
#define FIXTURE_NUMBER_SETTER(name, statement)                    \
  BUILTIN(name) {                                                 \
    UNUSED_CALL;                                                  \
    (void)result;                                                 \
    const float value = F(args, 1);                               \
    if (CPhysicsFixture* fixture = FixtureOrReport(I(args, 0))) { \
      if (Finite({value})) statement;                             \
    }                                                             \
  }

FIXTURE_NUMBER_SETTER(F_PhysicsFixtureSetDensity, fixture->definition.density = value)
FIXTURE_NUMBER_SETTER(F_PhysicsFixtureSetRestitution, fixture->definition.restitution = value)
FIXTURE_NUMBER_SETTER(F_PhysicsFixtureSetFriction,
                      fixture->definition.friction = std::max(value, 0.0f))
FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup,
               fixture->definition.filter.groupIndex = int16_t(I(args, 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetSensor, fixture->definition.isSensor = B(args, 1))
FIXTURE_NUMBER_SETTER(F_PhysicsFixtureSetLinearDamping, fixture->linear_damping = value)
FIXTURE_NUMBER_SETTER(F_PhysicsFixtureSetAngularDamping, fixture->angular_damping = value)
FIXTURE_SETTER(F_PhysicsFixtureSetPolygonShape, fixture->SetPolygonShape())
FIXTURE_SETTER(F_PhysicsFixtureSetChainShape, fixture->SetChainShape(B(args, 1)))

// The template and the world's scale, for the setters that convert sizes.
CPhysicsFixture* SizedFixtureOrReport(const RValue* args, float* scale) {
  // Checks the fixture before the world, and writes scale only when both exist; sizes are then
  // multiplied by it, so a radius of 32 pixels at scale 0.1 becomes 3.2.
  CPhysicsFixture* fixture = FixtureOrReport(I(args, 0));
  if (fixture == nullptr) return nullptr;
  CPhysicsWorld* world = WorldOrReport();
  if (world == nullptr) return nullptr;
  *scale = world->scale;
  return fixture;
}

BUILTIN(F_PhysicsFixtureSetCircleShape) {
  UNUSED_CALL;
  (void)result;
  // s is read only after SizedFixtureOrReport has succeeded and written it.
  float s = 0.0f;
  CPhysicsFixture* fixture = SizedFixtureOrReport(args, &s);
  if (fixture == nullptr) return;
  // Finiteness is tested after scaling, so a product that overflows to infinity is also refused.
  const float radius = F(args, 1) * s;
  if (Finite({radius})) fixture->SetCircleShape(radius);
}

BUILTIN(F_PhysicsFixtureSetBoxShape) {
  UNUSED_CALL;
  (void)result;
  float s = 0.0f;
  CPhysicsFixture* fixture = SizedFixtureOrReport(args, &s);
  if (fixture == nullptr) return;
  // Both extents are scaled before SetBoxShape receives them.
  const float half_width = F(args, 1) * s, half_height = F(args, 2) * s;
  if (Finite({half_width, half_height})) fixture->SetBoxShape(half_width, half_height);
}

BUILTIN(F_PhysicsFixtureSetEdgeShape) {
  UNUSED_CALL;
  (void)result;
  float s = 0.0f;
  CPhysicsFixture* fixture = SizedFixtureOrReport(args, &s);
  if (fixture == nullptr) return;
  // Both end points are converted from room pixels with the same scale.
  const float x1 = F(args, 1) * s, y1 = F(args, 2) * s, x2 = F(args, 3) * s, y2 = F(args, 4) * s;
  if (Finite({x1, y1, x2, y2})) fixture->SetEdgeShape(x1, y1, x2, y2);
}

BUILTIN(F_PhysicsFixtureAddPoint) {
  UNUSED_CALL;
  (void)result;
  float s = 0.0f;
  CPhysicsFixture* fixture = SizedFixtureOrReport(args, &s);
  if (fixture == nullptr) return;
  const float x = F(args, 1) * s, y = F(args, 2) * s;
  if (!Finite({x, y})) return;
  // AddPoint returns false when it refuses the point; the message lists the conditions it demands.
  if (!fixture->AddPoint(x, y)) {
    VM_ReportError(
        "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 "
        "points");
  }
}

BUILTIN(F_PhysicsFixtureBind) {
  UNUSED_CALL;
  // Argument 0 is the fixture and argument 1 the target; the offset is zero, and result is
  // whatever PhysicsFixture_BindToTarget returns.
  Real(result, PhysicsFixture_BindToTarget(self, I(args, 0), I(args, 1), 0.0f, 0.0f));
}

BUILTIN(F_PhysicsFixtureBindExt) {
  UNUSED_CALL;
  // Stays -1 when the offsets are not finite; the offsets reach the binding unscaled.
  Real(result, -1.0);
  const float ox = F(args, 2), oy = F(args, 3);
  if (!Finite({ox, oy})) return;
  Real(result, PhysicsFixture_BindToTarget(self, I(args, 0), I(args, 1), ox, oy));
}

BUILTIN(F_PhysicsFixtureDelete) {
  UNUSED_CALL;
  (void)result;
  // No report is made here; PhysicsFixture_Delete receives the id as given.
  PhysicsFixture_Delete(I(args, 0));
}

// --- The calling instance's body ----------------------------------------------

// The body and the world, checked in that order.
#define BODY_WITH_WORLD                          \
  CPhysicsObject* object = ObjectOrReport(self); \
  if (object == nullptr) return;                 \
  CPhysicsWorld* world = WorldOrReport();        \
  if (world == nullptr) return;                  \
  const float s = world->scale

// The point of application is scaled to metres, but the force vector (arguments 2 and 3) is passed
// unscaled; at scale 0.1 the point (100, 50) becomes (10, 5).
BUILTIN(F_PhysicsApplyForce) {
  UNUSED_CALL;
  (void)result;
  BODY_WITH_WORLD;
  const float x = F(args, 0) * s, y = F(args, 1) * s, vx = F(args, 2), vy = F(args, 3);
  if (Finite({x, y, vx, vy})) object->ApplyForce(x, y, vx, vy);
}

// Same conversion as the force: the point is scaled and the impulse vector is not.
BUILTIN(F_PhysicsApplyImpulse) {
  UNUSED_CALL;
  (void)result;
  BODY_WITH_WORLD;
  const float x = F(args, 0) * s, y = F(args, 1) * s, vx = F(args, 2), vy = F(args, 3);
  if (Finite({x, y, vx, vy})) object->ApplyImpulse(x, y, vx, vy);
}

// Same conversion as the other force builtins: the point is scaled and the vector is not.
BUILTIN(F_PhysicsApplyLocalForce) {
  UNUSED_CALL;
  (void)result;
  BODY_WITH_WORLD;
  const float x = F(args, 0) * s, y = F(args, 1) * s, vx = F(args, 2), vy = F(args, 3);
  if (Finite({x, y, vx, vy})) object->ApplyLocalForce(x, y, vx, vy);
}

// Same conversion as the other impulse builtins: the point is scaled and the vector is not.
BUILTIN(F_PhysicsApplyLocalImpulse) {
  UNUSED_CALL;
  (void)result;
  BODY_WITH_WORLD;
  const float x = F(args, 0) * s, y = F(args, 1) * s, vx = F(args, 2), vy = F(args, 3);
  if (Finite({x, y, vx, vy})) object->ApplyLocalImpulse(x, y, vx, vy);
}

// The world is still required even though its scale is not used here.
BUILTIN(F_PhysicsApplyAngularImpulse) {
  UNUSED_CALL;
  (void)result;
  BODY_WITH_WORLD;
  (void)s;
  const float impulse = F(args, 0);
  if (Finite({impulse})) object->ApplyAngularImpulse(impulse);
}

BUILTIN(F_PhysicsApplyTorque) {
  UNUSED_CALL;
  (void)result;
  // Only the body is checked; unlike the other apply builtins, no world is demanded.
  CPhysicsObject* object = ObjectOrReport(self);
  const float torque = F(args, 0);
  if (object != nullptr && Finite({torque})) object->ApplyTorque(torque);
}

BUILTIN(F_PhysicsMassProperties) {
  UNUSED_CALL;
  (void)result;
  BODY_WITH_WORLD;
  // Only the centre of mass is scaled; mass and inertia are passed as given.
  const float mass = F(args, 0), cx = F(args, 1) * s, cy = F(args, 2) * s, inertia = F(args, 3);
  if (!Finite({mass, cx, cy, inertia})) return;
  // The library aborts when the inertia about the centre would not be positive.
  const b2Body* body = object->body;
  // A mass that is not positive counts as 1 for this check. With mass 2 and a scaled centre (3,
  // 4), the distance squared is 25, so an inertia of 40 fails because 40 - 50 is not above 0.
  const float m = mass > 0.0f ? mass : 1.0f;
  // The check covers only dynamic bodies that can rotate and have a positive inertia; an inertia
  // of 0 or less skips it.
  if (body->GetType() == b2_dynamicBody && !body->IsFixedRotation() && inertia > 0.0f &&
      !(inertia - m * (cx * cx + cy * cy) > 0.0f)) {
    VM_ReportError(
        "physics_mass_properties: The inertia must exceed the mass times the square "
        "of the centre's distance");
    return;
  }
  // Receives the mass as given, not the substituted m.
  object->SetMassData(mass, cx, cy, inertia);
}

BUILTIN(F_PhysicsDrawDebug) {
  UNUSED_CALL;
  (void)result;
  (void)args;
  CPhysicsWorld* world = WorldOrReport();
  if (world == nullptr || self == nullptr || self->physics_body == nullptr) return;
  // Missing pieces end the call without a report. The factor is the inverse of the scale, 10 for a
  // scale of 0.1, which turns metres back into pixels.
  self->physics_body->DebugDraw(1.0f / world->scale);
}

// result stays 0 unless an overlap is found.
BUILTIN(F_PhysicsTestOverlap) {
  UNUSED_CALL;
  Real(result, 0.0);
  CPhysicsObject* object = ObjectOrReport(self);
  if (object == nullptr) return;
  CPhysicsWorld* world = WorldOrReport();
  if (world == nullptr) return;
  const float s = world->scale;
  int32_t target = I(args, 3);
  // A target of -1 means the calling instance itself.
  if (target == -1) target = self->id;
  // Position is scaled to metres and the angle is converted from degrees to radians.
  const float x = F(args, 0) * s, y = F(args, 1) * s, angle = F(args, 2) * kPi / 180.0f;
  if (!Finite({x, y, angle})) return;
  InstanceIterator it;
  it.Init(target, self, other);
  // Advance and Current are joined by the comma operator, so each pass moves on and then reads the
  // next instance.
  for (CInstance* i = it.Current(); i != nullptr; i = (it.Advance(), it.Current())) {
    if (!i->IsActive()) continue;
    // Returns 1 at the first active instance that overlaps; inactive instances are skipped.
    if (world->TestOverlap(self, i, x, y, angle)) {
      Real(result, 1.0);
      return;
    }
  }
}

// result stays -1 when there is no world or no active instance with a body matches.
BUILTIN(F_PhysicsRemoveFixture) {
  UNUSED_CALL;
  Real(result, -1.0);
  if (WorldOrReport(kNoBindWorld) == nullptr) return;
  const int32_t id = I(args, 1);
  InstanceIterator it;
  it.Init(I(args, 0), self, other);
  // result is overwritten for each matching instance, so the last one's outcome is returned: 1 if
  // it removed fixture id, 0 if not.
  for (CInstance* i = it.Current(); i != nullptr; i = (it.Advance(), it.Current())) {
    if (!i->IsActive() || i->physics_body == nullptr) continue;
    Real(result, i->physics_body->RemoveFixture(id) ? 1.0 : 0.0);
  }
}

// Argument 0 selects the body's fixture; result is -1 when the caller has no body.
#define FIXTURE_GETTER(name, method)               \
  BUILTIN(name) {                                  \
    UNUSED_CALL;                                   \
    Real(result, -1.0);                            \
    CPhysicsObject* object = ObjectOrReport(self); \
    if (object == nullptr) return;                 \
    Real(result, object->method(I(args, 0)));      \
  }

FIXTURE_GETTER(F_PhysicsGetFriction, GetFriction)
FIXTURE_GETTER(F_PhysicsGetDensity, GetDensity)
FIXTURE_GETTER(F_PhysicsGetRestitution, GetRestitution)

#define FIXTURE_VALUE_SETTER(name, statement)      \
  BUILTIN(name) {                                  \
    UNUSED_CALL;                                   \
    Real(result, 0.0);                             \
    CPhysicsObject* object = ObjectOrReport(self); \
    if (object == nullptr) return;                 \
    const float value = F(args, 1);                \
    if (Finite({value})) statement;                \
  }

FIXTURE_VALUE_SETTER(F_PhysicsSetFriction,
                     object->SetFriction(I(args, 0), std::max(value, 0.0f)))
FIXTURE_VALUE_SETTER(F_PhysicsSetDensity, object->SetDensity(I(args, 0), value))
FIXTURE_VALUE_SETTER(F_PhysicsSetRestitution, object->SetRestitution(I(args, 0), value))

// --- Joints -------------------------------------------------------------------

struct JointBodies {
  // Filled only by FindJointBodies, and only when it succeeds.
  CPhysicsWorld* world;
  CPhysicsObject* a;
  CPhysicsObject* b;
};

// A null world skips the ownership test, which is how TestOverlap uses it; otherwise the body must
// belong to world.
bool HasBody(const CInstance* instance, const CPhysicsWorld* world) {
  const CPhysicsObject* object = instance->physics_body;
  return object != nullptr && object->body != nullptr &&
         (world == nullptr || world->OwnsBody(object->body));
}

// Both instances' bodies in the current world, or false after the report.
bool FindJointBodies(CInstance* self, CInstance* other, const RValue* args, JointBodies* out) {
  // The builtin's own name goes into the messages. Checks run in order: both instances found, both
  // bodies present, a world, two different bodies.
  const char* name = Code_Function_CurrentName();
  const int32_t t1 = I(args, 0), t2 = I(args, 1);
  CInstance* i1 = Physics_FindInstance(t1, self, other);
  CInstance* i2 = Physics_FindInstance(t2, self, other);
  if (i1 == nullptr || i2 == nullptr) {
    VM_ReportError("Unable to find instance: %d", i1 == nullptr ? t1 : t2);
    return false;
  }
  CPhysicsWorld* world = PhysicsWorld_Current();
  if (!HasBody(i1, world) || !HasBody(i2, world)) {
    if (world != nullptr) {
      VM_ReportError("%s: An instance does not have an associated physics representation", name);
    } else {
      VM_ReportError("%s", kNoWorld);
    }
    return false;
  }
  // Reached when both instances have bodies but there is no world, because HasBody skips the
  // ownership test when world is null.
  if (world == nullptr) {
    VM_ReportError("%s", kNoWorld);
    return false;
  }
  // The library aborts on a joint of a body with itself.
  if (i1->physics_body->body == i2->physics_body->body) {
    VM_ReportError("%s: A joint needs the bodies of two different instances", name);
    return false;
  }
  *out = {world, i1->physics_body, i2->physics_body};
  // Both bodies are woken before the joint is made.
  out->a->Wake();
  out->b->Wake();
  return true;
}

// A null record leaves the caller's -1 in place; the spring is applied before the id is returned.
void Created(RValue& result, PhysicsJoint* record) {
  if (record == nullptr) return;
  PhysicsJoint_ApplySpring(record);
  Real(result, record->id);
}

// Converts room pixels to metres; at scale 0.1, (320, 240) becomes (32, 24).
b2Vec2 Scaled(const JointBodies& j, float x, float y) {
  return b2Vec2(j.world->scale * x, j.world->scale * y);
}

BUILTIN(F_PhysicsJointDistanceCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  const float x1 = F(args, 2), y1 = F(args, 3), x2 = F(args, 4), y2 = F(args, 5);
  if (!Finite({x1, y1, x2, y2})) return;
  b2DistanceJointDef d;
  // The anchors are world points in room pixels, scaled here; Initialize takes the rest length
  // from the distance between them.
  d.Initialize(j.a->body, j.b->body, Scaled(j, x1, y1), Scaled(j, x2, y2));
  d.stiffness = 0.0f;
  d.damping = 0.0f;
  d.collideConnected = B(args, 6);
  Created(result, j.world->CreateJoint(d, PHYSICS_JOINT_DISTANCE, 0.0f, 0.0f));
}

BUILTIN(F_PhysicsJointRopeCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  const float x1 = F(args, 2), y1 = F(args, 3), x2 = F(args, 4), y2 = F(args, 5);
  const float length = F(args, 6);
  if (!Finite({x1, y1, x2, y2, length})) return;
  // A distance joint free below its maximum length.
  b2DistanceJointDef d;
  d.bodyA = j.a->body;
  d.bodyB = j.b->body;
  d.localAnchorA = j.a->body->GetLocalPoint(Scaled(j, x1, y1));
  d.localAnchorB = j.b->body->GetLocalPoint(Scaled(j, x2, y2));
  // The maximum is scaled to metres, and the current length starts at it; a minimum of 0 lets the
  // rope go slack.
  d.maxLength = j.world->scale * length;
  d.minLength = 0.0f;
  d.length = d.maxLength;
  d.stiffness = 0.0f;
  d.damping = 0.0f;
  d.collideConnected = B(args, 7);
  PhysicsJoint* record = j.world->CreateJoint(d, PHYSICS_JOINT_ROPE, 0.0f, 0.0f);
  // The id is set directly, without going through Created, so no spring is applied to a rope.
  if (record != nullptr) Real(result, record->id);
}

BUILTIN(F_PhysicsJointRevoluteCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  const float x = F(args, 2), y = F(args, 3);
  // The limits are converted to radians before they are compared; motor torque and speed are
  // passed unscaled.
  const float lower = F(args, 4) * kPi / 180.0f, upper = F(args, 5) * kPi / 180.0f;
  const float torque = F(args, 7), speed = F(args, 8);
  if (!Finite({x, y, lower, upper, torque, speed})) return;
  if (lower > upper) {
    VM_ReportError(
        "physics_joint_revolute_create: The lower angle limit must not be above the "
        "upper");
    return;
  }
  b2RevoluteJointDef d;
  d.Initialize(j.a->body, j.b->body, Scaled(j, x, y));
  d.lowerAngle = lower;
  d.upperAngle = upper;
  d.enableLimit = B(args, 6);
  d.maxMotorTorque = torque;
  d.motorSpeed = speed;
  d.enableMotor = B(args, 9);
  d.collideConnected = B(args, 10);
  Created(result, j.world->CreateJoint(d, PHYSICS_JOINT_REVOLUTE, 0.0f, 0.0f));
}

BUILTIN(F_PhysicsJointPrismaticCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  const float x = F(args, 2), y = F(args, 3), ax = F(args, 4), ay = F(args, 5);
  // The translation limits are distances, so they are scaled; the axis (arguments 4 and 5) is a
  // direction and is passed unscaled.
  const float lower = F(args, 6) * j.world->scale, upper = F(args, 7) * j.world->scale;
  const float force = F(args, 9), speed = F(args, 10);
  if (!Finite({x, y, ax, ay, lower, upper, force, speed})) return;
  if (lower > upper) {
    VM_ReportError(
        "physics_joint_prismatic_create: The lower translation must not be above the "
        "upper");
    return;
  }
  b2PrismaticJointDef d;
  d.Initialize(j.a->body, j.b->body, Scaled(j, x, y), b2Vec2(ax, ay));
  d.lowerTranslation = lower;
  d.upperTranslation = upper;
  d.enableLimit = B(args, 8);
  d.maxMotorForce = force;
  d.motorSpeed = speed;
  d.enableMotor = B(args, 11);
  d.collideConnected = B(args, 12);
  Created(result, j.world->CreateJoint(d, PHYSICS_JOINT_PRISMATIC, 0.0f, 0.0f));
}

BUILTIN(F_PhysicsJointPulleyCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  const float g1x = F(args, 2), g1y = F(args, 3), g2x = F(args, 4), g2y = F(args, 5);
  const float l1x = F(args, 6), l1y = F(args, 7), l2x = F(args, 8), l2y = F(args, 9);
  const float ratio = F(args, 10);
  if (!Finite({g1x, g1y, g2x, g2y, l1x, l1y, l2x, l2y, ratio})) return;
  // Refuses ratios of b2_epsilon or below, zero included.
  if (!(ratio > b2_epsilon)) {
    VM_ReportError("physics_joint_pulley_create: The ratio must be above 0");
    return;
  }
  b2PulleyJointDef d;
  // The ground anchors are scaled world points. The local anchors are turned into world points
  // through each body's transform, without scaling.
  d.Initialize(j.a->body, j.b->body, Scaled(j, g1x, g1y), Scaled(j, g2x, g2y),
               j.a->body->GetWorldPoint(b2Vec2(l1x, l1y)),
               j.b->body->GetWorldPoint(b2Vec2(l2x, l2y)), ratio);
  d.collideConnected = B(args, 11);
  Created(result, j.world->CreateJoint(d, PHYSICS_JOINT_PULLEY, 0.0f, 0.0f));
}

// Zero is accepted for both values; only negative values are reported.
bool SpringAcceptable(float frequency, float ratio) {
  if (frequency >= 0.0f && ratio >= 0.0f) return true;
  VM_ReportError("%s: The frequency and damping ratio must not be negative",
                 Code_Function_CurrentName());
  return false;
}

BUILTIN(F_PhysicsJointWheelCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  const float x = F(args, 2), y = F(args, 3), ax = F(args, 4), ay = F(args, 5);
  const float torque = F(args, 7), speed = F(args, 8), frequency = F(args, 9), ratio = F(args, 10);
  if (!Finite({x, y, ax, ay, torque, speed, frequency, ratio})) return;
  if (!SpringAcceptable(frequency, ratio)) return;
  b2WheelJointDef d;
  d.Initialize(j.a->body, j.b->body, Scaled(j, x, y), b2Vec2(ax, ay));
  d.enableMotor = B(args, 6);
  d.maxMotorTorque = torque;
  d.motorSpeed = speed;
  d.collideConnected = B(args, 11);
  // Frequency and ratio go to CreateJoint rather than into the definition, and Created applies the
  // spring afterwards.
  Created(result, j.world->CreateJoint(d, PHYSICS_JOINT_WHEEL, frequency, ratio));
}

BUILTIN(F_PhysicsJointWeldCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  // The angle is converted to radians and its sign is flipped, so 90 degrees gives about
  // -1.5707964.
  const float x = F(args, 2), y = F(args, 3), angle = F(args, 4) * -kPi / 180.0f;
  const float frequency = F(args, 5), ratio = F(args, 6);
  if (!Finite({x, y, angle, frequency, ratio})) return;
  if (!SpringAcceptable(frequency, ratio)) return;
  b2WeldJointDef d;
  d.Initialize(j.a->body, j.b->body, Scaled(j, x, y));
  d.referenceAngle = angle;
  d.collideConnected = B(args, 7);
  Created(result, j.world->CreateJoint(d, PHYSICS_JOINT_WELD, frequency, ratio));
}

BUILTIN(F_PhysicsJointFrictionCreate) {
  (void)argc;
  Real(result, -1.0);
  JointBodies j;
  if (!FindJointBodies(self, other, args, &j)) return;
  const float x = F(args, 2), y = F(args, 3), force = F(args, 4), torque = F(args, 5);
  if (!Finite({x, y, force, torque})) return;
  // Zero is allowed; only negative limits are reported.
  if (force < 0.0f || torque < 0.0f) {
    VM_ReportError(
        "physics_joint_friction_create: The maximum force and torque must not be "
        "negative");
    return;
  }
  b2FrictionJointDef d;
  d.Initialize(j.a->body, j.b->body, Scaled(j, x, y));
  d.maxForce = force;
  d.maxTorque = torque;
  d.collideConnected = B(args, 6);
  Created(result, j.world->CreateJoint(d, PHYSICS_JOINT_FRICTION, 0.0f, 0.0f));
}

// Does its own checks instead of calling FindJointBodies, so the bodies are not woken, and the two
// joint ids are checked before the world is.
BUILTIN(F_PhysicsJointGearCreate) {
  (void)argc;
  Real(result, -1.0);
  const int32_t t1 = I(args, 0), t2 = I(args, 1);
  CInstance* i1 = Physics_FindInstance(t1, self, other);
  CInstance* i2 = Physics_FindInstance(t2, self, other);
  if (i1 == nullptr || i2 == nullptr) {
    VM_ReportError("Unable to find instance: %d", i1 == nullptr ? t1 : t2);
    return;
  }
  CPhysicsWorld* world = PhysicsWorld_Current();
  if (!HasBody(i1, world) || !HasBody(i2, world)) {
    VM_ReportError("%s", world != nullptr ? "physics_joint_gear_create: An instance does not "
                                            "have an associated physics representation"
                                          : kNoWorld);
    return;
  }
  PhysicsJoint* joint1 = JointRegistry_Find(I(args, 2));
  PhysicsJoint* joint2 = JointRegistry_Find(I(args, 3));
  if (joint1 == nullptr || joint2 == nullptr) {
    VM_ReportError("%s", kNoJoint);
    return;
  }
  if (world == nullptr) {
    VM_ReportError("%s", kNoWorld);
    return;
  }
  if (i1->physics_body->body == i2->physics_body->body) {
    VM_ReportError(
        "physics_joint_gear_create: A joint needs the bodies of two different "
        "instances");
    return;
  }
  // The ratio is checked last, after every other report.
  const float ratio = F(args, 4);
  if (!Finite({ratio})) return;
  // result takes CreateGearJoint's return as it stands, without going through Created.
  Real(result, world->CreateGearJoint(i1->physics_body, i2->physics_body, joint1, joint2, ratio));
}

PhysicsJoint* JointOrReport(int32_t id) {
  PhysicsJoint* record = JointRegistry_Find(id);
  if (record == nullptr) VM_ReportError("%s", kNoJoint);
  return record;
}

BUILTIN(F_PhysicsJointEnableMotor) {
  UNUSED_CALL;
  (void)result;
  if (PhysicsJoint* record = JointOrReport(I(args, 0))) {
    PhysicsJoint_EnableMotor(record, B(args, 1));
  }
}

// result is 0 when the joint does not exist; argument 1 selects the value to read.
BUILTIN(F_PhysicsJointGetValue) {
  UNUSED_CALL;
  Real(result, 0.0);
  if (PhysicsJoint* record = JointOrReport(I(args, 0))) {
    Real(result, PhysicsJoint_GetValue(record, I(args, 1)));
  }
}

BUILTIN(F_PhysicsJointSetValue) {
  UNUSED_CALL;
  (void)result;
  PhysicsJoint* record = JointOrReport(I(args, 0));
  const float value = F(args, 2);
  // The value is written only when the joint exists and the value is finite; argument 1 selects
  // which value.
  if (record != nullptr && Finite({value})) PhysicsJoint_SetValue(record, I(args, 1), value);
}

BUILTIN(F_PhysicsJointDelete) {
  UNUSED_CALL;
  (void)result;
  // The joint id goes to the world unchecked here; only a missing world is reported.
  if (CPhysicsWorld* world = WorldOrReport()) world->DeleteJoint(I(args, 0));
}

// Each row pairs a script name with its builtin and the number of arguments the builtin reads; for
// example, prismatic reads arguments 0 to 12, which is 13.
constexpr BuiltinRow kRows[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", F_PhysicsGetFriction, 1},
    {"physics_get_density", F_PhysicsGetDensity, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1},
    {"physics_set_friction", F_PhysicsSetFriction, 2},
    {"physics_set_density", F_PhysicsSetDensity, 2},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2},
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
};

}  // namespace

// Stops at the first value that is not finite, so each call reports at most once, with the current
// builtin's name.
bool Physics_ArgumentsFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) {
      VM_ReportError("%s: The arguments must be finite numbers", Code_Function_CurrentName());
      return false;
    }
  }
  return true;
}

// The first body is tested at the given place and angle instead of its own transform, and the
// second at its current transform; every pair of fixtures is tried, using child 0 of each shape.
bool CPhysicsWorld::TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) {
  if (!HasBody(a, nullptr) || !HasBody(b, nullptr)) return false;
  const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
  b2Body* body_a = a->physics_body->body;
  b2Body* body_b = b->physics_body->body;
  for (b2Fixture* fa = body_a->GetFixtureList(); fa != nullptr; fa = fa->GetNext()) {
    for (b2Fixture* fb = body_b->GetFixtureList(); fb != nullptr; fb = fb->GetNext()) {
      if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, body_b->GetTransform())) {
        return true;
      }
    }
  }
  return false;
}

// Registers the builtins in this file first, then the physics particle builtins.
void Function_Physics_Register() {
  BuiltinRows_Register(kRows);
  PhysicsParticles_Register();
}

// The phy_* builtin variables on an instance's body: room units through the
// world's scale, degrees for angles, per-step speeds through the steps per
// second, and the points of the contact whose collision events are running.
#include "runner/physics/physics_variables.h"

#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_convert.h"
#include "runner/physics/physics_contacts.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room.h"

namespace {

constexpr float kPi = 3.1415927f;

float Degrees(float radians) { return radians * 180.0f / kPi; }

bool Number(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}

bool Undefined(RValue* out) {
  RValue_SetUndefined(out);
  return true;
}

// The frame rate in the newer runtime, else the room's speed.
float StepsPerSecond() {
  if (g_GameHeaderFlags.newer_runtime) return float(FrameTimer_GetFPS(&g_FrameTimer));
  return g_CurrentRoom != nullptr ? float(g_CurrentRoom->speed) : 0.0f;
}

// A per-step speed written in room units: metres per second.
float PerSecond(float value, float scale) {
  if (g_GameHeaderFlags.newer_runtime) {
    return float(FrameTimer_GetFPS(&g_FrameTimer) * double(value * scale));
  }
  return value * scale * (g_CurrentRoom != nullptr ? float(g_CurrentRoom->speed) : 0.0f);
}

CPhysicsObject* BodyOf(CInstance* instance) {
  CPhysicsObject* object = instance->physics_body;
  return object != nullptr && object->body != nullptr ? object : nullptr;
}

bool ReadContact(PhysicsVariable variable, const CInstance* instance, int32_t index,
                 RValue* out) {
  if (variable == PHY_COLLISION_POINTS) {
    return Number(out, PhysicsContact_GetPointCount(instance));
  }
  float x = 0.0f, y = 0.0f;
  const bool point = variable == PHY_COLLISION_X || variable == PHY_COLLISION_Y;
  const bool found = point ? PhysicsContact_GetPoint(instance, index, &x, &y)
                           : PhysicsContact_GetNormal(instance, index, &x, &y);
  // No such point: the value stays unset.
  if (!found) return true;
  const bool along_x = variable == PHY_COLLISION_X || variable == PHY_COL_NORMAL_X;
  return Number(out, along_x ? x : y);
}

// The flag rows take "above one half" as set.
bool IsFlagRow(PhysicsVariable variable) {
  return variable == PHY_ACTIVE || variable == PHY_BULLET || variable == PHY_FIXED_ROTATION;
}

// A NaN or an infinity never reaches a body: it would spread to every body
// the body touches.
bool Finite(PhysicsVariable variable, float a, float b = 0.0f) {
  if (std::isfinite(a) && std::isfinite(b)) return true;
  VM_ReportError("%s: The value must be a finite number", PhysicsVariable_Name(variable));
  return false;
}

}  // namespace

bool PhysicsVariable_Get(PhysicsVariable variable, CInstance* instance, int32_t index,
                         RValue* out) {
  const CPhysicsWorld* world = PhysicsWorld_Current();
  if (PhysicsVariable_NeedsWorld(variable) && world == nullptr) return Undefined(out);
  // The contact rows, last of all, ask the contact and not the body.
  if (variable >= PHY_COLLISION_POINTS) return ReadContact(variable, instance, index, out);
  const CPhysicsObject* object = BodyOf(instance);
  if (object == nullptr) return Undefined(out);
  const b2Body* body = object->body;
  const float s = world != nullptr ? world->scale : 0.0f;
  const b2Vec2 v = body->GetLinearVelocity();
  switch (variable) {
    case PHY_ACTIVE:
      return Number(out, body->IsEnabled() ? 1.0 : 0.0);
    case PHY_ROTATION:
      return Number(out, Degrees(body->GetAngle()));
    case PHY_ANGULAR_DAMPING:
      return Number(out, body->GetAngularDamping());
    case PHY_ANGULAR_VELOCITY:
      return Number(out, Degrees(body->GetAngularVelocity()));
    case PHY_LINEAR_VELOCITY_X:
      return Number(out, v.x / s);
    case PHY_LINEAR_VELOCITY_Y:
      return Number(out, v.y / s);
    case PHY_POSITION_X:
      return Number(out, body->GetPosition().x / s);
    case PHY_POSITION_Y:
      return Number(out, body->GetPosition().y / s);
    case PHY_SPEED_X:
      return Number(out, v.x / s / StepsPerSecond());
    case PHY_SPEED_Y:
      return Number(out, v.y / s / StepsPerSecond());
    case PHY_LINEAR_DAMPING:
      return Number(out, body->GetLinearDamping());
    case PHY_BULLET:
      return Number(out, body->IsBullet() ? 1.0 : 0.0);
    case PHY_FIXED_ROTATION:
      return Number(out, body->IsFixedRotation() ? 1.0 : 0.0);
    case PHY_MASS:
      return Number(out, body->GetMass());
    case PHY_INERTIA:
      // The library's inertia is already about the origin: about the centre
      // of mass plus mass times the centre's squared distance.
      return Number(out, body->GetInertia());
    case PHY_COM_X:
      return Number(out, body->GetWorldCenter().x / s);
    case PHY_COM_Y:
      return Number(out, body->GetWorldCenter().y / s);
    case PHY_SPEED: {
      const float steps = StepsPerSecond();
      const float x = v.x / s / steps, y = v.y / s / steps;
      return Number(out, std::sqrt(x * x + y * y));
    }
    case PHY_DYNAMIC:
      return Number(out, body->GetType() == b2_dynamicBody ? 1.0 : 0.0);
    case PHY_KINEMATIC:
      return Number(out, body->GetType() == b2_kinematicBody ? 1.0 : 0.0);
    case PHY_SLEEPING:
      return Number(out, body->IsAwake() ? 0.0 : 1.0);
    case PHY_POSITION_XPREVIOUS:
      return Number(out, object->previous_x / s);
    case PHY_POSITION_YPREVIOUS:
      return Number(out, object->previous_y / s);
    default:
      return Undefined(out);
  }
}

bool PhysicsVariable_Set(PhysicsVariable variable, CInstance* instance, int32_t, RValue* value) {
  const CPhysicsWorld* world = PhysicsWorld_Current();
  if (PhysicsVariable_NeedsWorld(variable)) {
    if (g_CurrentRoom == nullptr) return true;
    if (world == nullptr) {
      VM_ReportErrorText(PHYSICS_NO_WORLD_MESSAGE);
      return false;
    }
  }
  CPhysicsObject* object = BodyOf(instance);
  if (object == nullptr) {
    VM_ReportError(PHYSICS_NO_BODY_MESSAGE, Object_GetName(instance->object_index));
    return false;
  }
  b2Body* body = object->body;
  if (IsFlagRow(variable)) {
    const bool on = VariableValue_Number(value) > 0.5;
    if (variable == PHY_ACTIVE) body->SetEnabled(on);
    if (variable == PHY_BULLET) body->SetBullet(on);
    if (variable == PHY_FIXED_ROTATION) body->SetFixedRotation(on);
    return true;
  }
  // A value the body cannot hold is refused before it reaches the body: one
  // non-finite body spreads to everything it touches.
  const float x = VariableValue_Single(value);
  const float s = world != nullptr ? world->scale : 0.0f;
  const b2Vec2 v = body->GetLinearVelocity();
  const b2Vec2 p = body->GetPosition();
  float a = x, b = 0.0f;
  switch (variable) {
    case PHY_POSITION_X:
      a = x * s;
      b = p.y;
      break;
    case PHY_POSITION_Y:
      a = p.x;
      b = x * s;
      break;
    case PHY_LINEAR_VELOCITY_X:
      a = x * s;
      b = v.y;
      break;
    case PHY_LINEAR_VELOCITY_Y:
      a = v.x;
      b = x * s;
      break;
    case PHY_SPEED_X:
      a = PerSecond(x, s);
      b = v.y;
      break;
    case PHY_SPEED_Y:
      a = v.x;
      b = PerSecond(x, s);
      break;
    default:
      break;
  }
  if (!Finite(variable, a, b)) return false;
  switch (variable) {
    case PHY_ROTATION:
      object->SetAngle(x);
      break;
    case PHY_ANGULAR_DAMPING:
      body->SetAngularDamping(x);
      break;
    case PHY_ANGULAR_VELOCITY:
      object->SetAngularVelocity(x);
      break;
    case PHY_LINEAR_DAMPING:
      body->SetLinearDamping(x);
      break;
    case PHY_POSITION_X:
    case PHY_POSITION_Y:
      object->SetPosition(a, b);
      break;
    case PHY_LINEAR_VELOCITY_X:
    case PHY_LINEAR_VELOCITY_Y:
    case PHY_SPEED_X:
    case PHY_SPEED_Y:
      object->SetLinearVelocity(a, b);
      break;
    default:
      break;
  }
  return true;
}

// An instance's body: its fixtures by id, forces, impulses, velocities and
// placement.
#include "runner/physics/physics_object.h"

#include <algorithm>

#include "runner/physics/physics_joint.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/physics_services.h"

namespace {

constexpr float kPi = 3.1415927f;

// The entry of a fixture id, or the end.
template <typename Entries>
auto FindEntry(Entries& entries, int32_t id) {
  auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                [](const auto& entry, int32_t key) { return entry.first < key; });
  return found != entries.end() && found->first == id ? found : entries.end();
}

}  // namespace

// Each constructed object adds one to the global body count and the destructor takes one away,
// whether or not it still holds a body; the previous position starts at the body's current
// position.
CPhysicsObject::CPhysicsObject(b2Body* body_, int32_t category_, float ox, float oy)
    : body(body_), offset_x(ox), offset_y(oy), category(category_) {
  ++g_PhysicsBodyCount;
  previous_x = body->GetPosition().x;
  previous_y = body->GetPosition().y;
}

CPhysicsObject::~CPhysicsObject() {
  --g_PhysicsBodyCount;
  if (body == nullptr) return;
  CPhysicsWorld* world = PhysicsWorld_Current();
  // Only a body that the current world owns is destroyed here, and its registry joints go first so
  // that no joint record outlives the body it connects.
  if (world != nullptr && world->OwnsBody(body)) {
    JointRegistry_DeleteBodyJoints(world, body);
    world->DestroyBody(this);
  } else {
    // Left to its world, the body names no instance any more.
    body->GetUserData().pointer = 0;
  }
  body = nullptr;
}

// The counter advances on every call, so ids can have gaps: a fixture that is not on this body
// gets an id but no entry, and FindFixture then returns null for it. A null fixture does get an
// entry, with a null pointer.
int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
  const int32_t id = next_fixture_id++;
  bool listed = fixture == nullptr;
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr && !listed; f = f->GetNext()) {
    listed = f == fixture;
  }
  if (listed) fixtures.emplace_back(id, fixture);
  return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const {
  // FindEntry's binary search needs the entries sorted by id, which holds because ids come from an
  // increasing counter and entries are only appended or erased. For ids {0, 2}, a search for 1
  // lands on 2, does not match, and returns end.
  auto found = FindEntry(fixtures, id);
  return found != fixtures.end() ? found->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
  auto found = FindEntry(fixtures, id);
  // Unknown ids and null entries both return false and leave the body untouched.
  if (found == fixtures.end() || found->second == nullptr) return false;
  // The contact records drop the fixture before the library frees it, so no record is left holding
  // a freed fixture.
  if (CPhysicsWorld* world = PhysicsWorld_Current()) world->contacts.ForgetFixture(found->second);
  body->DestroyFixture(found->second);
  fixtures.erase(found);
  return true;
}

float CPhysicsObject::GetDensity(int32_t id) const {
  const b2Fixture* f = FindFixture(id);
  // An unknown id reads as 0 rather than failing.
  return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetFriction(int32_t id) const {
  const b2Fixture* f = FindFixture(id);
  return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetRestitution(int32_t id) const {
  const b2Fixture* f = FindFixture(id);
  return f != nullptr ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetDensity(int32_t id, float density) {
  b2Fixture* f = FindFixture(id);
  if (f == nullptr) return;
  f->SetDensity(density);
  // The body's mass is only recomputed from fixture densities on ResetMassData, so without this
  // call a new density would not change how the body moves.
  body->ResetMassData();
}

void CPhysicsObject::SetFriction(int32_t id, float friction) {
  if (b2Fixture* f = FindFixture(id)) f->SetFriction(friction);
}

void CPhysicsObject::SetRestitution(int32_t id, float restitution) {
  if (b2Fixture* f = FindFixture(id)) f->SetRestitution(restitution);
}

void CPhysicsObject::SetMassData(float mass, float cx, float cy, float inertia) {
  b2MassData data;
  data.mass = mass;
  data.center.Set(cx, cy);
  data.I = inertia;
  body->SetMassData(&data);
}

void CPhysicsObject::Wake() {
  if (!body->IsAwake()) body->SetAwake(true);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
  // Static and kinematic bodies ignore forces and impulses; the library call also wakes the body.
  if (body->GetType() != b2_dynamicBody) return;
  body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
  if (body->GetType() != b2_dynamicBody) return;
  body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
  // The local point and direction are turned into world terms through the body's current
  // transform, then pass through the same dynamic-only check as world forces.
  const b2Vec2 point = body->GetWorldPoint(b2Vec2(lx, ly));
  const b2Vec2 force = body->GetWorldVector(b2Vec2(fx, fy));
  ApplyForce(point.x, point.y, force.x, force.y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
  const b2Vec2 point = body->GetWorldPoint(b2Vec2(lx, ly));
  const b2Vec2 impulse = body->GetWorldVector(b2Vec2(ix, iy));
  ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
  if (body->GetType() != b2_dynamicBody) return;
  body->ApplyAngularImpulse(impulse, true);
}

void CPhysicsObject::ApplyTorque(float torque) {
  if (body->GetType() != b2_dynamicBody) return;
  body->ApplyTorque(torque, true);
}

void CPhysicsObject::SetPosition(float x, float y) {
  body->SetTransform(b2Vec2(x, y), body->GetAngle());
  Wake();
}

void CPhysicsObject::SetAngle(float degrees) {
  // For example, 90 degrees becomes about 1.5708 radians; the position is kept.
  body->SetTransform(body->GetPosition(), degrees * kPi / 180.0f);
  Wake();
}

void CPhysicsObject::SetAngularVelocity(float degrees_per_second) {
  const float omega = degrees_per_second * kPi / 180.0f;
  // A static body keeps its angular velocity unchanged, but the body is woken in every case, even
  // when the speed is zero.
  if (body->GetType() != b2_staticBody) {
    if (omega * omega > 0.0f) Wake();
    body->SetAngularVelocity(omega);
  }
  Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
  const float length_squared = vx * vx + vy * vy;
  // A nonzero velocity on a static body first turns it kinematic so it can move. For example, (3,
  // 4) gives 25 > 0 and a kinematic body. A zero velocity leaves a static body static and its
  // velocity untouched.
  if (length_squared > 0.0f && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
  if (body->GetType() != b2_staticBody) {
    if (length_squared > 0.0f) Wake();
    body->SetLinearVelocity(b2Vec2(vx, vy));
  }
  Wake();
}

// An instance's body in its room's world, and the ids of its fixtures.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <utility>
#include <vector>

class CPhysicsWorld;

class CPhysicsObject {
 public:
  CPhysicsObject(b2Body* body, int32_t category, float offset_x, float offset_y);
  // Deletes the body in the current room's world; without one the body is
  // left to its world, no longer naming the instance.
  ~CPhysicsObject();
  CPhysicsObject(const CPhysicsObject&) = delete;
  CPhysicsObject& operator=(const CPhysicsObject&) = delete;

  int32_t AddFixture(b2Fixture* fixture);
  bool RemoveFixture(int32_t id);
  b2Fixture* FindFixture(int32_t id) const;
  float GetDensity(int32_t id) const;
  float GetFriction(int32_t id) const;
  float GetRestitution(int32_t id) const;
  void SetDensity(int32_t id, float density);
  void SetFriction(int32_t id, float friction);
  void SetRestitution(int32_t id, float restitution);
  void SetMassData(float mass, float cx, float cy, float inertia);
  void ApplyForce(float px, float py, float fx, float fy);
  void ApplyImpulse(float px, float py, float ix, float iy);
  void ApplyLocalForce(float lx, float ly, float fx, float fy);
  void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
  void ApplyAngularImpulse(float impulse);
  void ApplyTorque(float torque);
  void SetPosition(float x, float y);
  void SetAngle(float degrees);
  void SetAngularVelocity(float degrees_per_second);
  void SetLinearVelocity(float vx, float vy);
  void Wake();
  // Fixture outlines and joints in the current draw colour; f is 1 / scale.
  void DebugDraw(float f);

  b2Body* body;
  float offset_x;
  float offset_y;
  float previous_x;
  float previous_y;
  int32_t category;
  int32_t next_fixture_id = 0;
  // Fixture ids to fixtures, in id order (ids only grow): a body has few
  // fixtures, and one allocation per body keeps binding thousands cheap.
  std::vector<std::pair<int32_t, b2Fixture*>> fixtures;
};

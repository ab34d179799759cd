// Joints between the bodies of two instances: the registry that names them
// by id for the whole run, their value codes and motors. The rope joint is a
// distance joint with a lower limit of zero; the frequency and damping ratio
// of soft joints are kept here, as the library only keeps the stiffness.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CInstance;
class CPhysicsWorld;

// The library's joint kinds as the value codes name them; rope is ours.
enum PhysicsJointKind : int32_t {
  PHYSICS_JOINT_REVOLUTE = 1,
  PHYSICS_JOINT_PRISMATIC = 2,
  PHYSICS_JOINT_DISTANCE = 3,
  PHYSICS_JOINT_PULLEY = 4,
  PHYSICS_JOINT_GEAR = 6,
  PHYSICS_JOINT_WHEEL = 7,
  PHYSICS_JOINT_WELD = 8,
  PHYSICS_JOINT_FRICTION = 9,
  PHYSICS_JOINT_ROPE = 10,
};

struct PhysicsJoint {
  CPhysicsWorld* world;
  b2Joint* joint;
  int32_t id;
  int32_t kind;
  float frequency;      // Hz, distance, wheel and weld
  float damping_ratio;  // distance, wheel and weld
};

PhysicsJoint* JointRegistry_Find(int32_t id);
PhysicsJoint* JointRegistry_FindByJoint(const b2Joint* joint);
// Destroys the joint in its own world (gears coupling it first); false when
// no record has the id or the record is another world's.
bool JointRegistry_Delete(CPhysicsWorld* world, int32_t id);
// Every record freed (the library joints are left to their worlds); the
// ids go on counting.
void JointRegistry_FreeAll();
// Deletes the records and joints on a body, before the body goes.
void JointRegistry_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body);

// -1 self, -2 other, an object index its first instance, an id its
// instance; null otherwise.
CInstance* Physics_FindInstance(int32_t target, CInstance* self, CInstance* other);

void PhysicsJoint_EnableMotor(PhysicsJoint* record, bool enable);
float PhysicsJoint_GetValue(PhysicsJoint* record, int32_t code);
// False (already reported) when the value would break the joint.
bool PhysicsJoint_SetValue(PhysicsJoint* record, int32_t code, float value);
// The library stiffness and damping from the kept frequency and ratio.
void PhysicsJoint_ApplySpring(PhysicsJoint* record);

// The joint registry, the world's joint creation and deletion, and the
// value codes scripts read and write.
#include "runner/physics/physics_joint.h"

#include <cmath>
#include <vector>

#include "runner/core/foundation/runtime_error.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_table.h"

namespace {

// Used to convert revolute limits between degrees for scripts and radians for the library.
constexpr float kPi = 3.1415927f;
// A power of two, so masking an id with this value minus one picks its bucket.
constexpr int32_t kBuckets = 512;

// Joint records bucketed by id; a bucket holds every record whose id has the same low nine bits.
struct Registry {
  std::vector<PhysicsJoint*> buckets[kBuckets];
  int32_t last_id = 0;  // never reset: ids stay unique for the run
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The cast lets the mask work on any id: 5 and 517 both go to bucket 5.
std::vector<PhysicsJoint*>& BucketOf(int32_t id) {
  return TheRegistry().buckets[uint32_t(id) & (kBuckets - 1)];
}

// Only takes the record out of its bucket; the caller destroys the library joint and frees the
// record.
void Unlink(PhysicsJoint* record) {
  std::vector<PhysicsJoint*>& bucket = BucketOf(record->id);
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (*it == record) {
      bucket.erase(it);
      return;
    }
  }
}

// The caller checks that gear is a gear joint before this cast.
bool Couples(b2Joint* gear, const b2Joint* joint) {
  auto* g = static_cast<b2GearJoint*>(gear);
  return g->GetJoint1() == joint || g->GetJoint2() == joint;
}

// The factor handed to the library's reaction and motor queries: an update_speed of 60 gives about
// 0.0167.
float InverseStep(const PhysicsJoint* record) { return 1.0f / float(record->world->update_speed); }

// A frequency above 0 makes the joint a spring; 0 keeps it rigid.
bool Soft(const PhysicsJoint* record) { return record->frequency > 0.0f; }

// A rigid distance joint holds its length through equal limits; a soft one
// springs towards it between open limits.
void SetDistanceLength(b2DistanceJoint* joint, float length, bool soft) {
  joint->SetLength(length);
  // Read back because the library may clamp the length it was given.
  const float rest = joint->GetLength();
  if (soft) {
    joint->SetMinLength(0.0f);
    joint->SetMaxLength(b2_maxFloat);
  } else if (rest > joint->GetMaxLength()) {
    // The library clamps each limit against the other's current value, so the limit that must move
    // out of the way goes first: here the maximum is raised before the minimum.
    joint->SetMaxLength(rest);
    joint->SetMinLength(rest);
  } else {
    joint->SetMinLength(rest);
    joint->SetMaxLength(rest);
  }
}

// The joint as its kind's class; only called once the kind is known.
template <typename T>
T* As(b2Joint* joint) {
  return static_cast<T*>(joint);
}

// A sleeping body would not respond to a new motor speed until woken.
void WakeBodies(b2Joint* joint) {
  joint->GetBodyA()->SetAwake(true);
  joint->GetBodyB()->SetAwake(true);
}

}  // namespace

// Only the id's own bucket is searched.
PhysicsJoint* JointRegistry_Find(int32_t id) {
  for (PhysicsJoint* record : BucketOf(id)) {
    if (record->id == id) return record;
  }
  return nullptr;
}

// Scans every bucket, so the cost grows with the number of joints; a joint with no record gives
// null.
PhysicsJoint* JointRegistry_FindByJoint(const b2Joint* joint) {
  for (std::vector<PhysicsJoint*>& bucket : TheRegistry().buckets) {
    for (PhysicsJoint* record : bucket) {
      if (record->joint == joint) return record;
    }
  }
  return nullptr;
}

bool JointRegistry_Delete(CPhysicsWorld* world, int32_t id) {
  PhysicsJoint* record = JointRegistry_Find(id);
  // A joint of another world is not this world's to destroy.
  if (record == nullptr || record->world != world) return false;
  if (record->kind == PHYSICS_JOINT_REVOLUTE || record->kind == PHYSICS_JOINT_PRISMATIC) {
    // A gear keeps pointers to the joints it couples: it goes first.
    for (b2Joint *j = world->world->GetJointList(), *next; j != nullptr; j = next) {
      // Saved before any deletion so the walk can go on past this joint.
      next = j->GetNext();
      if (j->GetType() != e_gearJoint || !Couples(j, record->joint)) continue;
      if (PhysicsJoint* gear = JointRegistry_FindByJoint(j)) {
        JointRegistry_Delete(world, gear->id);
        // Once a gear has been deleted the list has changed, so the walk starts over from its
        // head.
        next = world->world->GetJointList();
      }
    }
  }
  // The record is unlinked before the library joint is destroyed and the record freed, so no
  // lookup can reach a record whose joint is gone.
  Unlink(record);
  world->world->DestroyJoint(record->joint);
  delete record;
  return true;
}

// Frees the records only; the library joints and the id counter are left as they are.
void JointRegistry_FreeAll() {
  for (std::vector<PhysicsJoint*>& bucket : TheRegistry().buckets) {
    for (PhysicsJoint* record : bucket) delete record;
    bucket.clear();
  }
}

void JointRegistry_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body) {
  // Each deletion may take gears with it, so the edges are walked afresh.
  for (;;) {
    PhysicsJoint* found = nullptr;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr && found == nullptr;
         edge = edge->next) {
      PhysicsJoint* record = JointRegistry_FindByJoint(edge->joint);
      // Joints of another world, or with no record, are passed over and so remain when the loop
      // ends.
      if (record != nullptr && record->world == world) found = record;
    }
    if (found == nullptr) return;
    // Deleting one joint can remove gears with it, so the next pass looks again from the first
    // edge.
    JointRegistry_Delete(world, found->id);
  }
}

// Registers the library's joint under a new id with its spring settings; when the library makes no
// joint, no record is made and no id is used.
PhysicsJoint* CPhysicsWorld::CreateJoint(const b2JointDef& definition, int32_t kind,
                                         float frequency, float damping_ratio) {
  b2Joint* joint = world->CreateJoint(&definition);
  if (joint == nullptr) return nullptr;
  // The pre-increment makes the first id 1.
  auto* record =
      new PhysicsJoint{this, joint, ++TheRegistry().last_id, kind, frequency, damping_ratio};
  BucketOf(record->id).push_back(record);
  return record;
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, PhysicsJoint* joint1,
                                       PhysicsJoint* joint2, float ratio) {
  // A joint qualifies only when it belongs to this world and is revolute or prismatic.
  auto gearable = [this](const PhysicsJoint* j) {
    return j->world == this &&
           (j->kind == PHYSICS_JOINT_REVOLUTE || j->kind == PHYSICS_JOINT_PRISMATIC);
  };
  // The library aborts on a gear of any other kind, so both must qualify.
  if (!gearable(joint1) || !gearable(joint2) || !std::isfinite(ratio)) return -1;
  // Both bodies are woken before the gear is made; the result is the new joint's id, or -1.
  a->Wake();
  b->Wake();
  b2GearJointDef definition;
  definition.bodyA = a->body;
  definition.bodyB = b->body;
  definition.joint1 = joint1->joint;
  definition.joint2 = joint2->joint;
  definition.ratio = ratio;
  definition.collideConnected = false;
  PhysicsJoint* record = CreateJoint(definition, PHYSICS_JOINT_GEAR, 0.0f, 0.0f);
  return record != nullptr ? record->id : -1;
}

bool CPhysicsWorld::DeleteJoint(int32_t id) { return JointRegistry_Delete(this, id); }

// -1 and -2 name self and other; 0 to 99999 is passed to Instance_FindFirst with self and other;
// 100000 and above is looked up as an instance id; any other value gives null.
CInstance* Physics_FindInstance(int32_t target, CInstance* self, CInstance* other) {
  if (target == -1) return self;
  if (target == -2) return other;
  if (target >= 0 && target <= 99999) return Instance_FindFirst(self, other, target);
  if (target >= 100000) return Instance_FindByID(target);
  return nullptr;
}

// Kinds with no motor are left unchanged.
void PhysicsJoint_EnableMotor(PhysicsJoint* record, bool enable) {
  switch (record->kind) {
    case PHYSICS_JOINT_REVOLUTE:
      static_cast<b2RevoluteJoint*>(record->joint)->EnableMotor(enable);
      break;
    case PHYSICS_JOINT_PRISMATIC:
      static_cast<b2PrismaticJoint*>(record->joint)->EnableMotor(enable);
      break;
    case PHYSICS_JOINT_WHEEL:
      static_cast<b2WheelJoint*>(record->joint)->EnableMotor(enable);
      break;
    default:
      break;
  }
}

// Turns the record's frequency and damping ratio into library stiffness and damping. Rigid
// distance joints get zero for both, and their length is set again so the limits match the soft or
// rigid state.
void PhysicsJoint_ApplySpring(PhysicsJoint* record) {
  b2Joint* j = record->joint;
  float stiffness = 0.0f, damping = 0.0f;
  switch (record->kind) {
    case PHYSICS_JOINT_DISTANCE: {
      auto* d = static_cast<b2DistanceJoint*>(j);
      b2LinearStiffness(stiffness, damping, record->frequency, record->damping_ratio, j->GetBodyA(),
                        j->GetBodyB());
      d->SetStiffness(Soft(record) ? stiffness : 0.0f);
      d->SetDamping(Soft(record) ? damping : 0.0f);
      SetDistanceLength(d, d->GetLength(), Soft(record));
      break;
    }
    case PHYSICS_JOINT_WHEEL: {
      b2LinearStiffness(stiffness, damping, record->frequency, record->damping_ratio, j->GetBodyA(),
                        j->GetBodyB());
      static_cast<b2WheelJoint*>(j)->SetStiffness(stiffness);
      static_cast<b2WheelJoint*>(j)->SetDamping(damping);
      break;
    }
    case PHYSICS_JOINT_WELD: {
      b2AngularStiffness(stiffness, damping, record->frequency, record->damping_ratio,
                         j->GetBodyA(), j->GetBodyB());
      static_cast<b2WeldJoint*>(j)->SetStiffness(stiffness);
      static_cast<b2WeldJoint*>(j)->SetDamping(damping);
      break;
    }
    default:
      break;
  }
}

// Codes 0 to 3 and the lengths are divided by scale to give pixels; code 8 is in radians, while 19
// and 20 are in degrees. An unknown code, or one the joint's kind lacks, gives 0.
float PhysicsJoint_GetValue(PhysicsJoint* record, int32_t code) {
  const float s = record->world->scale;
  b2Joint* j = record->joint;
  const int32_t kind = record->kind;
  switch (code) {
    case 0:
      return j->GetAnchorA().x / s;
    case 1:
      return j->GetAnchorA().y / s;
    case 2:
      return j->GetAnchorB().x / s;
    case 3:
      return j->GetAnchorB().y / s;
    case 4:
      // Codes 4 to 6 pass InverseStep to the library's reaction queries.
      return j->GetReactionForce(InverseStep(record)).x;
    case 5:
      return j->GetReactionForce(InverseStep(record)).y;
    case 6:
      return j->GetReactionTorque(InverseStep(record));
    case 7:
      if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(j)->GetMotorSpeed();
      if (kind == PHYSICS_JOINT_PRISMATIC) return As<b2PrismaticJoint>(j)->GetMotorSpeed();
      if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetMotorSpeed();
      return 0.0f;
    case 8:
      if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(j)->GetJointAngle();
      if (kind == PHYSICS_JOINT_WELD) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
      return 0.0f;
    case 9:
      if (kind == PHYSICS_JOINT_REVOLUTE)
        return As<b2RevoluteJoint>(j)->GetMotorTorque(InverseStep(record));
      if (kind == PHYSICS_JOINT_WHEEL)
        return As<b2WheelJoint>(j)->GetMotorTorque(InverseStep(record));
      return 0.0f;
    case 10:
      if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(j)->GetMaxMotorTorque();
      if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetMaxMotorTorque();
      return 0.0f;
    case 11:
      if (kind == PHYSICS_JOINT_PRISMATIC)
        return As<b2PrismaticJoint>(j)->GetJointTranslation() / s;
      if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetJointTranslation() / s;
      return 0.0f;
    case 12:
      if (kind == PHYSICS_JOINT_PRISMATIC) return As<b2PrismaticJoint>(j)->GetJointSpeed();
      // The wheel's own spin, as the joint speed of wheels always was.
      if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(j)->GetJointAngularSpeed();
      return 0.0f;
    case 13:
      return kind == PHYSICS_JOINT_PRISMATIC
                 ? As<b2PrismaticJoint>(j)->GetMotorForce(InverseStep(record))
                 : 0.0f;
    case 14:
      return kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(j)->GetMaxMotorForce() : 0.0f;
    case 15:
      if (kind == PHYSICS_JOINT_DISTANCE) return static_cast<b2DistanceJoint*>(j)->GetLength() / s;
      if (kind == PHYSICS_JOINT_PULLEY) return static_cast<b2PulleyJoint*>(j)->GetLengthA() / s;
      return 0.0f;
    case 16:
      return kind == PHYSICS_JOINT_PULLEY ? static_cast<b2PulleyJoint*>(j)->GetLengthB() / s : 0.0f;
    case 17:
    case 18:
      if (kind != PHYSICS_JOINT_DISTANCE && kind != PHYSICS_JOINT_WHEEL &&
          kind != PHYSICS_JOINT_WELD) {
        return 0.0f;
      }
      // 17 is the damping ratio and 18 the frequency, as stored in the record rather than read
      // from the library.
      return code == 17 ? record->damping_ratio : record->frequency;
    case 19:
      // Radians to degrees: a limit of π/2 reads as 90.
      return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(j)->GetLowerLimit() * 180.0f / kPi
                                            : 0.0f;
    case 20:
      return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(j)->GetUpperLimit() * 180.0f / kPi
                                            : 0.0f;
    case 21:
      return kind == PHYSICS_JOINT_REVOLUTE && As<b2RevoluteJoint>(j)->IsLimitEnabled() ? 1.0f
                                                                                        : 0.0f;
    case 22:
      return kind == PHYSICS_JOINT_ROPE ? static_cast<b2DistanceJoint*>(j)->GetMaxLength() / s
                                        : 0.0f;
    case 23:
      return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(j)->GetMaxTorque()
                                            : 0.0f;
    case 24:
      return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(j)->GetMaxForce()
                                            : 0.0f;
    default:
      return 0.0f;
  }
}

// Returns false only for values it reports as errors; an unknown code, or one the kind lacks, is
// ignored and gives true.
bool PhysicsJoint_SetValue(PhysicsJoint* record, int32_t code, float value) {
  b2Joint* j = record->joint;
  const int32_t kind = record->kind;
  // The library aborts on values its setters check; they are refused here.
  if (!std::isfinite(value)) {
    VM_ReportError("physics_joint_set_value: The value must be a finite number");
    return false;
  }
  switch (code) {
    case 7:
      if (kind == PHYSICS_JOINT_REVOLUTE) {
        WakeBodies(j);
        As<b2RevoluteJoint>(j)->SetMotorSpeed(value);
      } else if (kind == PHYSICS_JOINT_PRISMATIC) {
        WakeBodies(j);
        static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(value);
      } else if (kind == PHYSICS_JOINT_WHEEL) {
        WakeBodies(j);
        static_cast<b2WheelJoint*>(j)->SetMotorSpeed(value);
      }
      break;
    case 10:
      // Code 10 sets the maximum motor torque of revolute and wheel joints.
      if (kind == PHYSICS_JOINT_REVOLUTE) As<b2RevoluteJoint>(j)->SetMaxMotorTorque(value);
      if (kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(j)->SetMaxMotorTorque(value);
      break;
    case 14:
      if (kind == PHYSICS_JOINT_PRISMATIC)
        static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(value);
      break;
    case 15:
      if (kind == PHYSICS_JOINT_DISTANCE) {
        SetDistanceLength(static_cast<b2DistanceJoint*>(j), value, Soft(record));
      }
      break;
    case 17:
    case 18:
      if (kind != PHYSICS_JOINT_DISTANCE && kind != PHYSICS_JOINT_WHEEL &&
          kind != PHYSICS_JOINT_WELD) {
        break;
      }
      if (value < 0.0f) {
        VM_ReportError(
            "physics_joint_set_value: The frequency and damping ratio must not be "
            "negative");
        return false;
      }
      (code == 17 ? record->damping_ratio : record->frequency) = value;
      // Recomputes the library's stiffness and damping from both stored settings, so changing
      // either one takes effect at once.
      PhysicsJoint_ApplySpring(record);
      break;
    case 19:
    case 20: {
      if (kind != PHYSICS_JOINT_REVOLUTE) break;
      // Both current limits are read and only one is replaced, so the pair is checked as a whole:
      // limits of -45 and 45 degrees with code 20 set to -60 put the lower limit above the upper,
      // which is refused.
      float lower = As<b2RevoluteJoint>(j)->GetLowerLimit(),
            upper = As<b2RevoluteJoint>(j)->GetUpperLimit();
      (code == 19 ? lower : upper) = value * kPi / 180.0f;
      if (lower > upper) {
        VM_ReportError(
            "physics_joint_set_value: The lower angle limit must not be above the "
            "upper");
        return false;
      }
      As<b2RevoluteJoint>(j)->SetLimits(lower, upper);
      break;
    }
    case 21:
      // Any value above 0.5 enables the limit, so 1 enables it and 0 disables it.
      if (kind == PHYSICS_JOINT_REVOLUTE) As<b2RevoluteJoint>(j)->EnableLimit(value > 0.5f);
      break;
    case 22:
      if (kind == PHYSICS_JOINT_ROPE) {
        auto* d = static_cast<b2DistanceJoint*>(j);
        // The length then follows the maximum as the library stored it.
        d->SetMaxLength(value);
        d->SetLength(d->GetMaxLength());
      }
      break;
    case 23:
    case 24:
      if (kind != PHYSICS_JOINT_FRICTION) break;
      // Negative maxima are reported and refused before they reach the library.
      if (value < 0.0f) {
        VM_ReportError(
            "physics_joint_set_value: The maximum force and torque must not be "
            "negative");
        return false;
      }
      if (code == 23) static_cast<b2FrictionJoint*>(j)->SetMaxTorque(value);
      if (code == 24) static_cast<b2FrictionJoint*>(j)->SetMaxForce(value);
      break;
    default:
      break;
  }
  return true;
}

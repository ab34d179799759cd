// What the rooms and instances ask of the physics layer above them: a
// room's world made, copied, stepped and destroyed, instance bodies built
// and released, and the phy_* variables read and written on those bodies.
// The defaults make no world, so nothing else is asked.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;
class CRoom;
struct RValue;

// The phy_* builtin variables; the settable ones come first.
enum PhysicsVariable : int32_t {
  PHY_ROTATION,
  PHY_POSITION_X,
  PHY_POSITION_Y,
  PHY_ANGULAR_VELOCITY,
  PHY_LINEAR_VELOCITY_X,
  PHY_LINEAR_VELOCITY_Y,
  PHY_SPEED_X,
  PHY_SPEED_Y,
  PHY_ANGULAR_DAMPING,
  PHY_LINEAR_DAMPING,
  PHY_BULLET,
  PHY_FIXED_ROTATION,
  PHY_ACTIVE,
  PHY_MASS,
  PHY_INERTIA,
  PHY_COM_X,
  PHY_COM_Y,
  PHY_SPEED,
  PHY_DYNAMIC,
  PHY_KINEMATIC,
  PHY_SLEEPING,
  PHY_POSITION_XPREVIOUS,
  PHY_POSITION_YPREVIOUS,
  PHY_COLLISION_POINTS,
  PHY_COLLISION_X,
  PHY_COLLISION_Y,
  PHY_COL_NORMAL_X,
  PHY_COL_NORMAL_Y,
  PHY_VARIABLE_COUNT
};
constexpr int32_t PHY_FIRST_READ_ONLY = PHY_MASS;

struct PhysicsServices {
  // A world of the room's scale, step rate and gravity, or null.
  CPhysicsWorld* (*create_world)(float scale, int32_t update_speed, float gx, float gy);
  CPhysicsWorld* (*copy_world)(const CPhysicsWorld* source);
  void (*destroy_world)(CPhysicsWorld* world);
  void (*update_world)(CPhysicsWorld* world, int32_t speed, bool any_path);
  // Builds the body of an instance of a physics object in the room's world.
  void (*create_body)(CInstance* instance, CRoom* room);
  // Destroys an instance's body and builds it again.
  void (*recreate_body)(CInstance* instance, CRoom* room);
  // Destroys the instance's body, if any, and clears its pointer.
  void (*release_body)(CInstance* instance);
  // A phy_* variable of the instance, as the builtin-variable rows read and
  // write it (the index is the array index of the contact rows).
  bool (*get_variable)(PhysicsVariable variable, CInstance* instance, int32_t index, RValue* out);
  bool (*set_variable)(PhysicsVariable variable, CInstance* instance, int32_t index,
                       RValue* value);
};

// The row names of the phy_* variables, in PhysicsVariable order.
const char* PhysicsVariable_Name(PhysicsVariable variable);
// The rows that read and write in room units, which need the room's world.
bool PhysicsVariable_NeedsWorld(PhysicsVariable variable);

constexpr const char* PHYSICS_NO_WORLD_MESSAGE =
    "Can not set any physics properties as physics has not been in this room.";
// %s: the name of the instance's object.
constexpr const char* PHYSICS_NO_BODY_MESSAGE =
    "Can not set the physics property for object \"%s\", as physics have not been enabled for "
    "this object.";

extern PhysicsServices g_PhysicsServices;
// How many instance bodies exist. An instance's body pointer is null or
// names a live body, so with none no instance holds one.
extern int32_t g_PhysicsBodyCount;

void PhysicsServices_Reset();

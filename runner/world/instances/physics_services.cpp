// The physics layer's services, with defaults that make no world, and the
// names of the phy_* variables.
#include "runner/world/instances/physics_services.h"

#include "runner/base/hook_tables.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"

namespace {

// Indexed by PhysicsVariable, so the entries must stay in enum order; the array size ties their
// number to the enum.
constexpr const char* kNames[PHY_VARIABLE_COUNT] = {
    "phy_rotation",           "phy_position_x",         "phy_position_y",
    "phy_angular_velocity",   "phy_linear_velocity_x",  "phy_linear_velocity_y",
    "phy_speed_x",            "phy_speed_y",            "phy_angular_damping",
    "phy_linear_damping",     "phy_bullet",             "phy_fixed_rotation",
    "phy_active",             "phy_mass",               "phy_inertia",
    "phy_com_x",              "phy_com_y",              "phy_speed",
    "phy_dynamic",            "phy_kinematic",          "phy_sleeping",
    "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points",
    "phy_collision_x",        "phy_collision_y",        "phy_col_normal_x",
    "phy_col_normal_y",
};

// A null world means rooms end up without physics, so the remaining services are not reached
// through one.
CPhysicsWorld* NoWorld(float, int32_t, float, float) { return nullptr; }
CPhysicsWorld* NoCopy(const CPhysicsWorld*) { return nullptr; }
void NoDestroy(CPhysicsWorld*) {}
void NoUpdate(CPhysicsWorld*, int32_t, bool) {}
void NoBody(CInstance*, CRoom*) {}
void NoRelease(CInstance*) {}

// Reads succeed and yield undefined, so scripts reading phy_* without physics get no error.
bool ReadNothing(PhysicsVariable, CInstance*, int32_t, RValue* out) {
  RValue_SetUndefined(out);
  return true;
}

// Without the physics layer no room has a world and no instance a body.
bool WriteNothing(PhysicsVariable variable, CInstance* instance, int32_t, RValue*) {
  if (PhysicsVariable_NeedsWorld(variable)) {
    // With no current room, a write that needs a world is quietly accepted.
    if (g_CurrentRoom == nullptr) return true;
    VM_ReportErrorText(PHYSICS_NO_WORLD_MESSAGE);
    return false;
  }
  // Every other variable reports the missing body, naming the instance's object.
  VM_ReportError(PHYSICS_NO_BODY_MESSAGE, Object_GetName(instance->object_index));
  return false;
}

// Positional initialisation: the order must match the fields of PhysicsServices.
constexpr PhysicsServices kDefaults = {NoWorld, NoCopy,    NoDestroy,  NoUpdate,    NoBody,
                                       NoBody,  NoRelease, ReadNothing, WriteNothing};

}  // namespace

PhysicsServices g_PhysicsServices = kDefaults;
int32_t g_PhysicsBodyCount = 0;
// The hook names follow the same field order as kDefaults.
const HookTable kPhysicsServicesHooks("g_PhysicsServices", g_PhysicsServices, kDefaults,
                                      {"create_world", "copy_world", "destroy_world",
                                       "update_world", "create_body", "recreate_body",
                                       "release_body", "get_variable", "set_variable"});

void PhysicsServices_Reset() { g_PhysicsServices = kDefaults; }

const char* PhysicsVariable_Name(PhysicsVariable variable) {
  return variable >= 0 && variable < PHY_VARIABLE_COUNT ? kNames[variable] : "";
}

// Only these rows need the room's world; the remaining phy_* variables report the missing body
// instead.
bool PhysicsVariable_NeedsWorld(PhysicsVariable variable) {
  switch (variable) {
    case PHY_POSITION_X:
    case PHY_POSITION_Y:
    case PHY_LINEAR_VELOCITY_X:
    case PHY_LINEAR_VELOCITY_Y:
    case PHY_SPEED_X:
    case PHY_SPEED_Y:
    case PHY_COM_X:
    case PHY_COM_Y:
    case PHY_SPEED:
    case PHY_POSITION_XPREVIOUS:
    case PHY_POSITION_YPREVIOUS:
    case PHY_COLLISION_POINTS:
    case PHY_COLLISION_X:
    case PHY_COLLISION_Y:
    case PHY_COL_NORMAL_X:
    case PHY_COL_NORMAL_Y:
      return true;
    default:
      return false;
  }
}

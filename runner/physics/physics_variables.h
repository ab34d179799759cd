// The phy_* builtin variables of an instance's body, as the instances'
// variable rows reach them through g_PhysicsServices.
#pragma once

#include <cstdint>

#include "runner/world/instances/physics_services.h"

// Undefined without the body (or the room's world, for the rows in room
// units); the contact rows leave `out` unset when the point is missing.
bool PhysicsVariable_Get(PhysicsVariable variable, CInstance* instance, int32_t index,
                         RValue* out);
// False after a reported error: no world, no body, or a value that is not
// finite.
bool PhysicsVariable_Set(PhysicsVariable variable, CInstance* instance, int32_t index,
                         RValue* value);

// The game family's registrar.
#include "runner/world/rooms/builtins_game.h"

#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/rooms/room_commands.h"

// Registers each family of the game group in a fixed order, starting with the instance rows and
// ending with the geometry rows.
void Function_Game_Register() {
  Function_Instance_Register();
  Function_Collision_Register();
  Function_CollisionShape_Register();
  Function_Motion_Register();
  Function_MotionPlan_Register();
  Function_RoomControl_Register();
  Function_Geometry_Register();
}

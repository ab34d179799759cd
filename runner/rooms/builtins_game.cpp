// The game family's registrar.
#include "runner/rooms/builtins_game.h"

#include "runner/instances/builtins_instance_families.h"
#include "runner/rooms/room_commands.h"

// Registers the game group's families one after another, in this fixed order, when
// InitVSLFunctions reaches the "Game.." group.
void Function_Game_Register() {
  Function_Instance_Register();
  Function_Collision_Register();
  Function_CollisionShape_Register();
  Function_Motion_Register();
  Function_MotionPlan_Register();
  Function_RoomControl_Register();
  Function_Geometry_Register();
}

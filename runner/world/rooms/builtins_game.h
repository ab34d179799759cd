// The registrar of the game family ("Game.."): instances, collision and
// position queries, motion, room and game control, geometry.
#pragma once

// Every family of the group in its order.
void Function_Game_Register();
// The instance rows (builtins_instance.cpp), first of the group.
void Function_Instance_Register();

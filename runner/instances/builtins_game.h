// The registrars of the game family ("Game.."): instances, collision and
// position queries, motion, room and game control, geometry.
#pragma once

// Every family below in its order.
void Function_Game_Register();

void Function_Instance_Register();
void Function_Collision_Register();
// The shape and point queries of the collision family.
void Function_CollisionShape_Register();
void Function_Motion_Register();
void Function_Geometry_Register();

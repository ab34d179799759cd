// The registrars of the instances' builtin families of the game group
// ("Game.."), which follow the instance rows the rooms hold.
#pragma once

void Function_Collision_Register();
// The shape and point queries of the collision family.
void Function_CollisionShape_Register();
void Function_Motion_Register();
// The linear and potential-field planning rows.
void Function_MotionPlan_Register();
void Function_Geometry_Register();

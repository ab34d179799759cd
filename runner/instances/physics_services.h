// What the rooms and instances ask of the physics layer above them: a
// room's world made, copied, stepped and destroyed, and instance bodies
// built and released. The defaults make no world, so nothing else is asked.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;
class CRoom;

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
};

extern PhysicsServices g_PhysicsServices;

void PhysicsServices_Reset();

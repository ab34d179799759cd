// The physics layer's answers to the rooms and instances below it.
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_variables.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/rooms/room.h"

namespace {

// Gravity is set on the new world before it is handed back.
CPhysicsWorld* CreateWorld(float scale, int32_t update_speed, float gx, float gy) {
  auto* world = new CPhysicsWorld(scale, update_speed);
  world->SetGravity(gx, gy);
  return world;
}

CPhysicsWorld* CopyWorld(const CPhysicsWorld* source) {
  return CPhysicsWorld::CopyConstruct(source);
}

void DestroyWorld(CPhysicsWorld* world) { delete world; }

void UpdateWorld(CPhysicsWorld* world, int32_t speed, bool any_path) {
  world->Update(speed, any_path);
}

void CreateBody(CInstance* instance, CRoom* room) { instance->CreatePhysicsBody(room); }

void RecreateBody(CInstance* instance, CRoom* room) { instance->RecreatePhysicsBody(room); }

// The pointer is cleared so later callers see the instance as having no body.
void ReleaseBody(CInstance* instance) {
  delete instance->physics_body;
  instance->physics_body = nullptr;
}

}  // namespace

// Aggregate initialisation fills the services table in member order, so these functions must stay
// in the order of its members.
void Physics_InstallServices() {
  g_PhysicsServices = {CreateWorld, CopyWorld,   DestroyWorld,        UpdateWorld,
                       CreateBody,  RecreateBody, ReleaseBody,         PhysicsVariable_Get,
                       PhysicsVariable_Set};
}

// The physics layer's services, with defaults that make no world.
#include "runner/instances/physics_services.h"

namespace {

CPhysicsWorld* NoWorld(float, int32_t, float, float) { return nullptr; }
CPhysicsWorld* NoCopy(const CPhysicsWorld*) { return nullptr; }
void NoDestroy(CPhysicsWorld*) {}
void NoUpdate(CPhysicsWorld*, int32_t, bool) {}
void NoBody(CInstance*, CRoom*) {}
void NoRelease(CInstance*) {}

// The entries follow the struct's field order, so NoBody fills both create_body and recreate_body,
// whose signatures match.
constexpr PhysicsServices kDefaults = {NoWorld, NoCopy,  NoDestroy, NoUpdate,
                                       NoBody,  NoBody, NoRelease};

}  // namespace

PhysicsServices g_PhysicsServices = kDefaults;

// Puts every entry back to its do-nothing default and drops whatever the physics layer installed.
void PhysicsServices_Reset() { g_PhysicsServices = kDefaults; }

// The physics test program starts with the physics services installed, as
// start-up installs them; after the layers below have gone back to their
// start each test, the fixture templates go and the library step is the
// library's again.
#include <gtest/gtest.h>

#include "runner/world/instances/physics_services.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_shape_checks.h"
#include "runner/physics/physics_world.h"
#include "tests/support/runtime_reset.h"

namespace {

void (*g_below_reset)() = nullptr;

void LibraryStep(b2World* world, float dt, int32_t velocity, int32_t position) {
  world->Step(dt, velocity, position);
}

void ResetPhysics() {
  if (g_below_reset != nullptr) g_below_reset();
  FixtureRegistry_FreeAll();
  PhysicsWorld_RemoveAssertHook();
  CPhysicsWorld::step_function = LibraryStep;
  Physics_InstallServices();
}

class PhysicsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_below_reset = g_AboveWorldResetForTests;
    g_AboveWorldResetForTests = ResetPhysics;
  }
};

const bool g_installed = [] {
  Physics_InstallServices();
  ::testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
  return true;
}();

}  // namespace

// Test programs of the instance world and above start with its target
// services installed, as start-up installs them, and end each test with the
// world's part of the reset.
#include "runner/instances/current_room.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_targets.h"
#include "tests/support/runtime_reset.h"

namespace {

void ResetWorld() {
  g_CurrentRoom = nullptr;
  g_CurrentRoomIndex = -1;
  DeferredInstanceLists_Clear();
  g_InstancePrototype = nullptr;
}

const bool g_installed = [] {
  Instances_InstallServices();
  g_UpperLayersResetForTests = ResetWorld;
  return true;
}();

}  // namespace

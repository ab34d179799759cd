// Helpers of the tests that make instances and object classes.
#pragma once

#include "runner/data/object_table.h"
#include "runner/instances/instance_table.h"
#include "runner/instances/current_room.h"

namespace test_support {

// Deletes every instance and object class, and leaves no room current.
inline void FreeInstancesAndRoom() {
  Instance_FreeAll();
  Object_Free();
  DeferredInstanceLists_Clear();
  g_CurrentRoom = nullptr;
}

}  // namespace test_support

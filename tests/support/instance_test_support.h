// Helpers of the tests that make instances and object classes.
#pragma once

#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"

namespace test_support {

// A class under the index with its name and parent index, not yet linked
// (Object_LinkParents links the table).
inline CObjectClass* AddObject(int32_t index, const char* name, int32_t parent_index = -1) {
  auto* object = new CObjectClass(index);
  object->SetName(name);
  object->parent_index = parent_index;
  ObjectHash_Insert(index, object);
  return object;
}

inline bool IsLiveRoom(const CRoom* room) {
  for (int32_t k = 0; k < LiveRooms.count; ++k) {
    if (LiveRooms.items[k] == room) return true;
  }
  return false;
}

// Deletes every room, instance (the layer-script one too), object class and
// per-event list, leaves no room current and puts the dispatch and frame
// state back. Live rooms
// destroy their instances; a room of the test's own gives back its layers
// and forgets its instances, and the instance table deletes them.
inline void FreeInstancesAndRoom() {
  if (g_CurrentRoom != nullptr && !IsLiveRoom(g_CurrentRoom)) {
    // Its layers let go of its instances while they still exist.
    LayerManager_RemoveAllLayers(g_CurrentRoom);
    g_CurrentRoom->active = RoomInstanceList{};
    g_CurrentRoom->deactivated = RoomInstanceList{};
  }
  Room_Free();
  g_CurrentRoom = nullptr;
  // The layer-script instance leaves its class before the classes go.
  LayerScript_ForgetInstance();
  DeferredInstanceLists_Clear();
  Instance_FreeAll();
  Object_Free();
  ObjectLists_Free();
  Event_Reset();
  FrameState_Reset();
  RoomIds_Reset();
}

}  // namespace test_support

// The small game of the saved-game target and its seeds: the internal
// object only, two live rooms (the first current, with a layer and three
// instances, one holding variables, a path and a timeline; the second kept
// with one instance of its own). The game ends before the process does, as
// the runner's shutdown ends it: the object table's static destructor
// frees its nodes, not the classes, so a class no instance points to any
// more (after a stream without instances) would be left unreached when the
// leak check runs after the static destructors.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/io/buffer.h"
#include "runner/views/saves/game_save.h"
#include "runner/views/views_install.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_list.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/instance_targets.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"

namespace save_game_fuzz {

// What shutdown frees of the game, in its order.
inline void EndGame() {
  LoadGame_Reset();
  Room_Free();
  Instance_FreeAll();
  ObjectLists_Free();
  Object_Free();
  Buffer_FreeAll();
}

// The global object in the oldest generation and the root container as its
// member, as the loader makes them: the rooms enter their instances, layers
// and kept instances into the container, so a collection frees only what a
// loaded stream left unreachable.
inline void MakeRoots() {
  KKObjectBase* global = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, true);
  g_JSGlobalObject = global;
  g_JSGlobalScope = global;
  g_pObjectContainer = new GCObjectContainer();
  global->AddObjectMember("ObjectContainer", g_pObjectContainer, 0);
  g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(global);
}

// The game, with its instances or (for a seed) without any.
inline void StartGame(bool with_instances = true) {
  Fuzz_StartScriptRuntime();
  MakeRoots();
  Instances_InstallServices();
  Rooms_InstallServices();
  Views_InstallServices();
  Object_Init();
  const int32_t object = Object_AddInternal();
  LiveRooms.items = static_cast<CRoom**>(MM_Alloc(2 * sizeof(CRoom*)));
  LiveRooms.count = 2;
  for (int32_t k = 0; k < 2; ++k) LiveRooms.items[k] = new CRoom();
  g_CurrentRoom = LiveRooms.items[0];
  g_CurrentRoomIndex = 0;
  CLayer* layer = LayerManager_CreateLayer(g_CurrentRoom, 100, "things");
  // Registered after the tables' static constructors ran: it runs before
  // their destructors.
  std::atexit(EndGame);
  if (!with_instances) return;
  for (int32_t k = 0; k < 3; ++k) {
    CInstance* i = g_CurrentRoom->AddInstanceOnLayer(float(10 * k), 5.0f, layer, object);
    if (k != 1) continue;
    RValue_SetReal(i->GetOrCreateSlot(3), 1.5);
    RValue_SetString(i->GetOrCreateSlot(4), "text");
    i->SetPathSpeed(2.0f);
    i->SetTimelineSpeed(0.5f);
  }
  // A kept room's instances live only in its own list.
  auto* kept = new CInstance(1.0f, 2.0f, 900, object, false);
  GC_AddGlobalRoot(kept);
  InstanceDepthList_Insert(&LiveRooms.items[1]->active, kept);
}

// The game saved, as the bytes a save file would hold.
inline std::vector<uint8_t> SavedBytes() {
  const int32_t index = Buffer_Create(1024, BUFFER_GROW, 1);
  SaveGame_ToBuffer(index);
  const IBuffer* stream = Buffer_Get(index);
  std::vector<uint8_t> bytes(stream->data, stream->data + stream->position);
  Buffer_Free(index);
  return bytes;
}

}  // namespace save_game_fuzz

// Applying the deferred instance lists.
#include "runner/world/rooms/pending_instances.h"

#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/particle_room_services.h"
#include "runner/world/rooms/room.h"

namespace {

void ApplyObjectChanges(DeferredInstanceList* list) {
  for (int32_t k = 0; k < list->count; ++k) {
    CInstance* instance = list->items[k];
    instance->RelinkToObject();
    instance->instance_flags &= ~INSTANCE_FLAG_OBJECT_CHANGE_PENDING;
  }
  list->count = 0;
}

// In the layer mode each instance moves to a layer of its new depth.
// Otherwise every listed instance of the active list leaves it first, so
// the ones that go back in see only the others' final places.
void ApplyDepthChanges(DeferredInstanceList* list) {
  for (int32_t k = 0; k < list->count; ++k) {
    list->items[k]->instance_flags &= ~INSTANCE_FLAG_DEPTH_CHANGE_PENDING;
  }
  if (g_GameHeaderFlags.newer_runtime) {
    for (int32_t k = 0; k < list->count; ++k) {
      LayerManager_ApplyInstanceDepth(g_CurrentRoom, list->items[k]);
    }
  } else if (g_CurrentRoom != nullptr) {
    RoomInstanceList* active = &g_CurrentRoom->active;
    int32_t moved = 0;
    for (int32_t k = 0; k < list->count; ++k) {
      CInstance* instance = list->items[k];
      const uint32_t elsewhere = INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
      if ((instance->instance_flags & elsewhere) == 0 && InstanceList_Unlink(active, instance)) {
        list->items[moved++] = instance;
      }
    }
    for (int32_t k = 0; k < moved; ++k) InstanceDepthList_Insert(active, list->items[k]);
  }
  list->count = 0;
}

}  // namespace

void ProcessPendingInstances() {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_UPDATE_ACTIVE_LISTS);
  DeferredInstanceLists& lists = g_DeferredInstanceLists;
  if (lists.activation_changes.count != 0) {
    if (g_CurrentRoom != nullptr) g_CurrentRoom->ApplyActivationChanges();
    lists.activation_changes.count = 0;
  }
  if (lists.object_changes.count != 0) ApplyObjectChanges(&lists.object_changes);
  if (lists.depth_changes.count != 0) ApplyDepthChanges(&lists.depth_changes);
  g_ParticleRoomServices.apply_depth_changes();
}

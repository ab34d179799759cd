// Making and copying instances for script code: a new instance joins the
// current room (its lists and a layer) before its creation events run.
#include "runner/world/rooms/instance_create.h"

#include "runner/base/console.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"

namespace {

// With an owner, the instance is marked as made by and placed in that sequence, and it records the
// sequence before any event runs, so Pre-Create and Create already see it. The write barrier tells
// the collector the instance now refers to the owner. Pre-Create runs before Create, and the
// create-done flag is set only after both return.
void RunCreation(CInstance* instance, KKObjectBase* owner) {
  if (owner != nullptr) {
    instance->instance_flags |= INSTANCE_FLAG_CREATED_BY_SEQUENCE | INSTANCE_FLAG_IN_SEQUENCE;
    instance->sequence_instance = owner;
    GC_WriteBarrier(instance, owner);
  }
  Event_Perform(instance, instance, EVENT_PRE_CREATE, 0);
  Event_Perform(instance, instance, EVENT_CREATE, 0);
  instance->instance_flags |= INSTANCE_FLAG_CREATE_DONE;
}

// A missing object is reported as a runtime error and answers false. The callers then return null
// without touching the room.
bool ObjectToCreateExists(int32_t object) {
  if (Object_Exists(object)) return true;
  VM_ReportError("Creating instance for non-existing object: %d", object);
  return false;
}

// The room adds the instance to the given layer before its events run, so creation code finds it
// already in the room's lists.
CInstance* CreateOnLayer(int32_t object, float x, float y, CLayer* layer,
                         KKObjectBase* owner = nullptr) {
  CInstance* instance = g_CurrentRoom->AddInstanceOnLayer(x, y, layer, object);
  RunCreation(instance, owner);
  return instance;
}

}  // namespace

CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth,
                                KKObjectBase* owner) {
  // The room is checked before the object, so without a room a missing object goes unreported and
  // the answer is simply null.
  if (g_CurrentRoom == nullptr || !ObjectToCreateExists(object)) return nullptr;
  CInstance* instance = g_CurrentRoom->AddInstanceAtDepth(x, y, depth, object);
  RunCreation(instance, owner);
  return instance;
}

CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layer_id,
                                KKObjectBase* owner) {
  // Here the object is checked first, so a missing object is an error even without a room. Without
  // a room the layer lookup is skipped, and the call ends as it does for an unknown layer id.
  if (!ObjectToCreateExists(object)) return nullptr;
  CLayer* layer =
      g_CurrentRoom != nullptr ? LayerManager_GetLayerById(g_CurrentRoom, layer_id) : nullptr;
  if (layer == nullptr) {
    DebugOutputConsole->Output("Specified layer does not exist");
    return nullptr;
  }
  return CreateOnLayer(object, x, y, layer, owner);
}

CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layer_name) {
  if (!ObjectToCreateExists(object)) return nullptr;
  CLayer* layer =
      g_CurrentRoom != nullptr ? LayerManager_GetLayerByName(g_CurrentRoom, layer_name) : nullptr;
  if (layer == nullptr) {
    VM_ReportError("instance_create_layer :: specified layer \"%s\" does not exist", layer_name);
    return nullptr;
  }
  // Layer creation by name takes no owner, so the new instance is never marked as part of a
  // sequence.
  return CreateOnLayer(object, x, y, layer);
}

CInstance* Instance_Copy(CInstance* self, bool perform_events) {
  // Only records of the instance kind are copied; any other self gives null.
  if (g_CurrentRoom == nullptr || self == nullptr || self->object_kind != OBJECT_KIND_INSTANCE) {
    return nullptr;
  }
  const int32_t id = Room_NewInstanceId();
  auto* copy = new CInstance(self->x, self->y, id, self->object_index, false);
  copy->CopyFrom(self, true);
  // The new id is written again after CopyFrom, so the copy keeps its own id whatever CopyFrom
  // brings over from self.
  copy->id = id;
  // Off any layer, so that adding it puts it on the layer it copied.
  copy->instance_flags &= ~INSTANCE_FLAG_ON_LAYER;
  g_CurrentRoom->AddExistingInstance(copy);
  // Without perform_events the copy joins the room, but no creation event runs and the create-done
  // flag is not set here.
  if (perform_events) RunCreation(copy, nullptr);
  return copy;
}

// Making, copying, changing and destroying instances for script code.
#include "runner/base/console.h"
#include "runner/foundation/builtin_args.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/runtime_error.h"
#include "runner/instances/current_room.h"
#include "runner/instances/event_dispatch.h"
#include "runner/instances/event_types.h"
#include "runner/instances/frame_state.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_commands.h"
#include "runner/instances/instance_iterator.h"
#include "runner/instances/object_table.h"
#include "runner/instances/room_ids.h"
#include "runner/rooms/layer_manager.h"

namespace {

// A sequence owner is recorded first, with the collector's write barrier for the new reference.
// Then Pre-Create and Create run, and the create-done bit is set only after both.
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

// An unknown object index is reported and gives false, so the callers make nothing.
bool ObjectToCreateExists(int32_t object) {
  if (Object_Exists(object)) return true;
  VM_ReportError("Creating instance for non-existing object: %d", object);
  return false;
}

// Needs a current room; both callers reach it only after finding a layer in g_CurrentRoom.
CInstance* CreateOnLayer(int32_t object, float x, float y, CLayer* layer,
                         KKObjectBase* owner = nullptr) {
  CInstance* instance = g_CurrentRoom->AddInstanceOnLayer(x, y, layer, object);
  RunCreation(instance, owner);
  return instance;
}

}  // namespace

// True for an object of instance kind that is neither deleted nor deactivated; null is never live.
bool Instance_IsLive(const KKObjectBase* object) {
  return object != nullptr && object->object_kind == OBJECT_KIND_INSTANCE &&
         static_cast<const CInstance*>(object)->IsActive();
}

// The room is checked before the object, so with no room an unknown object is not reported. Null
// means nothing was made.
CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth,
                                KKObjectBase* owner) {
  if (g_CurrentRoom == nullptr || !ObjectToCreateExists(object)) return nullptr;
  CInstance* instance = g_CurrentRoom->AddInstanceAtDepth(x, y, depth, object);
  RunCreation(instance, owner);
  return instance;
}

// Here the object is checked first. A missing layer or room only goes to the debug console, not to
// the runtime error report.
CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layer_id,
                                KKObjectBase* owner) {
  if (!ObjectToCreateExists(object)) return nullptr;
  CLayer* layer =
      g_CurrentRoom != nullptr ? LayerManager_GetLayerById(g_CurrentRoom, layer_id) : nullptr;
  if (layer == nullptr) {
    DebugOutputConsole->Output("Specified layer does not exist");
    return nullptr;
  }
  return CreateOnLayer(object, x, y, layer, owner);
}

// Works as the id form does, but a missing layer is reported as a runtime error that names it, and
// no sequence owner can be passed.
CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layer_name) {
  if (!ObjectToCreateExists(object)) return nullptr;
  CLayer* layer =
      g_CurrentRoom != nullptr ? LayerManager_GetLayerByName(g_CurrentRoom, layer_name) : nullptr;
  if (layer == nullptr) {
    VM_ReportError("instance_create_layer :: specified layer \"%s\" does not exist", layer_name);
    return nullptr;
  }
  return CreateOnLayer(object, x, y, layer);
}

// The copy gets a fresh id. CopyFrom takes the source's id too, so the new id is written again
// after it.
CInstance* Instance_Copy(CInstance* self, bool perform_events) {
  if (g_CurrentRoom == nullptr || self == nullptr || self->object_kind != OBJECT_KIND_INSTANCE) {
    return nullptr;
  }
  const int32_t id = Room_NewInstanceId();
  auto* copy = new CInstance(self->x, self->y, id, self->object_index, false);
  copy->CopyFrom(self, true);
  copy->id = id;
  // Off any layer, so that adding it puts it on the layer it copied.
  copy->instance_flags &= ~INSTANCE_FLAG_ON_LAYER;
  g_CurrentRoom->AddExistingInstance(copy);
  if (perform_events) RunCreation(copy, nullptr);
  return copy;
}

// The object is checked before the instance, so a bad object with a null instance reports only the
// object. Changing to the object it already is does nothing, not even the events.
void Command_InstanceChange(CInstance* instance, int32_t object, bool perform_events) {
  if (!Object_Exists(object)) {
    VM_ReportError("Asking to change into non-existing object: %d", object);
    return;
  }
  if (instance == nullptr || instance->object_kind != OBJECT_KIND_INSTANCE) {
    VM_ReportError("not an instance");
    return;
  }
  if (instance->object_index == object) return;
  // Destroy and Clean-up are skipped for an instance whose Destroy has begun, but Pre-Create and
  // Create still run after the change.
  if (perform_events && (instance->instance_flags & INSTANCE_FLAG_DESTROYING) == 0) {
    Event_Perform(instance, instance, EVENT_DESTROY, 0);
    Event_Perform(instance, instance, EVENT_CLEANUP, 0);
  }
  // Switches the class now; the move between class lists waits for the deferred step.
  instance->ChangeObject(object);
  if (perform_events) {
    Event_Perform(instance, instance, EVENT_PRE_CREATE, 0);
    Event_Perform(instance, instance, EVENT_CREATE, 0);
  }
}

// Deleted and deactivated matches are skipped. With run_events, Destroy guards itself against a
// second run. Without it, only Clean-up runs, and the instance is marked deleted and counted for
// the purge directly, with no DESTROYING bit.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool run_events) {
  InstanceIterator iterator;
  iterator.Init(target, self, other);
  for (CInstance* i; (i = iterator.Current()) != nullptr; iterator.Advance()) {
    if (!Instance_IsLive(i)) continue;
    if (run_events) {
      i->Destroy();
      continue;
    }
    Event_Perform(i, i, EVENT_CLEANUP, 0);
    i->instance_flags |= INSTANCE_FLAG_DELETED;
    ++g_InstancesDestroyedSincePurge;
  }
}

void VSL_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // Argument 0 is the target (default -1) and argument 1 is whether events run (default true).
  const bool run_events = argc >= 2 ? Arg_GetBool(args, 1) : true;
  const int32_t target = argc >= 1 ? Arg_GetInt32(args, 0) : -1;
  Instance_DestroyTarget(self, other, target, run_events);
}

// Destroying an instance: its events run, and the room's next purge takes
// it out; and the commands that destroy instances by target or change an
// instance's object for script code.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/object_table.h"

// Runs the Destroy and then the Clean-up event, then marks the instance deleted and counts it for
// the next purge; it stays linked in its list until that purge.
void CInstance::Destroy() {
  if (object_kind != OBJECT_KIND_INSTANCE) {
    VM_ReportError("not an instance");
    return;
  }
  // The flag is set before the events run, so a Destroy event that destroys its own instance again
  // returns here rather than running both events twice.
  if ((instance_flags & INSTANCE_FLAG_DESTROYING) != 0) return;
  instance_flags |= INSTANCE_FLAG_DESTROYING;
  Event_Perform(this, this, EVENT_DESTROY, 0);
  Event_Perform(this, this, EVENT_CLEANUP, 0);
  instance_flags |= INSTANCE_FLAG_DELETED;
  ++g_InstancesDestroyedSincePurge;
  // Only the snapshot of the list the instance sits in goes stale.
  if (IsDeactivated()) {
    Instance_MarkDeactivatedSnapshotStale();
  } else {
    Instance_MarkActiveSnapshotStale();
  }
}

void Command_InstanceChange(CInstance* instance, int32_t object, bool perform_events) {
  if (!Object_Exists(object)) {
    VM_ReportError("Asking to change into non-existing object: %d", object);
    return;
  }
  if (instance == nullptr || instance->object_kind != OBJECT_KIND_INSTANCE) {
    VM_ReportError("not an instance");
    return;
  }
  // Changing into the object it already has runs no events at all.
  if (instance->object_index == object) return;
  // An instance already being destroyed skips Destroy and Clean-up here, yet still gets Pre-create
  // and Create after the change.
  if (perform_events && (instance->instance_flags & INSTANCE_FLAG_DESTROYING) == 0) {
    Event_Perform(instance, instance, EVENT_DESTROY, 0);
    Event_Perform(instance, instance, EVENT_CLEANUP, 0);
  }
  instance->ChangeObject(object);
  if (perform_events) {
    Event_Perform(instance, instance, EVENT_PRE_CREATE, 0);
    Event_Perform(instance, instance, EVENT_CREATE, 0);
  }
}

void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool run_events) {
  InstanceIterator iterator;
  iterator.Init(target, self, other);
  for (CInstance* i; (i = iterator.Current()) != nullptr; iterator.Advance()) {
    // Deleted or deactivated instances are skipped, so a second destroy of the same target runs no
    // events.
    if (!Instance_IsLive(i)) continue;
    if (run_events) {
      i->Destroy();
      continue;
    }
    // This path never sets the destroying flag, unlike Destroy.
    Event_Perform(i, i, EVENT_CLEANUP, 0);
    i->instance_flags |= INSTANCE_FLAG_DELETED;
    ++g_InstancesDestroyedSincePurge;
  }
}

void VSL_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // With no arguments the target is -1 (self) and events run; argument 1 is read only when two or
  // more are given.
  const bool run_events = argc >= 2 ? Arg_GetBool(args, 1) : true;
  const int32_t target = argc >= 1 ? Arg_GetInt32(args, 0) : -1;
  Instance_DestroyTarget(self, other, target, run_events);
}

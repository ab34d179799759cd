// Destroying an instance: its events run, and the room's next purge takes
// it out.
#include "runner/foundation/runtime_error.h"
#include "runner/instances/event_dispatch.h"
#include "runner/instances/event_types.h"
#include "runner/instances/frame_state.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_snapshots.h"

// Called on something that is not an instance, it reports and changes nothing. DESTROYING is set
// before the events, so a Destroy reached again from inside them returns at once.
void CInstance::Destroy() {
  if (object_kind != OBJECT_KIND_INSTANCE) {
    VM_ReportError("not an instance");
    return;
  }
  if ((instance_flags & INSTANCE_FLAG_DESTROYING) != 0) return;
  instance_flags |= INSTANCE_FLAG_DESTROYING;
  Event_Perform(this, this, EVENT_DESTROY, 0);
  Event_Perform(this, this, EVENT_CLEANUP, 0);
  instance_flags |= INSTANCE_FLAG_DELETED;
  ++g_InstancesDestroyedSincePurge;
  if (IsDeactivated()) {
    Instance_MarkDeactivatedSnapshotStale();
  } else {
    Instance_MarkActiveSnapshotStale();
  }
}

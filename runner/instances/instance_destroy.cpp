// Destroying an instance: its events run, and the room's next purge takes
// it out.
#include "runner/instances/event_dispatch.h"
#include "runner/instances/event_types.h"
#include "runner/instances/instance.h"
#include "runner/rooms/frame_state.h"

void CInstance::Destroy() {
  if ((instance_flags & INSTANCE_FLAG_DESTROYING) != 0) return;
  instance_flags |= INSTANCE_FLAG_DESTROYING;
  Event_Perform(this, this, EVENT_DESTROY, 0);
  Event_Perform(this, this, EVENT_CLEANUP, 0);
  instance_flags |= INSTANCE_FLAG_DELETED;
  ++g_InstancesDestroyedSincePurge;
}

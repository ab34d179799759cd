// The two snapshots the whole-room (de)activation builtins walk: the live
// instances of the current room, and its deactivated ones. A snapshot is
// rebuilt only when asked for while stale, or when asked for with an action
// to run on each instance as it is taken. It holds plain pointers, so every
// change that could leave one pointing at a removed instance marks both
// stale: a deactivated flag that changes, a destruction, an instance that
// leaves the room's lists, the room's end.
#pragma once

#include <cstdint>

class CInstance;

struct InstanceSnapshot {
  CInstance** items;
  int32_t count;
};

using InstanceSnapshotAction = void (*)(CInstance* instance);

// Every instance neither deleted nor deactivated; while activation changes
// are pending the deactivated list is walked too, since instances
// re-activated this step are still there.
InstanceSnapshot Instance_GetActiveSnapshot(InstanceSnapshotAction action);
// Every instance deactivated and not deleted; the active list is walked too
// while activation changes are pending.
InstanceSnapshot Instance_GetDeactivatedSnapshot(InstanceSnapshotAction action);

void Instance_MarkActiveSnapshotStale();
void Instance_MarkDeactivatedSnapshotStale();
void Instance_MarkSnapshotsStale();

// Both emptied and stale, their storage released.
void InstanceSnapshots_Reset();

// The active and deactivated snapshots of the current room.
#include "runner/world/instances/instance_snapshots.h"

#include "runner/base/memory_manager.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"

namespace {

// An instance is taken when its deleted and deactivated bits together equal the wanted value. That
// value is 0 for active and the deactivated bit alone for deactivated, so deleted instances match
// neither.
constexpr uint32_t kLiveMask = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED;

struct Snapshot {
  CInstance** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  bool stale = true;
};

Snapshot g_active;
Snapshot g_deactivated;

void Append(Snapshot* s, CInstance* instance) {
  if (s->count == s->capacity) {
    // Capacity grows 32, 64, 128 and so on. Storage is kept across rebuilds, since only count is
    // reset, and is freed by InstanceSnapshots_Reset.
    const int32_t capacity = s->capacity == 0 ? 32 : s->capacity * 2;
    s->items = static_cast<CInstance**>(MM_ReAlloc(s->items, size_t(capacity) * sizeof(CInstance*)));
    s->capacity = capacity;
  }
  s->items[s->count++] = instance;
}

void Take(Snapshot* s, const RoomInstanceList& list, uint32_t wanted,
          InstanceSnapshotAction action) {
  for (CInstance* i = list.head; i != nullptr; i = i->room_next) {
    if ((i->instance_flags & kLiveMask) != wanted) continue;
    if (action != nullptr) action(i);
    Append(s, i);
  }
}

InstanceSnapshot Get(Snapshot* s, bool active, InstanceSnapshotAction action) {
  // An action forces a rebuild even when the snapshot is fresh, because the action has to run on
  // each instance as it is taken.
  if (s->stale || action != nullptr) {
    s->count = 0;
    s->stale = false;
    if (const InstanceRoom* room = g_CurrentRoom.instance_room()) {
      const uint32_t wanted = active ? 0 : INSTANCE_FLAG_DEACTIVATED;
      const RoomInstanceList& own = active ? room->active : room->deactivated;
      const RoomInstanceList& other = active ? room->deactivated : room->active;
      Take(s, own, wanted, action);
      // The other list is walked only while activation changes are pending; the flag test keeps
      // only instances whose flags already say the wanted state.
      if (g_DeferredInstanceLists.activation_changes.count > 0) Take(s, other, wanted, action);
    }
  }
  // The items pointer stays valid until a rebuild grows the storage, or until a reset.
  return InstanceSnapshot{s->items, s->count};
}

}  // namespace

InstanceSnapshot Instance_GetActiveSnapshot(InstanceSnapshotAction action) {
  return Get(&g_active, true, action);
}

InstanceSnapshot Instance_GetDeactivatedSnapshot(InstanceSnapshotAction action) {
  return Get(&g_deactivated, false, action);
}

void Instance_MarkActiveSnapshotStale() { g_active.stale = true; }

void Instance_MarkDeactivatedSnapshotStale() { g_deactivated.stale = true; }

void Instance_MarkSnapshotsStale() {
  g_active.stale = true;
  g_deactivated.stale = true;
}

void InstanceSnapshots_Reset() {
  MM_Free(g_active.items);
  MM_Free(g_deactivated.items);
  // The default Snapshot is stale, so the next Get rebuilds.
  g_active = Snapshot{};
  g_deactivated = Snapshot{};
}

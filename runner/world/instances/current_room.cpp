// The current room and the deferred-instance lists of the main loop.
#include "runner/world/instances/current_room.h"

#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/world/instances/instance.h"

// The running room. Rooms and instances read it through two different pointer types.
CurrentRoomPointer g_CurrentRoom;
int32_t g_CurrentRoomIndex = -1;
DeferredInstanceLists g_DeferredInstanceLists;

namespace {

// Capacity of an empty list's first array. After that, DeferredInstanceList_Append doubles it: 32,
// 64, 128 and so on.
constexpr int32_t kInitialCapacity = 32;

// Both bits that mark an instance as listed in object_changes or depth_changes. Clear and
// RemoveFromPendingLists always drop them together.
constexpr uint32_t kPendingFlags =
    INSTANCE_FLAG_OBJECT_CHANGE_PENDING | INSTANCE_FLAG_DEPTH_CHANGE_PENDING;

// Compacts the list in place, dropping every entry equal to instance and keeping the others in
// order. For example, [a, b, a, c] without a becomes [b, c] with count 2. The array and the
// capacity stay as they are.
void RemoveFrom(DeferredInstanceList* list, CInstance* instance) {
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] != instance) list->items[kept++] = list->items[i];
  }
  list->count = kept;
}

}  // namespace

void DeferredInstanceList_Append(DeferredInstanceList* list, CInstance* instance) {
  // Grows only when full. The byte size is computed in 64 bits, so capacity times pointer size
  // cannot overflow int32.
  if (list->count == list->capacity) {
    list->capacity = list->capacity > 0 ? list->capacity * 2 : kInitialCapacity;
    list->items = static_cast<CInstance**>(
        MM_ReAlloc(list->items, uint64_t(list->capacity) * sizeof(CInstance*)));
  }
  list->items[list->count++] = instance;
}

void DeferredInstanceList_AppendObjectChange(CInstance* instance) {
  // The pending bit, not a search of the list, detects a duplicate. It stays set until Clear or
  // RemoveFromPendingLists.
  if ((instance->instance_flags & INSTANCE_FLAG_OBJECT_CHANGE_PENDING) != 0) return;
  instance->instance_flags |= INSTANCE_FLAG_OBJECT_CHANGE_PENDING;
  DeferredInstanceList_Append(&g_DeferredInstanceLists.object_changes, instance);
}

void DeferredInstanceList_AppendDepthChange(CInstance* instance) {
  if ((instance->instance_flags & INSTANCE_FLAG_DEPTH_CHANGE_PENDING) != 0) return;
  instance->instance_flags |= INSTANCE_FLAG_DEPTH_CHANGE_PENDING;
  DeferredInstanceList_Append(&g_DeferredInstanceLists.depth_changes, instance);
}

void DeferredInstanceLists_Clear() {
  DeferredInstanceLists& lists = g_DeferredInstanceLists;
  for (DeferredInstanceList* list : {&lists.object_changes, &lists.depth_changes}) {
    // Bits are cleared through the listed instances, so this has to run before count is reset.
    for (int32_t i = 0; i < list->count; ++i) list->items[i]->instance_flags &= ~kPendingFlags;
    list->count = 0;
  }
  // activation_changes has no pending bit, so only its count is reset.
  lists.activation_changes.count = 0;
}

void RemoveFromPendingLists(CInstance* instance) {
  DeferredInstanceLists& lists = g_DeferredInstanceLists;
  if (lists.activation_changes.count != 0) {
    RemoveFrom(&lists.activation_changes, instance);
    InstanceRoom* room = g_CurrentRoom.instance_room();
    if (room != nullptr) room->UnlinkFromLists(instance);
  }
  const uint32_t flags = instance->instance_flags;
  // The bits tell which lists can hold the instance, so the other lists need no scan.
  if ((flags & INSTANCE_FLAG_DEPTH_CHANGE_PENDING) != 0) RemoveFrom(&lists.depth_changes, instance);
  if ((flags & INSTANCE_FLAG_OBJECT_CHANGE_PENDING) != 0) {
    RemoveFrom(&lists.object_changes, instance);
  }
  instance->instance_flags &= ~kPendingFlags;
}

// The current room and the deferred-instance lists of the main loop.
#include "runner/instances/current_room.h"

#include "runner/base/memory_manager.h"

// Null until a room is entered; RemoveFromPendingLists checks it before asking the room to unlink
// an instance.
CRoom* g_CurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
DeferredInstanceLists g_DeferredInstanceLists;

namespace {

constexpr int32_t kInitialCapacity = 32;

// Compacts in place and keeps the order of the others: A,X,B,X with X removed leaves A,B and a
// count of 2, while the array and capacity stay.
void RemoveFrom(DeferredInstanceList* list, CInstance* instance) {
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] != instance) list->items[kept++] = list->items[i];
  }
  list->count = kept;
}

}  // namespace

void DeferredInstanceList_Append(DeferredInstanceList* list, CInstance* instance) {
  if (list->count == list->capacity) {
    // An empty list starts at 32 slots, then doubles each time it fills: 32, 64, 128.
    list->capacity = list->capacity > 0 ? list->capacity * 2 : kInitialCapacity;
    list->items = static_cast<CInstance**>(
        MM_ReAlloc(list->items, uint64_t(list->capacity) * sizeof(CInstance*)));
  }
  list->items[list->count++] = instance;
}

bool DeferredInstanceList_Contains(const DeferredInstanceList* list, const CInstance* instance) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] == instance) return true;
  }
  return false;
}

// Only the counts are reset, so the arrays are reused and later appends allocate only once the old
// capacity is passed.
void DeferredInstanceLists_Clear() {
  g_DeferredInstanceLists.object_changes.count = 0;
  g_DeferredInstanceLists.activation_changes.count = 0;
  g_DeferredInstanceLists.depth_changes.count = 0;
}

void RemoveFromPendingLists(CInstance* instance) {
  DeferredInstanceLists& lists = g_DeferredInstanceLists;
  // The room unlink happens only while some activation change is pending and a room exists.
  if (lists.activation_changes.count != 0) {
    RemoveFrom(&lists.activation_changes, instance);
    if (g_CurrentRoom != nullptr) g_CurrentRoom->UnlinkFromLists(instance);
  }
  RemoveFrom(&lists.depth_changes, instance);
  RemoveFrom(&lists.object_changes, instance);
}

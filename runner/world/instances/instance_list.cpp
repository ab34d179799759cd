// The operations of the room's instance lists.
#include "runner/world/instances/instance_list.h"

#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_snapshots.h"

namespace {

// The list an instance is linked into follows its in-deactivated-list flag,
// not its deactivated flag, which changes before the instance moves.
RoomInstanceList* ListHolding(InstanceRoom* room, const CInstance* instance) {
  return (instance->instance_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0 ? &room->deactivated
                                                                            : &room->active;
}

}  // namespace

void InstanceList_Append(RoomInstanceList* list, CInstance* instance) {
  instance->room_next = nullptr;
  instance->room_previous = list->tail;
  (list->tail != nullptr ? list->tail->room_next : list->head) = instance;
  list->tail = instance;
  ++list->count;
}

void InstanceDepthList_Insert(RoomInstanceList* list, CInstance* instance) {
  ++list->count;
  CInstance* after = list->tail;
  while (after != nullptr && !(after->list_depth <= instance->depth)) after = after->room_previous;
  instance->room_previous = after;
  if (after != nullptr) {
    instance->room_next = after->room_next;
    after->room_next = instance;
  } else {
    instance->room_next = list->head;
    list->head = instance;
  }
  (instance->room_next != nullptr ? instance->room_next->room_previous : list->tail) = instance;
  instance->list_depth = instance->depth;
}

bool InstanceList_Unlink(RoomInstanceList* list, CInstance* instance) {
  if (list->head != instance && instance->room_previous == nullptr) return false;
  (instance->room_previous != nullptr ? instance->room_previous->room_next : list->head) =
      instance->room_next;
  (instance->room_next != nullptr ? instance->room_next->room_previous : list->tail) =
      instance->room_previous;
  instance->room_next = nullptr;
  instance->room_previous = nullptr;
  --list->count;
  // The snapshots must never hand out an instance the collector may free.
  Instance_MarkSnapshotsStale();
  return true;
}

void InstanceRoom::UnlinkFromLists(CInstance* instance) {
  InstanceList_Unlink(ListHolding(this, instance), instance);
}

// The instance iterator. Stages: -2 the room's active list, -1 a single
// instance, 0 the target class's all-instances list, 1 the pending
// object-change list, 2 the pending activation list, 3 done.
#include "runner/world/instances/instance_iterator.h"

#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"

namespace {

constexpr int32_t kStageRoom = -2;
constexpr int32_t kStageSingle = -1;
constexpr int32_t kStageClass = 0;
constexpr int32_t kStageObjectChanges = 1;
constexpr int32_t kStageActivations = 2;

// How far along a class list the walk asks for instances ahead of use.
constexpr int32_t kInstancesAhead = 4;

const DeferredInstanceList* PendingList(int32_t stage) {
  return stage == kStageObjectChanges ? &g_DeferredInstanceLists.object_changes
                                      : &g_DeferredInstanceLists.activation_changes;
}

}  // namespace

void InstanceIterator::Init(int32_t t, CInstance* self, CInstance* other) {
  class_cursor = nullptr;
  room_cursor = nullptr;
  target_class = nullptr;
  single = nullptr;
  target = t;
  stage = kStageSingle;
  position = 0;
  if (t == TARGET_SELF) {
    single = self;
  } else if (t == TARGET_OTHER) {
    single = other;
  } else if (t == TARGET_ALL) {
    if (g_CurrentRoom != nullptr) {
      room_cursor = g_CurrentRoom.instance_room()->active.head;
      stage = kStageRoom;
    }
  } else if (t == TARGET_GLOBAL) {
    single = JS_AsSelf(g_JSGlobalObject);
  } else if (t >= TARGET_INSTANCE_ID_BASE) {
    single = Instance_FindByID(t);
  } else {
    stage = kStageClass;
    target_class = Object_FindByIndex(t);
    if (target_class != nullptr) {
      class_cursor = target_class->all_instances.head;
      if (class_cursor == nullptr || class_cursor->instance == nullptr) stage = kStageObjectChanges;
    }
  }
}

CInstance* InstanceIterator::Current() {
  switch (stage) {
    case kStageRoom:
      return room_cursor;
    case kStageSingle:
      return single;
    case kStageClass:
      return class_cursor != nullptr ? class_cursor->instance : nullptr;
    default:
      break;
  }
  // The pending lists match the exact object index, not descendants.
  while (stage == kStageObjectChanges || stage == kStageActivations) {
    const DeferredInstanceList* list = PendingList(stage);
    for (; position < list->count; ++position) {
      CInstance* instance = list->items[position];
      if (instance->object_index == target) return instance;
    }
    position = 0;
    ++stage;
  }
  return nullptr;
}

void InstanceIterator::Advance() {
  switch (stage) {
    case kStageRoom:
      if (room_cursor != nullptr) room_cursor = room_cursor->room_next;
      break;
    case kStageSingle:
      single = nullptr;
      break;
    case kStageClass:
      if (class_cursor != nullptr) class_cursor = class_cursor->next;
      if (class_cursor == nullptr || class_cursor->instance == nullptr) {
        stage = kStageObjectChanges;
        position = 0;
      } else {
        // In a large room the instances lie scattered: the kind and flags of
        // the instance a few steps on are asked for now, found through the
        // nodes between (a list's nodes lie together, so the walk to them
        // mostly hits the cache), and the node past it too.
        const ObjectInstanceNode* ahead = class_cursor;
        for (int32_t n = 0; n < kInstancesAhead && ahead->next != nullptr; ++n) ahead = ahead->next;
        __builtin_prefetch(ahead->next);
        if (const CInstance* next = ahead->instance) {
          __builtin_prefetch(&next->object_kind);
          __builtin_prefetch(&next->instance_flags);
        }
      }
      break;
    case kStageObjectChanges:
    case kStageActivations:
      if (position < PendingList(stage)->count) {
        ++position;
      } else {
        position = 0;
        ++stage;
      }
      break;
    default:
      break;
  }
}

CInstance* Instance_FindFirst(CInstance* self, CInstance* other, int32_t target) {
  InstanceIterator iterator;
  iterator.Init(target, self, other);
  return iterator.Current();
}

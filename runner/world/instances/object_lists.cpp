// Building the per-event object lists and the collision pairs from the
// finished event maps.
#include "runner/world/instances/object_lists.h"

#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/data/game_header.h"
#include "runner/world/instances/object_table.h"

// Indexed by [event type][event number]; a rebuild resets counts but keeps each array, so it
// reallocates only when a list outgrows the capacity it already had.
EventObjectList g_EventObjectLists[EVENT_TYPE_COUNT][EVENT_LIST_NUMBERS];
CollisionPairList g_CollisionPairList;

namespace {

// Each list and the pair array grows 5 slots at a time, so capacities run 0, 5, 10, 15 as entries
// arrive.
constexpr int32_t kGrowth = 5;
constexpr uint64_t kCollisionPairsFeature = uint64_t(1) << 57;

// Resets the counts of all 256 numbers of the type without freeing anything, so the next Fill
// appends from slot 0 into the old arrays.
void ClearCounts(int32_t type) {
  for (EventObjectList& list : g_EventObjectLists[type]) list.count = 0;
}

// Fill visits object indices upward, so appending keeps each list in ascending index order.
void Append(EventObjectList* list, int32_t object_index) {
  if (list->count == list->capacity) {
    list->capacity += kGrowth;
    list->objects = static_cast<int32_t*>(
        MM_ReAlloc(list->objects, uint64_t(list->capacity) * sizeof(int32_t)));
  }
  list->objects[list->count++] = object_index;
}

// Gaps in the object indices return null and are skipped; HasEvent decides membership, so
// inherited handlers count once parents are linked.
void Fill(int32_t type, int32_t number) {
  const int32_t object_count = Object_Count();
  for (int32_t i = 0; i < object_count; ++i) {
    const CObjectClass* object = Object_FindByIndex(i);
    if (object != nullptr && object->HasEvent(type, number)) {
      Append(&g_EventObjectLists[type][number], i);
    }
  }
}

// A linear scan for the exact (a, b) order given, so listing is quadratic in the number of pairs.
bool PairListed(int32_t a, int32_t b) {
  for (int32_t i = 0; i < g_CollisionPairList.count; ++i) {
    const CollisionPair& p = g_CollisionPairList.pairs[i];
    if (p.index_a == a && p.index_b == b) return true;
  }
  return false;
}

void AddPair(int32_t a, int32_t b, CObjectClass* object_a, CObjectClass* object_b) {
  CollisionPairList& list = g_CollisionPairList;
  if (list.count == list.capacity) {
    list.capacity += kGrowth;
    list.pairs = static_cast<CollisionPair*>(
        MM_ReAlloc(list.pairs, uint64_t(list.capacity) * sizeof(CollisionPair)));
  }
  // Every new pair starts with active set to 1.
  list.pairs[list.count++] = CollisionPair{a, b, object_a, object_b, 1};
}

bool AnyClassUsesPhysics(int32_t object_count) {
  for (int32_t i = 0; i < object_count; ++i) {
    const CObjectClass* object = Object_FindByIndex(i);
    if (object != nullptr && object->uses_physics) return true;
  }
  return false;
}

}  // namespace

// last_number is inclusive: 12 builds the 13 lists for numbers 0 to 12.
void ObjectLists_BuildType(int32_t type, int32_t last_number) {
  ClearCounts(type);
  for (int32_t number = 0; number <= last_number; ++number) Fill(type, number);
}

// Create, destroy and pre-create fill only number 0; collision gets its counts cleared but no
// lists, and is handled by the pairs step at the end.
void ObjectLists_Rebuild() {
  ClearCounts(EVENT_CREATE);
  Fill(EVENT_CREATE, 0);
  ClearCounts(EVENT_DESTROY);
  Fill(EVENT_DESTROY, 0);
  ObjectLists_BuildType(EVENT_ALARM, 12);
  ObjectLists_BuildType(EVENT_STEP, 16);
  ClearCounts(EVENT_COLLISION);
  // 128 inclusive gives 129 lists per type, well inside the 256 numbers.
  for (int32_t type : {5, 6, 7}) ObjectLists_BuildType(type, 128);
  ObjectLists_BuildType(EVENT_DRAW, 77);
  for (int32_t type : {9, 10, 13}) ObjectLists_BuildType(type, 128);
  ClearCounts(EVENT_PRE_CREATE);
  Fill(EVENT_PRE_CREATE, 0);
  ObjectLists_BuildCollisionPairs();
}

void ObjectLists_BuildCollisionPairs() {
  g_CollisionPairList.count = 0;
  const int32_t object_count = Object_Count();
  // Decided once for the whole table: if any class uses physics or bit 57 is set, every collision
  // pair is listed.
  const bool listed = AnyClassUsesPhysics(object_count) ||
                      (g_GameHeader.feature_mask & kCollisionPairsFeature) != 0;
  for (int32_t a = 0; a < object_count; ++a) {
    CObjectClass* object_a = Object_FindByIndex(a);
    if (object_a == nullptr) continue;
    // The event number of a collision handler is the target's object index, so b runs over every
    // index.
    for (int32_t b = 0; b < object_count; ++b) {
      if (!object_a->HasEvent(EVENT_COLLISION, b)) continue;
      CObjectClass* object_b = Object_FindByIndex(b);
      // A collision event must name an existing class.
      if (object_b == nullptr) continue;
      // Both classes are flagged even when no pairs are listed.
      object_a->flags |= OBJECT_CLASS_IN_COLLISIONS;
      object_b->flags |= OBJECT_CLASS_IN_COLLISIONS;
      // With listing on, if class 2 collides with 5 and class 5 with 2, the visit at a = 5 finds
      // (2, 5) already listed and adds nothing.
      if (!listed || PairListed(a < b ? a : b, a < b ? b : a)) continue;
      AddPair(a, b, object_a, object_b);
    }
  }
}

void ObjectLists_Free() {
  for (auto& type : g_EventObjectLists) {
    for (EventObjectList& list : type) {
      // A capacity above 0 means Append allocated the array.
      if (list.capacity > 0) MM_Free(list.objects);
      list = EventObjectList{};
    }
  }
  MM_Free(g_CollisionPairList.pairs);
  g_CollisionPairList = CollisionPairList{};
}

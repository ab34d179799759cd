// The room's two instance lists and the operations over them. A room never
// frees an instance: it hands it to the collector by taking it out of the
// roots.
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/layer_index.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

void Instance_KeepClassInTreeForAncestors(const CInstance* instance) {
  CObjectClass* object = instance->object_class;
  if (object == nullptr || (object->flags & OBJECT_CLASS_IN_COLLISIONS) != 0) return;
  for (const CObjectClass* a = object->parent; a != nullptr; a = a->parent) {
    if ((a->flags & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) != 0) {
      object->flags |= OBJECT_CLASS_KEPT_IN_TREE;
      return;
    }
  }
}

CInstance* CRoom::AddInstanceAtDepth(float x, float y, int32_t depth, int32_t object_index) {
  auto* instance = new CInstance(x, y, Room_NewInstanceId(), object_index, true);
  instance->depth = float(depth);
  AddExistingInstance(instance);
  if (physics_world != nullptr) g_PhysicsServices.create_body(instance, this);
  return instance;
}

CInstance* CRoom::AddInstanceOnLayer(float x, float y, CLayer* layer, int32_t object_index) {
  if (layer == nullptr) return nullptr;
  auto* instance = new CInstance(x, y, Room_NewInstanceId(), object_index, true);
  instance->depth = float(layer->depth);
  GC_AddGlobalRoot(instance);
  InstanceDepthList_Insert(&active, instance);
  InstanceTable_Insert(instance);
  LayerManager_AddInstanceToLayer(this, layer, instance);
  Instance_KeepClassInTreeForAncestors(instance);
  CollisionTree_RegisterInstance(instance);
  if (physics_world != nullptr) g_PhysicsServices.create_body(instance, this);
  return instance;
}

void CRoom::AddExistingInstance(CInstance* instance) {
  GC_AddGlobalRoot(instance);
  InstanceDepthList_Insert(&active, instance);
  InstanceTable_Insert(instance);
  LayerManager_AddInstance(this, instance);
  Instance_KeepClassInTreeForAncestors(instance);
  CollisionTree_RegisterInstance(instance);
}

void CRoom::RemoveInstance(CInstance* instance, bool remove_from_collector) {
  LayerManager_RemoveInstance(this, instance);
  InstanceTable_Leave(instance);
  instance->Detach();
  if (remove_from_collector) GCContainer_RemoveObject(instance);
  UnlinkFromLists(instance);
}

void CRoom::RemoveInstanceKeepObject(CInstance* instance) {
  CObjectClass* object = instance->object_class;
  RemoveInstance(instance, false);
  instance->object_class = object;
}

void CRoom::UnlinkInstance(CInstance* instance) {
  GCContainer_RemoveObject(instance);
  UnlinkFromLists(instance);
}

namespace {

// The collector's root set and the id table keep their size while a room
// takes instances out, and shrink once afterwards; the instances leave the
// root set together at the end.
struct HeldRootSet {
  HeldRootSet() {
    GCContainer_BeginRemovals();
    InstanceTable_BeginRemovals();
  }
  ~HeldRootSet() {
    InstanceTable_EndRemovals();
    GCContainer_EndRemovals();
  }
  HeldRootSet(const HeldRootSet&) = delete;
  HeldRootSet& operator=(const HeldRootSet&) = delete;
};

// The instances a room takes out of its lists leave the id table together:
// nothing between looks an instance up by its id.
struct LeavingTogether {
  LeavingTogether() { InstanceTable_BeginLeaving(); }
  ~LeavingTogether() { InstanceTable_EndLeaving(); }
  LeavingTogether(const LeavingTogether&) = delete;
  LeavingTogether& operator=(const LeavingTogether&) = delete;
};

// A room's end takes out whole lists, which from this size on no longer
// fit the caches. Instances made one after another lie mostly in address
// order, a cell or two apart, so the room link that far ahead of the walk
// is asked for, with what a removal touches of the instance this many
// places ahead.
constexpr int32_t kDestroyFetchFrom = 4096;
constexpr int32_t kDestroyFetchAhead = 8;
constexpr uintptr_t kDestroyWalkAheadBytes = 16384;

// Only the parts of the instance a removal reads and writes: its lists and
// queues, flags, id and classes, and its first class node, which leads to
// the others. Asking for every line of it would take the memory bandwidth
// the walk waits on.
void FetchRemovedParts(const CInstance* i) {
  __builtin_prefetch(&i->old_class, 1);
  __builtin_prefetch(&i->bbox_queue_link, 1);
  __builtin_prefetch(&i->room_next, 1);
  __builtin_prefetch(&i->instance_flags, 1);
  __builtin_prefetch(&i->check_queue_link, 1);
  __builtin_prefetch(&i->class_nodes, 1);
}

// What the parts asked for lead to, asked for this many places ahead: the
// id-table entry of the id and the first class node. The next instance's
// second class node follows from its first, asked for two places before.
constexpr int32_t kDestroyLeadsAhead = 3;

void FetchLeads(const CInstance* near, const CInstance* next) {
  InstanceTable_PrefetchEntry(near->id);
  if (near->class_nodes != nullptr) __builtin_prefetch(near->class_nodes, 1);
  if (next != nullptr && next->class_nodes != nullptr) {
    if (const ObjectInstanceNode* second = next->class_nodes->next_of_instance) {
      __builtin_prefetch(second, 1);
    }
  }
}

CInstance* Ahead(CInstance* i, int32_t count) {
  for (; count > 0 && i != nullptr; --count) i = i->room_next;
  return i;
}

void DestroyAll(CRoom* room, RoomInstanceList* list) {
  HeldRootSet held;
  LeavingTogether leaving;
  const bool fetch = list->count >= kDestroyFetchFrom;
  CInstance* ahead = fetch ? Ahead(list->head, kDestroyFetchAhead) : nullptr;
  CInstance* near = fetch ? Ahead(list->head, kDestroyLeadsAhead) : nullptr;
  for (CInstance *i = list->head, *next; i != nullptr; i = next) {
    next = i->room_next;
    if (ahead != nullptr) {
      const auto at = reinterpret_cast<uintptr_t>(&ahead->room_next);
      __builtin_prefetch(reinterpret_cast<const void*>(at + kDestroyWalkAheadBytes));
      FetchRemovedParts(ahead);
      ahead = ahead->room_next;
    }
    if (near != nullptr) {
      FetchLeads(near, next);
      near = near->room_next;
    }
    LayerManager_RemoveInstance(room, i);
    // Its node found here, the look-up's wait overlaps the walk's own.
    InstanceTable_LeaveFound(i);
    i->Detach();
    GCContainer_RemoveObject(i);
    InstanceList_Unlink(list, i);
  }
}

}  // namespace

void CRoom::DestroyActiveInstances() { DestroyAll(this, &active); }

void CRoom::DestroyDeactivatedInstances() { DestroyAll(this, &deactivated); }

void CRoom::DestroyAllInstances() {
  HeldRootSet held;
  LeavingTogether leaving;
  DestroyAll(this, &active);
  DestroyAll(this, &deactivated);
}

void CRoom::ApplyActivationChanges() {
  for (CInstance *i = deactivated.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    if (i->IsDeactivated()) continue;
    InstanceList_Unlink(&deactivated, i);
    InstanceDepthList_Insert(&active, i);
    i->instance_flags &= ~INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    if (i->object_class != nullptr) i->object_class->AddInstance(i);
    LayerManager_ReorderInstanceElement(this, i);
  }
  // Until an instance is deactivated none in the active list is.
  if ((g_InstanceFlagsHeld & INSTANCE_FLAG_DEACTIVATED) == 0) return;
  for (CInstance *i = active.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    if (!i->IsDeactivated()) continue;
    InstanceList_Unlink(&active, i);
    InstanceList_Append(&deactivated, i);
    if (i->object_class != nullptr) i->object_class->RemoveInstance(i);
    i->instance_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    LayerManager_ReorderInstanceElement(this, i);
  }
}

// Past this many destructions the collision tree is dropped and built
// again once rather than losing its entries one by one.
constexpr int32_t kRebuildTreeAfter = 250;

namespace {

// The deleted instances of the active list in list order, kept between
// purges so that a purge allocates nothing once it has grown.
std::vector<CInstance*> g_deleted;

// A room this large no longer fits the caches: each removal would wait on
// memory at every step.
constexpr int32_t kFetchAheadFrom = 4096;

// A removal waits on the instance, then on the map entries its id and
// address lead to, then on the records those entries name, then on what
// the record leads to: the element map's entry of its id and the next
// element, whose link the removal rewrites. Each is asked for this many
// removals ahead, the instance first. The instance's layer element always
// pays: the removals skip the elements of the instances kept, which the
// processor's own prefetch does not follow. The list nodes only pay when
// the instances lie scattered (made in an order unlike their addresses).
// The id table is left alone: its removals run after the purge's.
constexpr size_t kFetchInstanceAhead = 12;
constexpr size_t kFetchEntriesAhead = 8;
constexpr size_t kFetchRecordsAhead = 4;
constexpr size_t kFetchLinksAhead = 2;

// The elements asked for at kFetchRecordsAhead, by their removal's index,
// so that the fetch of what they lead to need not look them up again.
constexpr size_t kElementRing = 4;
static_assert(kFetchRecordsAhead - kFetchLinksAhead < kElementRing);
CLayerInstanceElement* g_elements_ahead[kElementRing];

// The gathering walk waits on each instance before it learns the next.
// Instances made one after another lie mostly in address order, a cell or
// two apart (the 512-byte cells instances take), so the cells lying that
// far ahead are asked for on the way.
constexpr size_t kWalkAheadBytes = 16384;
constexpr size_t kInstanceCellBytes = 512;

bool FarApart(const CInstance* a, const CInstance* b) {
  const auto distance = reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b);
  return distance + 4096 > 8192;  // more than a page either way
}

void FetchRemovalData(CRoom* room, size_t k, bool scattered) {
  const size_t count = g_deleted.size();
  if (k + kFetchInstanceAhead < count) {
    Instance_Prefetch(g_deleted[k + kFetchInstanceAhead]);
  }
  if (k + kFetchEntriesAhead < count) {
    const CInstance* i = g_deleted[k + kFetchEntriesAhead];
    room->instance_element_map.Prefetch(i->id);
  }
  if (k + kFetchRecordsAhead < count) {
    const CInstance* i = g_deleted[k + kFetchRecordsAhead];
    CLayerInstanceElement* element = LayerIndex_InstanceElement(room, i->id);
    g_elements_ahead[(k + kFetchRecordsAhead) % kElementRing] = element;
    __builtin_prefetch(element, 1);
    if (scattered) {
      if (i->listed_class != nullptr) i->listed_class->PrefetchInstanceNodes(i);
    }
  }
  if (k + kFetchLinksAhead < count && k + kFetchLinksAhead >= kFetchRecordsAhead) {
    if (const CLayerInstanceElement* e = g_elements_ahead[(k + kFetchLinksAhead) % kElementRing]) {
      room->element_map.Prefetch(e->id);
      __builtin_prefetch(e->next, 1);
    }
  }
}

// A large purge frees the instances' id-map nodes and elements one by one
// in list order, between the kept instances' ones: taken again in
// that order they scatter the next instances' records further with every
// purge. Given back together in address order, they are taken again in
// that order and stay close together. A room's end, which frees them all,
// is left as it is: sorting there cost it more than it bought the rooms
// after.
void OpenRemovalRun() {
  MemoryManager::OpenFreeRun();
  LayerManager_OpenElementRun();
}

void CloseRemovalRun() {
  LayerManager_CloseElementRun();
  MemoryManager::CloseFreeRun();
}

}  // namespace

void CRoom::PurgeDeletedInstances() {
  HeldRootSet held;
  int32_t n = g_InstancesDestroyedSincePurge;
  const bool rebuild = n > kRebuildTreeAfter;
  if (rebuild) CollisionTree_Drop();
  bool rebuilt = false;
  if (n >= 1 && active.count < kFetchAheadFrom) {
    for (CInstance *i = active.head, *next; i != nullptr; i = next) {
      next = i->room_next;
      if ((i->instance_flags & INSTANCE_FLAG_DELETED) == 0) continue;
      RemoveInstance(i, true);
      --n;
    }
  } else if (n >= 1) {
    // A removal touches nothing but the instance removed, so the deleted
    // ones are gathered as the walk finds them and removed in the same
    // order some places behind it, with their data fetched ahead: the walk
    // has just brought in each one's links and flags, and its own waits
    // overlap the removals'. The tree, when it is rebuilt, takes the kept
    // ones as the walk passes them too. The id table's removals wait for
    // the end of this branch.
    LeavingTogether leaving;
    rebuilt = rebuild && g_CurrentRoom.instance_room() == this &&
              CollisionTree_BeginListedRebuild();
    g_deleted.clear();
    size_t far_apart = 0;
    size_t removed = 0;
    auto remove_next = [&] {
      FetchRemovalData(this, removed, far_apart * 4 > g_deleted.size());
      RemoveInstance(g_deleted[removed++], true);
      --n;
    };
    OpenRemovalRun();
    for (CInstance *i = active.head, *next; i != nullptr; i = next) {
      const auto ahead = reinterpret_cast<uintptr_t>(&i->instance_flags) + kWalkAheadBytes;
      __builtin_prefetch(reinterpret_cast<const void*>(ahead));
      __builtin_prefetch(reinterpret_cast<const void*>(ahead + kInstanceCellBytes));
      // A kept instance entering the new tree has its box worked out
      // again: sprite, mask, position and old box, on lines the walk does
      // not read.
      if (rebuilt) {
        for (const void* field : {static_cast<const void*>(&i->sprite_index),
                                  static_cast<const void*>(&i->x),
                                  static_cast<const void*>(&i->bbox_left),
                                  static_cast<const void*>(&i->mask_index)}) {
          const auto at = reinterpret_cast<uintptr_t>(field) + kWalkAheadBytes;
          __builtin_prefetch(reinterpret_cast<const void*>(at));
          __builtin_prefetch(reinterpret_cast<const void*>(at + kInstanceCellBytes));
        }
      }
      next = i->room_next;
      if ((i->instance_flags & INSTANCE_FLAG_DELETED) == 0) {
        if (rebuilt) CollisionTree_EnterListed(i);
        continue;
      }
      if (rebuilt) CollisionTree_ForgetDroppedEntry(i);
      if (!g_deleted.empty() && FarApart(g_deleted.back(), i)) ++far_apart;
      g_deleted.push_back(i);
      if (g_deleted.size() > kFetchInstanceAhead) remove_next();
    }
    while (removed < g_deleted.size()) remove_next();
    CloseRemovalRun();
    // Before the deactivated ones go, so that none looks for its entry in
    // the new tree.
    if (rebuilt) CollisionTree_EndListedRebuild();
  }
  if (n >= 1) {
    for (CInstance *i = deactivated.head, *next; i != nullptr && n > 0; i = next) {
      next = i->room_next;
      if ((i->instance_flags & INSTANCE_FLAG_DELETED) == 0) continue;
      RemoveInstance(i, true);
      --n;
    }
  }
  if (rebuild && !rebuilt) CollisionTree_Rebuild(false);
  g_InstancesDestroyedSincePurge = 0;
}

void CRoom::CleanUpPersistentInstances() {
  for (CInstance *i = active.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    if ((i->instance_flags & INSTANCE_FLAG_PERSISTENT) != 0) {
      Event_Perform(i, i, EVENT_CLEANUP, 0);
    }
  }
}

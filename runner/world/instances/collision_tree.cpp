// The collision tree, the rule of which instances have an entry, and the
// box-update and collision-check queues.
#include "runner/world/instances/collision_tree.h"

#include <algorithm>

#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/rtree.h"

// Checked by PrepareQuery and Qualifies; set by PutAllInTree, cleared by CollisionTree_Free.
bool g_CollisionTreeHoldsAll = false;

namespace {

constexpr int32_t kNodesPerBlock = 1024;

// Owned here: Reset, StartRebuild and Drop delete it before replacing or clearing it.
RTree* g_tree = nullptr;

// A doubly linked list through the instances' links, with a sentinel.
struct InstanceQueue {
  // Zero at start; Sentinel links it to itself on first use, so the static queues need no
  // constructor.
  InstanceQueueLink sentinel;
};
InstanceQueue g_bbox_queue;
InstanceQueue g_check_queue;

// Every queue access goes through this, so an untouched queue reads as empty.
InstanceQueueLink* Sentinel(InstanceQueue* queue) {
  InstanceQueueLink* s = &queue->sentinel;
  if (s->next == nullptr) s->next = s->previous = s;
  return s;
}

// A null next means the link is in no queue: a second unlink returns at once. Clearing both
// pointers keeps that test true for BBoxUpdateQueue_Holds.
void Unlink(InstanceQueueLink* link) {
  if (link->next == nullptr) return;
  link->previous->next = link->next;
  link->next->previous = link->previous;
  link->next = link->previous = nullptr;
}

// Unlinking first moves an already queued instance to the head instead of linking it twice. Queues
// are read from the head, newest first.
void LinkAtHead(InstanceQueue* queue, InstanceQueueLink* link, CInstance* instance) {
  InstanceQueueLink* s = Sentinel(queue);
  Unlink(link);
  link->instance = instance;
  link->previous = s;
  link->next = s->next;
  s->next->previous = link;
  s->next = link;
}

void Empty(InstanceQueue* queue) {
  InstanceQueueLink* s = Sentinel(queue);
  while (s->next != s) Unlink(s->next);
}

uint32_t ClassFlags(const CInstance* instance) {
  return instance->object_class != nullptr ? instance->object_class->flags : 0;
}

bool IsSolid(const CInstance* instance) {
  return (instance->instance_flags & INSTANCE_FLAG_SOLID) != 0;
}

bool HasEntry(const CInstance* instance) {
  return (instance->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE) != 0;
}

// Whether the instance's class lets it in and something needs it there.
bool Qualifies(const CInstance* instance) {
  // The class must let its instances into the tree; then the all-instances mark, a collisions or
  // kept class, or a solid instance is enough.
  const uint32_t flags = ClassFlags(instance);
  if ((flags & OBJECT_CLASS_IN_TREE) == 0) return false;
  return g_CollisionTreeHoldsAll ||
         (flags & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) != 0 ||
         IsSolid(instance);
}

// Example: min_x 10 and max_x 4 become 4..10.
RTreeBox Ordered(const RTreeBox& b) {
  return {std::min(b.min_x, b.max_x), std::min(b.min_y, b.max_y), std::max(b.min_x, b.max_x),
          std::max(b.min_y, b.max_y)};
}

// The box may have changed since the entry went in: the whole tree is
// searched when the box leads nowhere.
void RemoveEntry(CInstance* instance, const RTreeBox& box) {
  if (g_tree->Remove(box, instance)) g_tree->RemoveAnywhere(instance);
}

}  // namespace

// Only instances of collisions or kept classes, and solid ones, are queued; each also asks for a
// collision check, which only collisions classes get.
void CInstance::QueueBBoxUpdate() {
  if ((ClassFlags(this) & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) == 0 &&
      !IsSolid(this)) {
    return;
  }
  LinkAtHead(&g_bbox_queue, &bbox_queue_link, this);
  QueueCollisionCheck();
}

void CInstance::QueueCollisionCheck() {
  if ((ClassFlags(this) & OBJECT_CLASS_IN_COLLISIONS) == 0) return;
  LinkAtHead(&g_check_queue, &check_queue_link, this);
}

RTree* CollisionTree_Get() { return g_tree; }

RTree* CollisionTree_Make() {
  if (g_tree == nullptr) g_tree = new RTree(kNodesPerBlock);
  return g_tree;
}

// Emptying the queues unlinks every queued instance, so its later removal finds nothing to unlink.
void CollisionTree_Reset() {
  delete g_tree;
  g_tree = new RTree(kNodesPerBlock);
  Empty(&g_bbox_queue);
  Empty(&g_check_queue);
}

namespace {

// A new empty tree; the current room, or null.
const InstanceRoom* StartRebuild(bool clear_kept_flags) {
  // The old tree goes before the room is checked: without a room the tree is left new and empty.
  delete g_tree;
  g_tree = new RTree(kNodesPerBlock);
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return nullptr;
  if (clear_kept_flags) {
    for (int32_t k = 0; k < Object_Count(); ++k) {
      if (CObjectClass* c = Object_FindByIndex(k)) c->flags &= ~OBJECT_CLASS_KEPT_IN_TREE;
    }
  }
  return room;
}

// The in-tree flag is cleared because the new tree holds nothing yet. The box is marked dirty and
// queued; active instances of tree classes also have it computed now, which enters them when they
// qualify.
void EnterAgain(CInstance* i) {
  i->instance_flags = (i->instance_flags & ~INSTANCE_FLAG_IN_COLLISION_TREE) |
                      INSTANCE_FLAG_BBOX_DIRTY;
  i->QueueBBoxUpdate();
  if (i->IsActive() && (ClassFlags(i) & OBJECT_CLASS_IN_TREE) != 0) i->ComputeBoundingBox(true);
}

// Deactivated instances had entries only in the dropped tree; clearing the flag keeps later
// updates and removals from looking for them in the new one.
void LeaveDeactivated(const InstanceRoom* room) {
  for (CInstance* i = room->deactivated.head; i != nullptr; i = i->room_next) {
    i->instance_flags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
  }
}

}  // namespace

void CollisionTree_Rebuild(bool clear_kept_flags) {
  const InstanceRoom* room = StartRebuild(clear_kept_flags);
  if (room == nullptr) return;
  for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
    // The next instance is prefetched while the current one is entered.
    if (i->room_next != nullptr) Instance_Prefetch(i->room_next);
    EnterAgain(i);
  }
  LeaveDeactivated(room);
}

bool CollisionTree_BeginListedRebuild() { return StartRebuild(false) != nullptr; }

void CollisionTree_EnterListed(CInstance* instance) { EnterAgain(instance); }

void CollisionTree_ForgetDroppedEntry(CInstance* instance) {
  instance->instance_flags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
}

void CollisionTree_EndListedRebuild() {
  if (const InstanceRoom* room = g_CurrentRoom.instance_room()) LeaveDeactivated(room);
}

void CollisionTree_RegisterInstance(CInstance* instance) {
  CollisionTree_Make();
  instance->ComputeBoundingBox(true);
  instance->QueueCollisionCheck();
}

// An instance keeps an entry it has while it is deleted or deactivated,
// moved with its box, until the entry is removed.
void CollisionTree_UpdateEntry(CInstance* instance, const RTreeBox& old_box) {
  // An inactive instance without an entry stays out; one with an entry is moved along.
  if (!HasEntry(instance) && !instance->IsActive()) return;
  if (!Qualifies(instance)) return;
  CollisionTree_Make();
  const RTreeBox now = CollisionTree_OrderedBox(instance);
  const RTreeBox before = Ordered(old_box);
  if (HasEntry(instance)) {
    // An unchanged ordered box leaves the entry as it is.
    if (now == before) return;
    RemoveEntry(instance, before);
  }
  g_tree->Insert(now, instance);
  instance->instance_flags |= INSTANCE_FLAG_IN_COLLISION_TREE;
}

void CollisionTree_RemoveInstance(CInstance* instance) {
  if (HasEntry(instance)) {
    if (g_tree != nullptr) RemoveEntry(instance, CollisionTree_OrderedBox(instance));
    instance->instance_flags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
  }
  Unlink(&instance->bbox_queue_link);
  Unlink(&instance->check_queue_link);
}

// Each link is unlinked before its instance is handled. Inactive instances leave the queue without
// an update. When TakeSkeletonBox answers true, the entry is moved from the box saved before it;
// otherwise the box is computed again.
void CollisionTree_UpdateQueued() {
  InstanceQueueLink* s = Sentinel(&g_bbox_queue);
  while (s->next != s) {
    InstanceQueueLink* link = s->next;
    Unlink(link);
    CInstance* instance = link->instance;
    if (!instance->IsActive()) continue;
    const RTreeBox old{instance->bbox_left, instance->bbox_top, instance->bbox_right,
                       instance->bbox_bottom};
    if (instance->TakeSkeletonBox()) {
      CollisionTree_UpdateEntry(instance, old);
    } else {
      instance->ComputeBoundingBox(true);
    }
  }
}

RTreeBox CollisionTree_OrderedBox(const CInstance* instance) {
  return Ordered(
      {instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom});
}

CInstance* CollisionCheckQueue_Head() {
  InstanceQueueLink* s = Sentinel(&g_check_queue);
  return s->next != s ? s->next->instance : nullptr;
}

CInstance* CollisionCheckQueue_Next(const CInstance* instance) {
  const InstanceQueueLink* next = instance->check_queue_link.next;
  // Reads the instance's own link, so it answers for an instance still in the queue; unlinking
  // clears that link.
  return next != &g_check_queue.sentinel ? next->instance : nullptr;
}

void CollisionCheckQueue_Unlink(CInstance* instance) { Unlink(&instance->check_queue_link); }

bool BBoxUpdateQueue_Holds(const CInstance* instance) {
  return instance->bbox_queue_link.next != nullptr;
}

// The queues and the instances' in-tree flags are left as they are.
void CollisionTree_Drop() {
  delete g_tree;
  g_tree = nullptr;
}

void CollisionTree_Free() {
  CollisionTree_Drop();
  Empty(&g_bbox_queue);
  Empty(&g_check_queue);
  g_CollisionTreeHoldsAll = false;
}

// The collision-event pass: candidate pairs from the collision tree, their
// events, and the solid rule.
#include "runner/world/instances/collision_events.h"

#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/rtree.h"

CollisionEventPairs g_CollisionEventPairs;
int32_t g_CollisionPass = 0;

namespace {

constexpr int32_t kFirstCapacity = 64;

void Append(CInstance* instance, CInstance* other) {
  CollisionEventPairs& list = g_CollisionEventPairs;
  if (list.count == list.capacity) {
    list.capacity = list.capacity == 0 ? kFirstCapacity : list.capacity * 2;
    list.pairs = static_cast<CollisionEventPair*>(
        MM_ReAlloc(list.pairs, uint64_t(list.capacity) * sizeof(CollisionEventPair)));
  }
  list.pairs[list.count++] = {instance, other};
}

bool HandlesCollisionWith(const CInstance* instance, const CInstance* other) {
  return instance->object_class != nullptr &&
         instance->object_class->FindEvent(EVENT_COLLISION, other->object_index) != nullptr;
}

// A candidate checked earlier in this pass has found the pair already.
bool CollectPair(CInstance* candidate, void* context) {
  auto* instance = static_cast<CInstance*>(context);
  if (candidate == instance || candidate->collision_pass == g_CollisionPass) return true;
  if (!HandlesCollisionWith(instance, candidate) && !HandlesCollisionWith(candidate, instance)) {
    return true;
  }
  Append(instance, candidate);
  return true;
}

// Its box came from a precise mask (or a posed skeleton) of a sprite with
// more than one frame.
bool AnimatesPreciseMask(const CInstance* instance) {
  InstanceSprite s;
  return (instance->instance_flags & INSTANCE_FLAG_PRECISE_BOX) != 0 &&
         instance->GetMaskSprite(&s) && s.frame_count > 1;
}

bool IsSolid(const CInstance* instance) {
  return (instance->instance_flags & INSTANCE_FLAG_SOLID) != 0;
}

void MoveBack(CInstance* instance) {
  instance->SetPosition(instance->xprevious, instance->yprevious);
  if (PathTimelineState* state = instance->path_timeline) {
    instance->SetPathPosition(state->path_position_previous);
  }
}

void MoveOn(CInstance* instance) {
  instance->FollowPath();
  instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
}

// Solid instances meet their events at their previous positions, then
// move again, and stay back when they would still overlap.
void PerformPair(CInstance* instance, CInstance* other) {
  if (!instance->CollisionInstance(other, true, false) || instance->IsDeactivated() ||
      other->IsDeactivated()) {
    return;
  }
  other->QueueCollisionCheck();
  const bool solid = IsSolid(instance) || IsSolid(other);
  if (solid) {
    MoveBack(instance);
    MoveBack(other);
  }
  Event_Perform(instance, other, EVENT_COLLISION, other->object_index);
  Event_Perform(other, instance, EVENT_COLLISION, instance->object_index);
  if (!solid) return;
  MoveOn(instance);
  MoveOn(other);
  if (instance->CollisionInstance(other, true, false)) {
    MoveBack(instance);
    MoveBack(other);
  }
}

}  // namespace

void HandleCollisionEvents() {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_HANDLE_COLLISION);
  g_CollisionEventPairs.count = 0;
  RTree* tree = CollisionTree_Get();
  if (tree != nullptr) CollisionTree_UpdateQueued();
  // Without a tree the queue is emptied unsearched. What stays in it is
  // checked again next frame: instances whose precise mask animates.
  for (CInstance *i = CollisionCheckQueue_Head(), *next; i != nullptr; i = next) {
    next = CollisionCheckQueue_Next(i);
    if (tree == nullptr || !i->IsActive()) {
      CollisionCheckQueue_Unlink(i);
      continue;
    }
    tree->Search(CollisionTree_OrderedBox(i), CollectPair, i);
    if (!AnimatesPreciseMask(i)) CollisionCheckQueue_Unlink(i);
    i->collision_pass = g_CollisionPass;
  }
  ++g_CollisionPass;
  // The pairs' events may queue instances, and may destroy or deactivate
  // instances of later pairs (which then pass).
  for (int32_t k = 0; k < g_CollisionEventPairs.count; ++k) {
    const CollisionEventPair pair = g_CollisionEventPairs.pairs[k];
    PerformPair(pair.instance, pair.other);
  }
}

void CollisionEvents_Free() {
  MM_Free(g_CollisionEventPairs.pairs);
  g_CollisionEventPairs = CollisionEventPairs{};
  g_CollisionPass = 0;
}

// Counting, finding and picking instances for script code.
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"

namespace {

// Counts only instances whose object_index is exactly this object and which are active, so pending
// object and activation changes can be added to a count.
int32_t CountExactlyOf(const DeferredInstanceList& list, int32_t object) {
  int32_t n = 0;
  for (int32_t k = 0; k < list.count; ++k) {
    const CInstance* i = list.items[k];
    if (i->object_index == object && i->IsActive()) ++n;
  }
  return n;
}

// Squared distance in single precision; `better` says whether it beats the
// best so far, strictly, so the first of equals stays.
template <typename Better>
CInstance* Pick(float x, float y, int32_t target, float start, Better better) {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  // Instance ids give null here. A negative target other than TARGET_ALL enters neither loop and
  // also gives null.
  if (room == nullptr || target >= TARGET_INSTANCE_ID_BASE) return nullptr;
  CInstance* best = nullptr;
  float best_distance = start;
  auto consider = [&](CInstance* i) {
    if (!i->IsActive()) return;
    const float dx = i->x - x;
    const float dy = i->y - y;
    const float d = dx * dx + dy * dy;
    if (better(d, best_distance)) {
      best_distance = d;
      best = i;
    }
  };
  if (target == TARGET_ALL) {
    // Both walks skip inactive instances through consider.
    for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) consider(i);
  } else if (target >= 0) {
    const CObjectClass* object = Object_FindByIndex(target);
    if (object == nullptr) return nullptr;
    for (const ObjectInstanceNode* n = object->all_instances.head; n != nullptr; n = n->next) {
      consider(n->instance);
    }
  }
  return best;
}

}  // namespace

bool Instance_IsLive(const KKObjectBase* object) {
  // The kind is checked before the cast, so a non-instance object is never treated as an instance.
  return object != nullptr && object->object_kind == OBJECT_KIND_INSTANCE &&
         static_cast<const CInstance*>(object)->IsActive();
}

int32_t Command_InstanceNumber(int32_t target) {
  const InstanceRoom* room = g_CurrentRoom.instance_room();
  if (room == nullptr) return 0;
  if (target == TARGET_ALL) {
    int32_t n = 0;
    for (const CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
      if (i->IsActive()) ++n;
    }
    return n;
  }
  // Ids at or above the base name one instance, so the count is 0 or 1.
  if (target >= TARGET_INSTANCE_ID_BASE) {
    const CInstance* i = Instance_FindByID(target);
    return i != nullptr && i->IsActive() ? 1 : 0;
  }
  const CObjectClass* object = Object_FindByIndex(target);
  if (object == nullptr) return 0;
  int32_t n = 0;
  for (const ObjectInstanceNode* node = object->all_instances.head; node != nullptr;
       node = node->next) {
    const CInstance* i = node->instance;
    // An instance with an object change pending is left out here; the deferred lists below count
    // entries by their current object_index instead.
    if (i->IsActive() && (i->instance_flags & INSTANCE_FLAG_OBJECT_CHANGE_PENDING) == 0) ++n;
  }
  return n + CountExactlyOf(g_DeferredInstanceLists.object_changes, target) +
         CountExactlyOf(g_DeferredInstanceLists.activation_changes, target);
}

CInstance* Instance_Find(CInstance* self, CInstance* other, int32_t target, int32_t n) {
  if (n < 0) return nullptr;
  InstanceIterator iterator;
  iterator.Init(target, self, other);
  // n is zero-based. The counter starts at -1, so the first live instance matches n = 0, and n = 2
  // returns the third.
  int32_t counter = -1;
  for (CInstance* i; (i = iterator.Current()) != nullptr; iterator.Advance()) {
    if (Instance_IsLive(i) && ++counter == n) return i;
  }
  return nullptr;
}

CInstance* Command_InstanceNearest(float x, float y, int32_t target) {
  // Float max as the starting distance lets any finite squared distance win.
  return Pick(x, y, target, 3.4028235e38f, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target) {
  // Starting at -1 lets even an instance at distance 0 be picked.
  return Pick(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

int32_t VSL_instance_exists(CInstance* self, CInstance* other, int32_t target) {
  InstanceIterator iterator;
  iterator.Init(target, self, other);
  // Stops at the first live instance the iterator yields.
  for (CInstance* i; (i = iterator.Current()) != nullptr; iterator.Advance()) {
    if (Instance_IsLive(i)) return 1;
  }
  return 0;
}

// Deactivating and re-activating instances for script code. The flag
// changes at once; the room moves the instances between its lists at the
// deferred step, from the pending activation list.
#include "runner/base/memory_manager.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"

namespace {

// Masked with this, an instance reads as DELETED, DEACTIVATED, both or neither; only the
// DEACTIVATED-alone result counts as deactivated and not deleted.
constexpr uint32_t kLiveMask = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED;

// The rectangle of the last region call, with right = left + width and bottom = top + height;
// inside picks whether instances overlapping it (true) or lying wholly outside it (false) are
// affected.
struct Region {
  float left, top, right, bottom;
  bool inside;
};
// Shared with the snapshot callbacks, which take only the instance, so each region call sets it
// before walking.
Region g_region;

// The instance goes on the pending activation list before its flag changes; the room moves it
// between its lists at the deferred step.
void SetActivation(CInstance* instance, bool active) {
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, instance);
  instance->SetDeactivated(!active);
}

// A deleted instance fails this even when deactivated, so no activation path here brings a deleted
// instance back.
bool IsDeactivatedOnly(const CInstance* instance) {
  return (instance->instance_flags & kLiveMask) == INSTANCE_FLAG_DEACTIVATED;
}

// Touching edges count as inside.
bool BoxOutsideRegion(const CInstance* i) {
  // The tests are strict: with left 0 and width 10 the region's right is 10, and a box whose
  // bbox_left is 10 is not outside, since 10 < 10 is false.
  return g_region.bottom < float(i->bbox_top) || g_region.top > float(i->bbox_bottom) ||
         g_region.right < float(i->bbox_left) || g_region.left > float(i->bbox_right);
}

void DeactivateInRegion(CInstance* instance) {
  if (!instance->IsActive()) return;
  // A dirty box is recomputed, with its tree entry, before the test so the region sees the current
  // position.
  if ((instance->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) {
    instance->ComputeBoundingBox(true);
  }
  // Outside differing from inside means: with inside true, deactivate what overlaps; with inside
  // false, deactivate what lies wholly outside.
  if (BoxOutsideRegion(instance) != g_region.inside) SetActivation(instance, false);
}

void ActivateInRegion(CInstance* instance) {
  bool outside;
  if (g_InstanceSpriteServices.exists(instance->sprite_index) ||
      g_InstanceSpriteServices.exists(instance->mask_index)) {
    if ((instance->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) {
      instance->ComputeBoundingBox(true);
    }
    outside = BoxOutsideRegion(instance);
  } else {
    outside = instance->x > g_region.right || instance->x < g_region.left ||
              instance->y > g_region.bottom || instance->y < g_region.top;
  }
  if (IsDeactivatedOnly(instance) && outside != g_region.inside) SetActivation(instance, true);
}

// The instance is listed even when already active; only non-instances and deleted instances are
// skipped.
void ActivateSelf(CInstance* self) {
  if (self != nullptr && self->object_kind == OBJECT_KIND_INSTANCE &&
      (self->instance_flags & INSTANCE_FLAG_DELETED) == 0) {
    SetActivation(self, true);
  }
}

// An object of -1 takes every deactivated instance; otherwise one of that object index or whose
// class is a child of it.
void ActivateSnapshot(int32_t object) {
  const InstanceSnapshot snapshot = Instance_GetDeactivatedSnapshot(nullptr);
  for (int32_t k = 0; k < snapshot.count; ++k) {
    CInstance* i = snapshot.items[k];
    if (!IsDeactivatedOnly(i)) continue;
    if (object >= 0 && i->object_index != object &&
        (i->object_class == nullptr || !i->object_class->IsChildOf(object))) {
      continue;
    }
    SetActivation(i, true);
  }
}

}  // namespace

void Instance_DeactivateAll(CInstance* self, bool not_me) {
  const InstanceSnapshot snapshot = Instance_GetActiveSnapshot(nullptr);
  for (int32_t k = 0; k < snapshot.count; ++k) {
    CInstance* i = snapshot.items[k];
    if (i->IsActive()) SetActivation(i, false);
  }
  // With not_me, self is listed a second time and its flag cleared again after the walk.
  if (not_me) ActivateSelf(self);
}

// Flags change during the iterator's walk; the instances are listed only after the walk ends, from
// the array gathered here.
void Instance_DeactivateTarget(CInstance* self, CInstance* other, int32_t target) {
  CInstance** met = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  InstanceIterator iterator;
  iterator.Init(target, self, other);
  for (CInstance* i; (i = iterator.Current()) != nullptr; iterator.Advance()) {
    if (!Instance_IsLive(i)) continue;
    i->SetDeactivated(true);
    if (count == capacity) {
      // The array grows 32, 64, 128... entries, from a null start through MM_ReAlloc, and is freed
      // after listing.
      capacity = capacity == 0 ? 32 : capacity * 2;
      met = static_cast<CInstance**>(MM_ReAlloc(met, size_t(capacity) * sizeof(CInstance*)));
    }
    met[count++] = i;
  }
  for (int32_t k = 0; k < count; ++k) {
    DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, met[k]);
  }
  MM_Free(met);
}

void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height,
                               bool inside, bool not_me) {
  g_region = Region{left, top, left + width, top + height, inside};
  Instance_GetActiveSnapshot(DeactivateInRegion);
  // Self is brought back only when the walk just deactivated it (deactivated, not deleted); an
  // active self is left alone.
  if (not_me && self != nullptr && self->object_kind == OBJECT_KIND_INSTANCE &&
      (self->instance_flags & kLiveMask) == INSTANCE_FLAG_DEACTIVATED) {
    SetActivation(self, true);
  }
}

void Instance_ActivateAll() { ActivateSnapshot(-1); }

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside) {
  g_region = Region{left, top, left + width, top + height, inside};
  Instance_GetDeactivatedSnapshot(ActivateInRegion);
}

void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target) {
  if (target == TARGET_SELF) {
    ActivateSelf(self);
  } else if (target == TARGET_OTHER) {
    ActivateSelf(other);
  } else if (target == TARGET_ALL) {
    ActivateSnapshot(-1);
  } else if (target >= TARGET_INSTANCE_ID_BASE) {
    CInstance* i = Instance_FindByID(target);
    if (i != nullptr && IsDeactivatedOnly(i)) SetActivation(i, true);
  } else if (target >= 0) {
    ActivateSnapshot(target);
  }
}

// GCObjectContainer and the root-container membership operations.
#include "runner/core/foundation/gc_container.h"

#include <vector>

#include "runner/core/foundation/gc.h"

GCObjectContainer* g_pObjectContainer = nullptr;
KKObjectBase* g_JSGlobalObject = nullptr;
KKObjectBase* g_JSGlobalScope = nullptr;

namespace {

int32_t g_removals_open = 0;

// A set this large no longer fits the caches: removed one by one, its
// objects would each wait on memory in the middle of the caller's work.
constexpr int32_t kLeaveTogetherFrom = 4096;

// The objects taken out of the container's set while removals are held, in
// order. They leave the set together when the hold ends, or before anything
// else reads or changes the set.
std::vector<void*> g_leaving;

void RemoveLeaving() {
  if (g_leaving.empty()) return;
  if (g_pObjectContainer != nullptr) {
    g_pObjectContainer->objects.RemoveKeys(g_leaving.data(), int32_t(g_leaving.size()), false);
  }
  g_leaving.clear();
}

}  // namespace

GCObjectContainer::GCObjectContainer() : KKObjectBase(0, KIND_UNSET) {
  objects.Init(8);
  EnterObjectList();
  object_kind = OBJECT_KIND_CONTAINER;
}

GCObjectContainer::~GCObjectContainer() {
  if (g_pObjectContainer != this) return;
  g_pObjectContainer = nullptr;
  g_leaving.clear();
}

bool GCObjectContainer::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  if (this == g_pObjectContainer) RemoveLeaving();
  for (int32_t i = 0; i < objects.Capacity(); ++i) {
    if (objects.IsUsed(i)) GC_QueueObject(static_cast<KKObjectBase*>(objects.ValueAt(i)), false);
  }
  return true;
}

void GCObjectContainer::Free(bool keep_map) {
  KKObjectBase::Free(keep_map);
  delete this;
}

void GCObjectContainer::FreeWithContext(bool keep_map, GCFreeContext* context) {
  KKObjectBase::FreeWithContext(keep_map, context);
  delete this;
}

void GC_AddGlobalRoot(KKObjectBase* object) {
  if (g_pObjectContainer == nullptr) return;
  RemoveLeaving();
  g_pObjectContainer->objects.Insert(object, object);
  GC_WriteBarrier(g_pObjectContainer, object);
}

void GCObjectSet_Remove(PointerMap* set, KKObjectBase* object) {
  int32_t index = set->Find(object);
  if (index < 0) return;
  set->RemoveAt(index);
  if (set->Count() * 4 < set->Capacity()) set->Shrink();
}

void GCContainer_RemoveObject(KKObjectBase* object) {
  if (g_pObjectContainer == nullptr) return;
  PointerMap* set = &g_pObjectContainer->objects;
  if (g_removals_open == 0) return GCObjectSet_Remove(set, object);
  if (set->Capacity() >= kLeaveTogetherFrom) return g_leaving.push_back(object);
  const int32_t index = set->Find(object);
  if (index >= 0) set->RemoveAt(index);
}

void GCContainer_BeginRemovals() { ++g_removals_open; }

void GCContainer_EndRemovals() {
  if (--g_removals_open > 0) return;
  if (g_pObjectContainer != nullptr) {
    g_pObjectContainer->objects.RemoveKeys(g_leaving.data(), int32_t(g_leaving.size()), true);
  }
  g_leaving.clear();
}

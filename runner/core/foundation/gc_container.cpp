// GCObjectContainer and the root-container membership operations.
#include "runner/core/foundation/gc_container.h"

#include "runner/core/foundation/gc.h"

GCObjectContainer* g_pObjectContainer = nullptr;
KKObjectBase* g_JSGlobalObject = nullptr;
KKObjectBase* g_JSGlobalScope = nullptr;

GCObjectContainer::GCObjectContainer() : KKObjectBase(0, KIND_UNSET) {
  objects.Init(8);
  EnterObjectList();
  object_kind = OBJECT_KIND_CONTAINER;
}

GCObjectContainer::~GCObjectContainer() {
  if (g_pObjectContainer == this) g_pObjectContainer = nullptr;
}

bool GCObjectContainer::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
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
  g_pObjectContainer->objects.Insert(object, object);
  GC_WriteBarrier(g_pObjectContainer, object);
}

void GCObjectSet_Remove(PointerMap* set, KKObjectBase* object) {
  int32_t index = set->Find(object);
  if (index < 0) return;
  set->RemoveAt(index);
  if (set->Count() * 4 < set->Capacity()) set->Shrink();
}

void GCContainer_PrefetchObject(const KKObjectBase* object) {
  if (g_pObjectContainer != nullptr) g_pObjectContainer->objects.Prefetch(object);
}

namespace {

int32_t g_removals_open = 0;

}  // namespace

void GCContainer_RemoveObject(KKObjectBase* object) {
  if (g_pObjectContainer == nullptr) return;
  PointerMap* set = &g_pObjectContainer->objects;
  if (g_removals_open == 0) return GCObjectSet_Remove(set, object);
  const int32_t index = set->Find(object);
  if (index >= 0) set->RemoveAt(index);
}

void GCContainer_BeginRemovals() { ++g_removals_open; }

void GCContainer_EndRemovals() {
  if (--g_removals_open > 0 || g_pObjectContainer == nullptr) return;
  PointerMap* set = &g_pObjectContainer->objects;
  if (set->Count() * 4 < set->Capacity()) set->Shrink();
}

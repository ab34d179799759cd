// DS_GCProxy: marking through the structure it stands for.
#include "runner/ds/ds_gc_proxy.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/ds/ds_table.h"

// The proxy enters the object list as a container and becomes a global root, so marking always
// reaches it and, through it, the structure's values.
DS_GCProxy::DS_GCProxy(int32_t k, void* s) : KKObjectBase(0, KIND_UNSET), kind(k), structure(s) {
  EnterObjectList();
  object_kind = OBJECT_KIND_CONTAINER;
  GC_AddGlobalRoot(this);
}

bool DS_GCProxy::Mark(uint32_t* bits, int32_t bit_count) {
  // When the base Mark declines, the structure is not walked and false goes back to the collector.
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  // A detached proxy never touches its (possibly destroyed) structure.
  switch (kind) {
    case DS_KIND_MAP: {
      // Other threads may be adding to a map while the collector walks it.
      DsLock lock;
      static_cast<CDS_Map*>(structure)->Mark();
      break;
    }
    case DS_KIND_LIST:
      static_cast<CDS_List*>(structure)->Mark();
      break;
    case DS_KIND_STACK:
      static_cast<CDS_Stack*>(structure)->Mark();
      break;
    case DS_KIND_QUEUE:
      static_cast<CDS_Queue*>(structure)->Mark();
      break;
    case DS_KIND_PRIORITY:
      static_cast<CDS_Priority*>(structure)->Mark();
      break;
    case DS_KIND_GRID:
      static_cast<CDS_Grid*>(structure)->Mark();
      break;
    // A detached proxy has kind -1 and ends here, so its structure pointer is never followed.
    default:
      break;
  }
  return true;
}

void DS_GCProxy::Free(bool keep_map) {
  KKObjectBase::Free(keep_map);
  // The proxy deletes itself after the base cleanup, so nothing may use it after Free returns.
  delete this;
}

void DS_GCProxy::FreeWithContext(bool keep_map, GCFreeContext* context) {
  KKObjectBase::FreeWithContext(keep_map, context);
  delete this;
}

DS_GCProxy* DS_EnsureProxy(DS_GCProxy** holder, int32_t kind, void* structure) {
  // A second call returns the existing proxy, so callers may use this before every store.
  if (*holder == nullptr) *holder = new DS_GCProxy(kind, structure);
  return *holder;
}

void DS_ReleaseProxy(DS_GCProxy** holder) {
  DS_GCProxy* proxy = *holder;
  if (proxy == nullptr) return;
  // The kind is set to -1 before removal, so a Mark still pending on the proxy does nothing.
  proxy->kind = -1;
  GCContainer_RemoveObject(proxy);
  *holder = nullptr;
}

void DS_ReplaceValues(RValue** items, int32_t old_count, const RValue* source, int32_t count,
                      DS_GCProxy* proxy) {
  RValue* old_items = *items;
  *items = count > 0 ? static_cast<RValue*>(MM_Alloc(uint64_t(count) * sizeof(RValue))) : nullptr;
  {
    DS_ProxyOwnerScope owner(proxy);
    for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(&(*items)[i], &source[i]);
  }
  for (int32_t i = 0; i < old_count; ++i) RValue_Free(&old_items[i]);
  MM_Free(old_items);
}

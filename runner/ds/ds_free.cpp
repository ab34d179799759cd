// Game end: every data structure goes.
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/ds/ds_table.h"

int32_t g_AsyncLoad = -1;

namespace {

// The slot is emptied before the structure goes. Grids release their cells
// and detach their proxy from the collector as they are deleted.
template <typename T>
void FreeKind(int32_t kind) {
  DsTable* table = DsTable_Of(kind);
  for (int32_t i = 0; i < table->count; ++i) {
    auto* structure = static_cast<T*>(table->slots[i]);
    table->slots[i] = nullptr;
    delete structure;
  }
}

}  // namespace

void DS_FreeAll() {
  DsLock lock;
  // Maps first: destroying one may already take nested lists with it.
  const DsTable* maps = DsTable_Of(DS_KIND_MAP);
  for (int32_t i = 0; i < maps->count; ++i) {
    if (maps->slots[i] != nullptr) DsMap_DestroyIndex(i);
  }
  const DsTable* lists = DsTable_Of(DS_KIND_LIST);
  for (int32_t i = 0; i < lists->count; ++i) {
    if (lists->slots[i] != nullptr) DsList_DestroyIndex(i);
  }
  FreeKind<CDS_Stack>(DS_KIND_STACK);
  FreeKind<CDS_Queue>(DS_KIND_QUEUE);
  FreeKind<CDS_Grid>(DS_KIND_GRID);
  FreeKind<CDS_Priority>(DS_KIND_PRIORITY);
  g_AsyncLoad = -1;
}
